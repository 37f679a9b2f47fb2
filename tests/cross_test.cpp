// The same runs on every host: one table of cases (the worked examples, the example's
// drawings, a drawing made on DOS, the error paths), each run in a fresh folder and written
// down whole: status, standard output and error, and every file the folder holds afterwards.
// Each build keeps its record in its own build folder; a Windows build compares its record
// byte for byte with that of the Linux build beside it.
#include "harness.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using kit::arrow_sbm;
using V = std::vector<std::string>;
using namespace std::string_literals;

struct file {
    std::string name; // UTF-8, '/' between folders
    std::string text;
};

struct run_case {
    const char* name;  // the record's file name
    const char* program;
    V args;
    std::vector<file> files;            // the folder before the run
    std::vector<std::string> examples;  // drawings of example/bitmap copied into bitmap/
    std::optional<std::string> input;
    V env;
    std::vector<std::string> folders = {};  // made before the run, where an output would be
    bool stdout_unwritable = false;         // standard output refuses every write
};

const V all_examples = {"ARROW.SBM", "busy.sbm", "zoomin.sbm", "check.bmp", "radio.bmp", "hand.csr", "textbar.csr"};
const std::string epoch = "SOURCE_DATE_EPOCH=668182020";
// A previous output, which a failed run leaves as it was and a successful one replaces whole.
const std::string previous = "the previous text\n";

// A bitmap source pixsrc wrote (-i -s) and an X bitmap, for pixdraw.
const std::string bitmap_source = "/* bitmap */\n#define a_hot_x 9\n#define a_hot_y 2\n#ifdef EXTERN_BITMAP_DECL\n"
                                  "extern unsigned a_bits[];\n#else\nunsigned a_bits[] = {\n  0x0040,0x0000,\n"
                                  "  0xffff,0xe000,\n  };\n#endif\n#define a_width 20\n#define a_height 2\n";
const std::string xbitmap = "#define cross_width 10\n#define cross_height 3\n#define cross_x_hot 4\n"
                            "#define cross_y_hot 1\nstatic unsigned char cross_bits[] = {\n"
                            "   0x01, 0x02, 0xff, 0xff,\n   0x80, 0x00 };\n";

