// PNG through the Windows Imaging Component. The decoder gives each image in a pixel format of
// its own; those of 16-bit samples are read as they are (little-endian, as the component holds
// them), all others are converted to 8-bit blue, green, red and alpha, which keeps their stored
// samples (grey below 8 bits scaled by its exact multiple, the palette's entries with their
// alpha).
#include "pngcodec.h"

#include <windows.h>
#include <wincodec.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace dos::host {

namespace {

// A COM interface pointer, released at the end of its scope.
template <typename T>
class com {
public:
    com() = default;
    // p_ is still null when the call that should have filled it failed or was never reached, and
    // then there is nothing to release.
    ~com()
    {
        if (p_)
            p_->Release();
    }
    // A copy would hold the same pointer without a reference of its own, and the interface would
    // be released twice.
    com(const com&) = delete;
    com& operator=(const com&) = delete;
    // For a call that hands over a new reference. It must find p_ null, since the old pointer is
    // overwritten without a Release.
    T** out() { return &p_; }
    T* operator->() const { return p_; }
    T* get() const { return p_; }

private:
    T* p_ = nullptr;
};

// What a failed call of the component means, in words.
std::string failure(HRESULT hr)
{
    switch (hr) {
    case WINCODEC_ERR_BADIMAGE:
    case WINCODEC_ERR_BADHEADER:
    case WINCODEC_ERR_FRAMEMISSING:
    case WINCODEC_ERR_BADSTREAMDATA:
    case WINCODEC_ERR_STREAMREAD:
    case WINCODEC_ERR_UNEXPECTEDSIZE:
    case E_FAIL:
        return "damaged or cut short";
    case WINCODEC_ERR_UNKNOWNIMAGEFORMAT:
    case WINCODEC_ERR_COMPONENTNOTFOUND:
        return "not a PNG image";
    case E_OUTOFMEMORY:
        return "out of memory";
    default:
        break;
    }
    // The text takes at most 40 characters, 32 of words and prefix and 8 of digits, so it fits
    // with its NUL.
    char text[64];
    std::snprintf(text, sizeof text, "the imaging component's error 0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

// The component's factory, with COM started for this thread once.
bool make_factory(com<IWICImagingFactory>& factory, std::string& why)
{
    static const HRESULT started = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // RPC_E_CHANGED_MODE means that COM already runs on the thread in the other threading mode,
    // which serves here as well.
    if (FAILED(started) && started != RPC_E_CHANGED_MODE) {
        why = failure(started);
        return false;
    }
    const HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IWICImagingFactory, reinterpret_cast<void**>(factory.out()));
    if (FAILED(hr)) {
        why = failure(hr);
        return false;
    }
    return true;
}

// The pixel formats of 16-bit samples the decoder gives, with where red, green, blue and alpha
// lie among a pixel's samples (-1: none, full alpha).
struct wide_format {
    const GUID* format;
    // r, g, b and a are indices from 0 to samples - 1. Grey names sample 0 for all three colours,
    // so its one value fills each of them.
    int samples, r, g, b, a;
};
const wide_format wide_formats[] = {
    {&GUID_WICPixelFormat16bppGray, 1, 0, 0, 0, -1},
    {&GUID_WICPixelFormat48bppRGB, 3, 0, 1, 2, -1},
    {&GUID_WICPixelFormat48bppBGR, 3, 2, 1, 0, -1},
    {&GUID_WICPixelFormat64bppRGBA, 4, 0, 1, 2, 3},
    {&GUID_WICPixelFormat64bppBGRA, 4, 2, 1, 0, 3},
};

} // namespace

namespace {

// Checks the bytes, opens the first frame, picks the 16-bit or the 8-bit path and hands the sink
// one row at a time. A failure can come after start and some rows, so the sink has a whole image
// only when this returns true. Failed allocations are left to png_decode.
bool decode(std::string_view bytes, png_sink& sink, std::string& why)
{
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The length is tested first, so that memcmp never reads past the end of a short input.
    if (bytes.size() < 8 || std::memcmp(bytes.data(), signature, 8) != 0) {
        why = "not a PNG image";
        return false;
    }
    // InitializeFromMemory takes the length as a DWORD; a longer input would be cut by the cast
    // below.
    if (bytes.size() > MAXDWORD) {
        why = "too big to decode";
        return false;
    }
    com<IWICImagingFactory> factory;
    if (!make_factory(factory, why))
        return false;
    com<IWICStream> stream;
    com<IWICBitmapDecoder> decoder;
    com<IWICBitmapFrameDecode> frame;
    // Each step runs only if all before it succeeded, so hr keeps the first failure and no null
    // interface is called. The stream reads the caller's bytes in place, without a copy, so they
    // must stay until the decoder is done.
    HRESULT hr = factory->CreateStream(stream.out());
    if (SUCCEEDED(hr))
        hr = stream->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())),
                                          static_cast<DWORD>(bytes.size()));
    if (SUCCEEDED(hr))
        hr = factory->CreateDecoder(GUID_ContainerFormatPng, nullptr, decoder.out());
    if (SUCCEEDED(hr))
        hr = decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand);
    if (SUCCEEDED(hr))
        hr = decoder->GetFrame(0, frame.out());
    UINT width = 0, height = 0;
    WICPixelFormatGUID format{};
    if (SUCCEEDED(hr))
        hr = frame->GetSize(&width, &height);
    if (SUCCEEDED(hr))
        hr = frame->GetPixelFormat(&format);
    if (FAILED(hr)) {
        why = failure(hr);
        return false;
    }

    // Null stands for the 8-bit path in everything below.
    const wide_format* wide = nullptr;
    for (const wide_format& w : wide_formats)
        if (IsEqualGUID(format, *w.format))
            wide = &w;
    com<IWICBitmapSource> converted;
    // A borrowed pointer: frame or converted owns the interface, and both last until the function
    // returns.
    IWICBitmapSource* source = frame.get();
    if (!wide) {
        hr = WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame.get(), converted.out());
        if (FAILED(hr)) {
            why = failure(hr);
            return false;
        }
        source = converted.get();
    }
    const unsigned max = wide ? 65535 : 255;
    if (!sink.start(width, height, max, why))
        return false;
    const std::size_t samples = wide ? wide->samples : 4;
    // Bytes in a row without padding: a width of 10 gives 10 * 3 * 2 = 60 for 48-bit RGB and 10 *
    // 4 * 1 = 40 for converted pixels.
    const std::size_t stride = std::size_t{width} * samples * (wide ? 2 : 1);
    // CopyPixels takes the stride and the buffer's size as UINT, so a larger one is refused before
    // the row is allocated.
    if (stride > MAXUINT) {
        why = "too big to decode";
        return false;
    }
    std::vector<unsigned char> row(stride);
    std::vector<std::uint16_t> rgba(std::size_t{width} * 4);
    // Both buffers hold a single row and are used again for the next, so their size does not
    // depend on the height.
    for (UINT y = 0; y < height; ++y) {
        const WICRect rect = {0, static_cast<INT>(y), static_cast<INT>(width), 1};
        hr = source->CopyPixels(&rect, static_cast<UINT>(stride), static_cast<UINT>(stride), row.data());
        if (FAILED(hr)) {
            why = failure(hr);
            return false;
        }
        for (std::size_t x = 0; x < width; ++x) {
            std::uint16_t* out = &rgba[x * 4];
            if (wide) {
                auto sample = [&](int i) {
                    // The low byte comes first: 0x34 0x12 gives 0x1234. In a 48-bit row, sample 2
                    // of pixel 5 begins at byte (5 * 3 + 2) * 2 = 34.
                    const unsigned char* s = &row[(x * samples + static_cast<std::size_t>(i)) * 2];
                    return static_cast<std::uint16_t>(s[0] | s[1] << 8);
                };
                out[0] = sample(wide->r);
                out[1] = sample(wide->g);
                out[2] = sample(wide->b);
                out[3] = wide->a < 0 ? 65535 : sample(wide->a);
            } else {
                // The converted pixel is blue, green, red, alpha; the sink gets red first, with
                // values still 0 to 255, as max told it.
                const unsigned char* s = &row[x * 4];
                out[0] = s[2];
                out[1] = s[1];
                out[2] = s[0];
                out[3] = s[3];
            }
        }
        sink.row(y, rgba.data());
    }
    return true;
}

} // namespace

