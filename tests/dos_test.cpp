// The DOS layer: text-mode reading, decimal numbers and the directory search.
#include "decimal.h"
#include "findfile.h"
#include "textfile.h"
#include "harness.h"

#include <algorithm>
#include <optional>
#include <random>
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace {

using kit::temp_dir;
using kit::write_file;

// The lines the reader gives, put together from its pieces: each piece ends at a line feed, or
// where a line runs on past the reader's buffer.
std::vector<std::string> pieced_lines(dos::text_file& f)
{
    std::vector<std::string> lines(1);
    std::string_view piece;
    while (f.next_piece(piece)) {
        EXPECT_FALSE(piece.empty());
        EXPECT_EQ(piece.find('\n'), piece.back() == '\n' ? piece.size() - 1 : std::string_view::npos);
        lines.back() += piece;
        if (piece.back() == '\n')
            lines.emplace_back();
    }
    if (lines.back().empty())
        lines.pop_back();
    EXPECT_FALSE(f.error());
    EXPECT_TRUE(piece.empty());
    EXPECT_FALSE(f.next_piece(piece)); // the end stays the end
    return lines;
}

// The lines of a file of these bytes.
std::vector<std::string> read_lines(const std::string& bytes)
{
    temp_dir d;
    write_file(d / "in", bytes);
    auto f = dos::text_file::open((d / "in").string().c_str());
    EXPECT_TRUE(f);
    if (!f)
        return {};
    return pieced_lines(*f);
}

using V = std::vector<std::string>;

TEST(TextFile, ReadsAsDosTextModeDoes)
{
    struct {
        std::string bytes;
        V want;
    } cases[] = {
        {"", {}},
        {"a\nb\n", {"a\n", "b\n"}},
        {"a\r\nb\r\n", {"a\n", "b\n"}},          // CR LF is one line feed
        {"a\rb\r\n", {"ab\n"}},                  // a lone CR vanishes too
        {"\r\r\r", {}},                          // nothing but carriage returns
        {"a\nlast", {"a\n", "last"}},            // last line without a line feed
        {"a\n\x1a" "b\n", {"a\n"}},              // Ctrl-Z ends the input
        {"ab\x1a\n", {"ab"}},                    // even inside a line
        {"\x1a", {}},
        {"\n\n", {"\n", "\n"}},
        {std::string("a\0b\n", 4), {std::string("a\0b\n", 4)}}, // NUL bytes are kept
    };
    for (const auto& c : cases)
        EXPECT_EQ(read_lines(c.bytes), c.want) << "input: " << c.bytes;
}

TEST(TextFile, LongLinesAreWholeAcrossRefills)
{
    // Lines far longer than any read buffer, with CR LF pairs split across refills.
    std::string big(700'000, '*');
    std::string bytes;
    for (int i = 0; i < 3; ++i)
        bytes += big + "\r\n";
    std::string crs(300'000, '\r');
    bytes += "x" + crs + "y\n";
    // A line longer than several buffers, with carriage returns all along it, and a Ctrl-Z
    // some refills behind it.
    std::string longer, longer_text;
    for (int i = 0; i < 300'000; ++i) {
        longer += "*.*.\r*.*.";
        longer_text += "*.*.*.*.";
    }
    bytes += longer + "\r\nz\x1a" + big;
    V got = read_lines(bytes);
    ASSERT_EQ(got.size(), 6u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(got[i], big + "\n");
    EXPECT_EQ(got[3], "xy\n");
    EXPECT_EQ(got[4], longer_text + "\n");
    EXPECT_EQ(got[5], "z");
}

// What text mode reads of bytes: every carriage return dropped, nothing from a Ctrl-Z on.
std::string text_mode(std::string_view bytes)
{
    std::string text;
    for (char ch : bytes.substr(0, bytes.find('\x1a')))
        if (ch != '\r')
            text += ch;
    return text;
}

// Lines of stars and dots, short and (one in twelve) long, up to n bytes.
std::string drawing_lines(std::mt19937& rng, std::size_t n)
{
    std::string bytes;
    while (bytes.size() < n) {
        std::string line(rng() % 12 == 0 ? 100'000 + rng() % 400'000 : rng() % 200, '.');
        for (char& ch : line)
            ch = rng() % 3 ? '.' : '*';
        bytes += line + "\n";
    }
    return bytes;
}

// The text a reader gets by pieces alone, or (straight) taking whole lines straight from the
// buffer (buffered(), consume()) up to one that holds a carriage return or Ctrl-Z and reading a piece
// there; taken counts what it took straight. Each piece holds a line feed at most at its end.
std::string read_text(dos::text_file& f, bool straight, std::size_t* taken = nullptr)
{
    std::string got;
    std::string_view piece;
    for (;;) {
        if (straight) {
            const std::string_view buffered = f.buffered();
            std::size_t n = 0;
            for (std::size_t nl; (nl = buffered.find('\n', n)) != std::string_view::npos; n = nl + 1)
                if (buffered.substr(n, nl - n).find_first_of("\r\x1a") != std::string_view::npos)
                    break;
            got += buffered.substr(0, n);
            if (taken)
                *taken += n;
            f.consume(n);
        }
        if (!f.next_piece(piece))
            break;
        EXPECT_EQ(piece.find('\n'), piece.back() == '\n' ? piece.size() - 1 : std::string_view::npos);
        got += piece;
    }
    return got;
}

// Where two texts first differ.
std::size_t first_difference(const std::string& a, const std::string& b)
{
    return static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
}

TEST(TextFile, LinesTakenStraightFromTheBufferMeetThePieces)
{
    // A reader may take whole lines straight from the buffer (buffered(), consume()) up to one that
    // holds a carriage return or Ctrl-Z, and read a piece there: together they give text mode's
    // text, across refills, with lines of carriage returns alone, CR LF pairs, a Ctrl-Z far
    // behind the pieces read and lines long enough to run past the buffer.
    std::mt19937 rng(5);
    std::string bytes;
    while (bytes.size() < 3'500'000) {
        std::string line(rng() % 7 == 0 ? 1 + rng() % 300'000 : rng() % 120, '.');
        for (char& ch : line)
            ch = rng() % 2 ? '*' : '.';
        for (int k = rng() % 10 == 0 ? 3 : 0; k > 0 && !line.empty(); --k)
            line[rng() % line.size()] = '\r';
        if (rng() % 50 == 0)
            line = std::string(1 + rng() % 5, '\r');
        bytes += line + (rng() % 9 == 0 ? "\r\n" : "\n");
    }
    bytes += "tail\x1a" + std::string(2'000'000, '*') + "\n";
    const std::string want = text_mode(bytes);

    temp_dir d;
    write_file(d / "in", bytes);
    auto f = dos::text_file::open((d / "in").string().c_str());
    ASSERT_TRUE(f);
    std::size_t taken = 0;
    const std::string got = read_text(*f, true, &taken);
    EXPECT_FALSE(f->error());
    EXPECT_GT(taken, want.size() / 2); // most lines were taken straight
    EXPECT_TRUE(got == want) << "the texts differ from byte " << first_difference(got, want);
}

TEST(TextFile, BigFilesReadWholeFromWhereTheStreamStands)
{
    // A file of a few megabytes: lines run across the refills of the buffer, the stream may
    // stand anywhere in the file when reading starts, and carriage returns or a Ctrl-Z may come
    // early, late, or not at all. Read by pieces and straight from the buffer, it is the text
    // mode text of what follows where the stream stood.
    std::mt19937 rng(7);
    const std::string plain = drawing_lines(rng, 7'000'000);
    const std::string crlf = [&] {
        std::string b;
        for (char ch : drawing_lines(rng, 1'000'000))
            b += ch == '\n' ? "\r\n" : std::string(1, ch);
        return b;
    }();
    struct {
        const char* what;
        std::string bytes;
        long start; // where the stream stands when reading starts
    } cases[] = {
        {"no carriage return", plain, 0},
        {"from inside the first refill", plain, 1'234'567},
        {"from a refill's start", plain, 2 * 1024 * 1024},
        {"CR LF from the start", crlf + plain, 0},
        {"CR LF after four refills", plain.substr(0, 4'500'000) + crlf, 0},
        {"a Ctrl-Z after seven refills", plain + "\x1a" + plain.substr(0, 3'000'000), 0},
        {"from the start, a CR LF line later", plain.substr(0, 3'000'000) + "**\r\n" + plain, 3},
    };
    temp_dir d;
    for (const auto& c : cases) {
        write_file(d / "in", c.bytes);
        const std::string want = text_mode(std::string_view(c.bytes).substr(static_cast<std::size_t>(c.start)));
        for (bool straight : {false, true}) {
            std::FILE* in = std::fopen((d / "in").string().c_str(), "rb");
            ASSERT_TRUE(in);
            ASSERT_EQ(std::fseek(in, c.start, SEEK_SET), 0);
            std::string got;
            {
                dos::text_file f(in);
                got = read_text(f, straight);
                EXPECT_FALSE(f.error()) << c.what;
            }
            std::fclose(in);
            EXPECT_TRUE(got == want) << c.what << (straight ? ", straight" : ", by pieces") << ": " << got.size()
                                     << " bytes for " << want.size() << ", differing from byte " << first_difference(got, want);
        }
    }
}

#ifndef _WIN32 // a file open for reading cannot be cut short there
TEST(TextFile, AFileCutShortWhileReadIsAReadError)
{
    // The file loses its end while it is being read: a few bytes (the end then still lies in
    // the last page of what was there), much of it, or all from where the reading stands; with
    // plain line ends and with CR LF. The reader takes what it lost for no end of the text:
    // what it gave is the file's, and error() says the rest is missing.
    std::mt19937 rng(9);
    const std::string plain = drawing_lines(rng, 6 * 1024 * 1024);
    std::string crlf;
    for (char ch : plain)
        crlf += ch == '\n' ? "\r\n" : std::string(1, ch);
    struct {
        const char* what;
        const std::string& bytes;
        std::size_t cut; // the bytes kept; 0: as far as the reading stands
    } cases[] = {
        {"512 bytes short", plain, plain.size() - 512},
        {"3840 bytes short", plain, plain.size() - 3840},
        {"to 4 MiB", plain, 4 * 1024 * 1024},
        {"where the reading stands", plain, 0},
        {"CR LF, to 4 MiB", crlf, 4 * 1024 * 1024},
    };
    for (const auto& c : cases) {
        const std::string whole = text_mode(c.bytes);
        temp_dir d;
        write_file(d / "in", c.bytes);
        auto f = dos::text_file::open((d / "in").string().c_str());
        ASSERT_TRUE(f);
        std::string got;
        std::string_view piece;
        while (got.size() < 1'000'000 && f->next_piece(piece))
            got += piece;
        const std::size_t read = got.size();
        fs::resize_file(d / "in", c.cut ? c.cut : read);
        while (f->next_piece(piece))
            got += piece;
        EXPECT_TRUE(f->error()) << c.what;
        EXPECT_TRUE(got.size() <= whole.size() && whole.compare(0, got.size(), got) == 0) << c.what;
    }
}
#endif

TEST(TextFile, OpenFailsForMissingFile)
{
    temp_dir d;
    EXPECT_FALSE(dos::text_file::open((d / "missing").string().c_str()));
}

#ifndef _WIN32 // a directory opens as a stream only here
TEST(TextFile, ReadErrorIsReportedNotTakenForEnd)
{
    // Reading a directory through a stream fails with EISDIR.
    temp_dir d;
    std::FILE* f = std::fopen(d.path().c_str(), "r");
    ASSERT_TRUE(f);
    dos::text_file t(f);
    std::string_view piece;
    EXPECT_FALSE(t.next_piece(piece));
    EXPECT_TRUE(t.error());
    std::fclose(f);
}
#endif

TEST(TextFile, FilesThatOnlyReadingGivesAreRead)
{
    // Regular files whose size says nothing of their text: those of /proc say they are empty,
    // a sysfs attribute that it is a page long. Each is read until a read gives no more.
    int looked_at = 0;
    for (const char* path : {"/proc/self/status", "/sys/kernel/mm/transparent_hugepage/enabled",
                             "/sys/kernel/profiling"}) {
        std::FILE* probe = std::fopen(path, "rb");
        if (!probe)
            continue;
        std::string bytes;
        char chunk[4096];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, probe)) > 0;)
            bytes.append(chunk, n);
        std::fclose(probe);
        if (bytes.empty() || bytes.back() != '\n')
            continue;
        ++looked_at;
        auto f = dos::text_file::open(path);
        ASSERT_TRUE(f) << path;
        const V lines = pieced_lines(*f);
        ASSERT_FALSE(lines.empty()) << path;
        // /proc/self/status speaks of the process that reads it: only its first line is the
        // same for both.
        EXPECT_EQ(lines[0], bytes.substr(0, bytes.find('\n') + 1)) << path;
    }
    if (looked_at == 0)
        GTEST_SKIP() << "none of /proc/self/status and the sysfs files here";
}

TEST(Decimal, ReadsAsPercentDWithTheLow16BitsOfTheNumberAsWritten)
{
    const std::optional<std::int16_t> none;
    struct {
        const char* text;
        std::optional<std::int16_t> value;
    } cases[] = {
        {"0", 0},
        {"32767", 32767},
        {"-32768", -32768},
        {"40000", -25536},
        {"-40000", 25536},
        {"65535", -1},
        {"2147483648", 0},                         // beyond a 32-bit int: no saturation
        {"4294967297", 1},
        {"-2147483649", -1},
        {"123456789012345678901234567890", 2770},  // beyond any host's long
        {"-98765432109876543210", -32490},
        {"00000000000000000000000000007", 7},
        {" \t\n\v\f\r12", 12},                      // white space before it, of every kind
        {"+5", 5},
        {"-0", 0},
        {"12abc", 12},                             // the number ends at the first non-digit
        {"0x10", 0},
        {"1 2", 1},
        {"", none},
        {"   ", none},
        {"abc", none},
        {"+", none},
        {"-", none},
        {"+-5", none},
        {"- 5", none},                             // no blank after the sign
        {".5", none},
    };
    for (const auto& c : cases) {
        std::int16_t value = 99;
        const bool read = dos::read_decimal(c.text, value);
        EXPECT_EQ(read, c.value.has_value()) << c.text;
        EXPECT_EQ(value, c.value.value_or(99)) << c.text; // left alone without a number
    }
}

V find_all(const std::string& pattern)
{
    V names;
    dos::ffblk fb;
    for (int end_p = dos::findfirst(pattern.c_str(), &fb, 0); end_p == 0; end_p = dos::findnext(&fb))
        names.push_back(fb.ff_name);
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FindFile, MatchesExtensionWithoutCaseAndOnlyOrdinaryFiles)
{
    temp_dir d;
    for (const char* n : {"ARROW.SBM", "busy.sbm", "Hand.Sbm", "arrow.v2.sbm", "readme.txt", "x.sbm.bak",
                          ".hidden.sbm", "x.sbmx", "sbm", "a.sb"})
        write_file(d / n, "");
    fs::create_directory(d / "dir.sbm");
    EXPECT_EQ(find_all((d / "*.sbm").string()), (V{"ARROW.SBM", "Hand.Sbm", "arrow.v2.sbm", "busy.sbm"}));
    EXPECT_EQ(find_all((d / "*.csr").string()), V{});
    EXPECT_EQ(find_all((d / "?.SB*").string()), (V{"a.sb", "x.sbm.bak", "x.sbmx"}));
}

TEST(FindFile, NamesOutsideAsciiComeAsTheirUtf8Bytes)
{
    temp_dir d;
    const std::string name = "fl\xc3\xa8" "che.sbm"; // "fleche" with a grave accent, in UTF-8
    write_file(d.path() / fs::path(std::u8string(name.begin(), name.end())), "");
    EXPECT_EQ(find_all(d.path().string() + "/*.sbm"), V{name});
}

#ifndef _WIN32
TEST(FindFile, LinksCountForWhatTheyLeadTo)
{
    temp_dir d;
    write_file(d / "busy.sbm", "");
    fs::create_directory(d / "dir.sbm");
    fs::create_symlink("busy.sbm", d / "link.sbm");   // a link to a file is that file
    fs::create_symlink("dir.sbm", d / "ldir.sbm");    // a link to a directory is not
    fs::create_symlink("nowhere", d / "dangling.sbm");
    EXPECT_EQ(find_all((d / "*.sbm").string()), (V{"busy.sbm", "link.sbm"}));
}
#else
TEST(FindFile, HiddenAndSystemFilesAreLeftOut)
{
    temp_dir d;
    for (const char* n : {"shown.sbm", "hidden.sbm", "system.sbm"})
        write_file(d / n, "");
    ASSERT_TRUE(SetFileAttributesW((d / "hidden.sbm").wstring().c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(SetFileAttributesW((d / "system.sbm").wstring().c_str(), FILE_ATTRIBUTE_SYSTEM));
    EXPECT_EQ(find_all((d / "*.sbm").string()), V{"shown.sbm"});
}
#endif

TEST(FindFile, MissingDirectoryIsNoneFoundNotAFailure)
{
    temp_dir d;
    write_file(d / "file", "");
    for (const char* pattern : {"nope/*.sbm", "file/*.sbm"}) { // none there, or no directory
        dos::ffblk fb;
        fb.error = -1;
        EXPECT_EQ(dos::findfirst((d / pattern).string().c_str(), &fb, 0), -1) << pattern;
        EXPECT_EQ(fb.error, 0) << pattern;
        EXPECT_EQ(dos::findnext(&fb), -1) << pattern;
    }
    // A search that ran to its end ended well too.
    write_file(d / "a.sbm", "");
    dos::ffblk fb;
    ASSERT_EQ(dos::findfirst((d / "*.sbm").string().c_str(), &fb, 0), 0);
    EXPECT_EQ(dos::findnext(&fb), -1);
    EXPECT_EQ(fb.error, 0);
}

TEST(FindFile, BackslashSeparatesToo)
{
    temp_dir d;
    write_file(d / "a.csr", "");
    EXPECT_EQ(find_all(d.path().string() + "\\*.CSR"), V{"a.csr"});
}

} // namespace