const run_case cases[] = {
    {"pixsrc-worked", "pixsrc", {"bitmap/ARROW.SBM"}, {{"bitmap/ARROW.SBM", arrow_sbm}}, {}, {}, {}},
    {"pixsrc-worked-is", "pixsrc", {"-i", "-s", "bitmap/ARROW.SBM"}, {{"bitmap/ARROW.SBM", arrow_sbm}}, {}, {}, {}},
    {"pixsrc-stdin", "pixsrc", {"-s"}, {{"bitmap/.keep", ""}}, {}, arrow_sbm, {}},
    {"pixsrc-dos-made", "pixsrc", {"-i", "bitmap/dos.sbm", "Dos"},
     {{"bitmap/dos.sbm", "1 0..\r\n.*\r\n**\r\n\x1a" "**\r\n"}}, {}, {}, {}},
    {"pixsrc-utf8-name", "pixsrc", {"bitmap/fl\xc3\xa8" "che.sbm"}, {{"bitmap/fl\xc3\xa8" "che.sbm", arrow_sbm}}, {}, {}, {}},
    {"pixsrc-example-arrow", "pixsrc", {"-s", "bitmap/ARROW.SBM"}, {}, all_examples, {}, {}},
    {"pixsrc-example-busy", "pixsrc", {"-s", "bitmap/busy.sbm"}, {}, all_examples, {}, {}},
    {"pixsrc-example-zoomin", "pixsrc", {"-s", "bitmap/zoomin.sbm"}, {}, all_examples, {}, {}},
    {"pixsrc-example-check", "pixsrc", {"bitmap/check.bmp"}, {}, all_examples, {}, {}},
    {"pixsrc-example-radio", "pixsrc", {"bitmap/radio.bmp"}, {}, all_examples, {}, {}},
    {"pixsrc-example-hand", "pixsrc", {"-i", "bitmap/hand.csr"}, {}, all_examples, {}, {}},
    {"pixsrc-example-textbar", "pixsrc", {"-i", "bitmap/textbar.csr"}, {}, all_examples, {}, {}},
    {"pixsrc-huge-hot-spot", "pixsrc", {"x.sbm"}, {{"x.sbm", "99999999999999999999 -4294967297*\n*\n"}, {"bitmap/.keep", ""}}, {}, {}, {}},
    {"pixsrc-missing-input", "pixsrc", {"nowhere.sbm"}, {}, {}, {}, {}},
    {"pixsrc-empty-input", "pixsrc", {}, {{"bitmap/.keep", ""}}, {}, "\r\x1a\n*\n", {}},
    {"pixsrc-no-output-folder", "pixsrc", {"x.sbm"}, {{"x.sbm", arrow_sbm}}, {}, {}, {}},
    {"pixrules-example", "pixrules", {}, {}, all_examples, {}, {}},
    {"pixrules-odd-names", "pixrules", {},
     {{"bitmap/ARROW.V2.SBM", ""}, {"bitmap/x.sbmx", ""}, {"bitmap/.hidden.sbm", ""}, {"bitmap/\xc3\xa9t\xc3\xa9.BMP", ""},
      {"bitmap/long_name_of_a_cursor.csr", ""}, {"bitmap/dir.sbm/inner.sbm", ""}},
     {}, {}, {}},
    {"pixrules-no-bitmap-folder", "pixrules", {}, {}, {}, {}, {}},
    {"keytab", "keytab", {}, {}, {}, {}, {}},
    {"slopetab", "slopetab", {"ignored"}, {}, {}, {}, {}},
    {"barbtab", "barbtab", {}, {}, {}, {}, {}},
    {"stampgen-1991", "stampgen", {"2", "13"}, {}, {}, {}, {epoch}},
    {"stampgen-numbers", "stampgen", {"99999", " -4294967297x"}, {}, {}, {}, {epoch}},
    {"stampgen-leap-day-2400", "stampgen", {"1"}, {}, {}, {}, {"SOURCE_DATE_EPOCH=13574649599"}},
    {"stampgen-year-3001", "stampgen", {"1", "0"}, {}, {}, {}, {"SOURCE_DATE_EPOCH=32535215999"}},
    {"stampgen-last-year", "stampgen", {}, {}, {}, {}, {"SOURCE_DATE_EPOCH=67768036191676799"}},
    {"stampgen-beyond-last-year", "stampgen", {}, {}, {}, {}, {"SOURCE_DATE_EPOCH=67768036191676800"}},
    {"stampgen-bad-epoch", "stampgen", {}, {{"version.c", previous}}, {}, {}, {"SOURCE_DATE_EPOCH=-1"}},
    // Outputs that cannot be opened or written, and previous outputs kept or replaced.
    {"pixsrc-output-a-folder", "pixsrc", {"bitmap/a.sbm"}, {{"bitmap/a.sbm", arrow_sbm}}, {}, {}, {}, {"bitmap/a.c"}},
    {"pixsrc-replaces", "pixsrc", {"bitmap/a.sbm"}, {{"bitmap/a.sbm", arrow_sbm}, {"bitmap/a.c", previous}}, {}, {}, {}},
    {"pixsrc-empty-input-keeps", "pixsrc", {"bitmap/a.sbm"}, {{"bitmap/a.sbm", "\x1a"}, {"bitmap/a.c", previous}}, {}, {}, {}},
    {"pixrules-output-a-folder", "pixrules", {}, {}, all_examples, {}, {}, {"bitmap.dep"}},
    {"pixrules-replaces", "pixrules", {}, {{"bitmap.dep", previous}}, all_examples, {}, {}},
    {"pixrules-refuses-keeps", "pixrules", {}, {{"bitmap/a b.sbm", ""}, {"bitmap.dep", previous}}, {}, {}, {}},
    {"barbtab-output-a-folder", "barbtab", {}, {}, {}, {}, {}, {"ahdtbl.c"}},
    {"barbtab-replaces", "barbtab", {}, {{"ahdtbl.c", previous}}, {}, {}, {}},
    {"stampgen-output-a-folder", "stampgen", {"1"}, {}, {}, {}, {epoch}, {"version.c"}},
    {"stampgen-replaces", "stampgen", {"1"}, {{"version.c", previous}}, {}, {}, {epoch}},
    {"keytab-unwritable", "keytab", {}, {}, {}, {}, {}, {}, true},
    {"slopetab-unwritable", "slopetab", {}, {}, {}, {}, {}, {}, true},
    // pixdraw: every format it reads, by content whatever the name, and what it refuses.
    {"pixdraw-example-hand", "pixdraw", {"bitmap/hand.csr", "hand.sbm"}, {}, {"hand.csr"}, {}, {}},
    {"pixdraw-bitmap-source", "pixdraw", {"x.png"}, {{"x.png", bitmap_source}}, {}, {}, {}},
    {"pixdraw-pbm", "pixdraw", {"-n", "x.bmp"}, {{"x.bmp", "P4\n10 2\n\xff\xff\x81\x7f"}}, {}, {}, {}},
    {"pixdraw-xbitmap", "pixdraw", {"-x", "-1", "-y", "0", "x.xbm"}, {{"x.xbm", xbitmap}}, {}, {}, {}},
    {"pixdraw-windows-bmp", "pixdraw", {"x.bmp"}, {{"x.bmp", "BM\x3e\0\0\0\0\0\0\0\x3e\0\0\0\x28\0\0\0"s}}, {}, {}, {}},
    {"pixdraw-replaces", "pixdraw", {"a.sbm", "b.sbm"}, {{"a.sbm", arrow_sbm}, {"b.sbm", previous}}, {}, {}, {}},
    {"pixdraw-malformed-keeps", "pixdraw", {"a.xbm", "b.sbm"}, {{"a.xbm", xbitmap.substr(0, 150)}, {"b.sbm", previous}}, {}, {}, {}},
    {"pixdraw-unwritable", "pixdraw", {"a.sbm"}, {{"a.sbm", arrow_sbm}}, {}, {}, {}, {}, true},
    // pixview off a terminal: the view of every format, the checks, a PBM image (a PNG is the
    // same pixels on Windows, not the same bytes).
    {"pixview-examples", "pixview", {"bitmap/ARROW.SBM", "bitmap/busy.sbm", "bitmap/check.bmp", "bitmap/hand.csr"},
     {}, all_examples, {}, {}},
    {"pixview-formats", "pixview", {"x.c", "x.xbm", "x.pbm", "missing.sbm"},
     {{"x.c", bitmap_source}, {"x.xbm", xbitmap}, {"x.pbm", "P1\n3 2\n1 0 1\n0 1 0\n"}}, {}, {}, {}},
    {"pixview-check", "pixview", {"--check", "a.csr", "b.sbm"},
     {{"a.csr", "*...\r\n*..*x\r\n"}, {"b.sbm", "9 9\n*\n"}}, {}, {}, {}},
    {"pixview-pbm", "pixview", {"-o", "a.pbm", "-z", "3", "a.sbm"}, {{"a.sbm", arrow_sbm}}, {}, {}, {}},
    {"pixview-unwritable", "pixview", {"a.sbm"}, {{"a.sbm", arrow_sbm}}, {}, {}, {}, {}, true},
};