bool png_decode(std::string_view bytes, png_sink& sink, std::string& why)
{
    try { // the rows' room, which the image's size may make more than the host has
        return decode(bytes, sink, why);
    } catch (const std::bad_alloc&) {
        why = "too big to hold";
        return false;
    }
}

// rows holds height rows of (width + 7) / 8 bytes, the first pixel in the high bit and 1 for
// white, as bit_rows in imagefile.cpp packs them. The file is built in a memory stream and copied
// to png at the end, so png is untouched on failure.
bool png_encode_grey1(std::uint32_t width, std::uint32_t height, const std::vector<unsigned char>& rows,
                      std::string& png, std::string& why)
{
    com<IWICImagingFactory> factory;
    if (!make_factory(factory, why))
        return false;
    com<IStream> stream;
    com<IWICBitmapEncoder> encoder;
    com<IWICBitmapFrameEncode> frame;
    com<IPropertyBag2> options;
    // TRUE lets the stream free its memory with its last release, so the handle fetched below is
    // not freed here.
    HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, stream.out());
    if (SUCCEEDED(hr))
        hr = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out());
    if (SUCCEEDED(hr))
        hr = encoder->Initialize(stream.get(), WICBitmapEncoderNoCache);
    if (SUCCEEDED(hr))
        hr = encoder->CreateNewFrame(frame.out(), options.out());
    if (SUCCEEDED(hr))
        hr = frame->Initialize(options.get());
    if (SUCCEEDED(hr))
        hr = frame->SetSize(width, height);
    WICPixelFormatGUID format = GUID_WICPixelFormatBlackWhite;
    if (SUCCEEDED(hr))
        hr = frame->SetPixelFormat(&format);
    // SetPixelFormat may succeed and yet put another format in its argument, the nearest the
    // encoder has. Rows of single bits would then be misread.
    if (SUCCEEDED(hr) && !IsEqualGUID(format, GUID_WICPixelFormatBlackWhite)) {
        why = "the imaging component writes no 1-bit grey PNG";
        return false;
    }
    // The rows a few at a time, so that no count passes the call's 32 bits.
    const std::size_t stride = (std::size_t{width} + 7) / 8;
    // About 16 MiB a call: a width of 10 has a stride of 2, so 8388608 rows go at once. A stride
    // above 1 << 24 would give 0 rows and an endless loop, hence the least of 1.
    const std::uint32_t at_once = static_cast<std::uint32_t>(std::max<std::size_t>(1, (1u << 24) / stride));
    for (std::uint32_t y = 0; SUCCEEDED(hr) && y < height; y += at_once) {
        const std::uint32_t n = std::min(at_once, height - y);
        hr = frame->WritePixels(n, static_cast<UINT>(stride), static_cast<UINT>(stride * n),
                                const_cast<BYTE*>(rows.data() + y * stride));
    }
    // The frame is committed before its encoder, and both before the stream's size is asked for,
    // as only then is the file complete.
    if (SUCCEEDED(hr))
        hr = frame->Commit();
    if (SUCCEEDED(hr))
        hr = encoder->Commit();
    STATSTG stat{};
    if (SUCCEEDED(hr))
        hr = stream->Stat(&stat, STATFLAG_NONAME);
    HGLOBAL memory = nullptr;
    if (SUCCEEDED(hr))
        hr = GetHGlobalFromStream(stream.get(), &memory);
    if (FAILED(hr)) {
        why = failure(hr);
        return false;
    }
    const void* data = GlobalLock(memory);
    if (!data) {
        why = "out of memory";
        return false;
    }
    // The length comes from the stream, since the memory block may be larger than what was written
    // to it.
    png.assign(static_cast<const char*>(data), static_cast<std::size_t>(stat.cbSize.QuadPart));
    GlobalUnlock(memory);
    return true;
}

} // namespace dos::host