// The folder's files, sorted by name, each with its bytes.
std::string files_in(const fs::path& dir)
{
    std::vector<std::pair<std::string, std::string>> found;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
        const std::u8string name = fs::relative(it->path(), dir).generic_u8string();
        found.emplace_back(std::string(name.begin(), name.end()),
                           it->is_directory() ? std::string("(folder)") : kit::read_file(it->path()));
    }
    std::sort(found.begin(), found.end());
    std::string text;
    for (const auto& [name, bytes] : found)
        text += "--- " + name + " (" + std::to_string(bytes.size()) + " bytes)\n" + bytes + "\n";
    return text;
}

std::string record_of(const run_case& c)
{
    kit::temp_dir dir;
    for (const file& f : c.files) {
        const fs::path p = dir.path() / kit::u8path(f.name);
        fs::create_directories(p.parent_path());
        kit::write_file(p, f.text);
    }
    for (const std::string& folder : c.folders)
        fs::create_directories(dir.path() / kit::u8path(folder));
    for (const std::string& e : c.examples) {
        fs::create_directories(dir / "bitmap");
        fs::copy_file(fs::path(DOSGEN_SOURCE_DIR) / "example/bitmap" / e,
                      dir.path() / "bitmap" / e);
    }
    kit::command cmd = kit::in(dir.path(), c.program, c.args, c.env);
    cmd.input = c.input;
    cmd.stdout_unwritable = c.stdout_unwritable;
    cmd.time_limit = std::chrono::minutes(1);
    const kit::outcome o = kit::run(cmd);
    EXPECT_TRUE(o.status != 124 && o.status != 127) << "the program did not run or did not end: " << o.err;
    return "status " + std::to_string(o.status) + "\n--- standard output\n" + o.out + "\n--- standard error\n" +
           o.err + "\n" + files_in(dir.path());
}

TEST(Cross, EveryCaseGivesTheSameBytesOnEveryHost)
{
    const fs::path records = DOSGEN_CROSS_RECORDS;
    fs::remove_all(records); // no record of a case no longer in the table
    fs::create_directories(records);
    const fs::path reference = DOSGEN_CROSS_REFERENCE;
    const bool compare = !reference.empty();
    if (compare && !fs::is_directory(reference)) {
        GTEST_SKIP() << "no record of the Linux build in " << reference.string()
                     << ": run cmake --workflow --preset test first";
    }
    for (const run_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string got = record_of(c);
        kit::write_file(records / (std::string(c.name) + ".txt"), got);
        if (compare) {
            EXPECT_EQ(got, kit::read_file(reference / (std::string(c.name) + ".txt")));
        }
    }
}

} // namespace
