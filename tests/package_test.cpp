// The kit as users take it in: the CMake package found with find_package, the source tree taken
// in with add_subdirectory (also by a cross-compiling build, which gets the generators built for
// the build machine), the example's CMake build, and the Debian package. Each build is real:
// CMake and Ninja on a copy of tests/consumer or example/, the tables it compiles checked
// against what the programs write when run by hand.
#include "harness.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>

namespace fs = std::filesystem;

namespace {

using V = std::vector<std::string>;

const fs::path source_dir = DOSGEN_SOURCE_DIR;
const fs::path build_dir = fs::path(DOSGEN_BIN_DIR).parent_path();
const std::string epoch = "SOURCE_DATE_EPOCH=668182020"; // 5 March 1991, 14:07 UTC

kit::outcome run_in(const fs::path& cwd, const std::string& program, const V& args,
                    const V& env = {})
{
    return kit::run(kit::in(cwd, program, args, env));
}

kit::outcome cmake(const fs::path& cwd, const V& args) { return run_in(cwd, DOSGEN_CMAKE, args); }
kit::outcome ninja(const fs::path& build, const V& args = {})
{
    V a = {"-C", build.string(), "-j4"};
    a.insert(a.end(), args.begin(), args.end());
    return run_in(build, DOSGEN_NINJA, a, {epoch});
}

// ---- What the programs write when run by hand, as the values consumer.c prints --------------

// The initialiser of array name in the C text: its elements without comments, each as its
// integer value, or a string literal's text as C reads it.
std::string values_of(const std::string& text, const std::string& name)
{
    const auto start = text.find(name + "[] = {");
    if (start == std::string::npos)
        return name + ": missing";
    const auto open = text.find('{', start) + 1;
    std::string body = text.substr(open, text.find("};", open) - open);
    body = std::regex_replace(body, std::regex(R"(/\*.*?\*/)"), " ");
    std::string line = name + ":";
    for (std::smatch m; std::regex_search(body, m, std::regex(R"("((?:[^"\\]|\\.)*)\"|[-0-9a-fx]+)"));
         body = m.suffix()) {
        line += ' ';
        if (m[1].matched)
            line += std::regex_replace(m[1].str(), std::regex(R"(\\(.))"), "$1");
        else
            line += std::to_string(std::strtol(m[0].str().c_str(), nullptr, 0));
    }
    return line + "\n";
}

std::string define_of(const std::string& text, const std::string& name)
{
    std::smatch m;
    if (!std::regex_search(text, m, std::regex("#define " + name + " ([^\n]*)\n")))
        return name + " missing\n";
    return name + " " + m[1].str() + "\n";
}

std::string bitmap_values(const std::string& text, const std::string& name, bool hot)
{
    std::string s = values_of(text, name + "_bits") + define_of(text, name + "_width") +
                    define_of(text, name + "_height");
    if (hot)
        s += define_of(text, name + "_hot_x") + define_of(text, name + "_hot_y");
    return s;
}

// What consumer prints, from the programs run by hand in a folder of their own on the same
// drawings.
std::string expected_by_hand()
{
    kit::temp_dir d;
    fs::copy(source_dir / "tests/consumer/bitmap", d / "bitmap");
    auto by_hand = [&](const std::string& program, const V& args) {
        const kit::outcome o = run_in(d.path(), program, args, {epoch});
        EXPECT_EQ(o.status, 0) << program << " " << o.err;
        return o.out;
    };
    by_hand("pixsrc", {"bitmap/Arrow.V2.SBM"});
    by_hand("pixsrc", {"-i", "bitmap/hand.csr"});
    by_hand("pixsrc", {"-s", "bitmap/radio.bmp"});
    by_hand("pixsrc", {"-s", "-i", "bitmap/check.bmp"});
    const std::string keytab = by_hand("keytab", {});
    const std::string slopetab = by_hand("slopetab", {});
    by_hand("barbtab", {});
    by_hand("stampgen", {"1", "0"});
    const std::string ahdtbl = kit::read_file(d / "ahdtbl.c");
    const std::string version = kit::read_file(d / "version.c");

    auto bitmap = [&](const std::string& name) { return kit::read_file(d / "bitmap" / (name + ".c")); };
    return bitmap_values(bitmap("arrow"), "arrow", true) +
           bitmap_values(bitmap("hand"), "hand", true) +
           bitmap_values(bitmap("radio"), "radio", false) +
           bitmap_values(bitmap("check"), "check", false) + values_of(keytab, "key_feature_tbl") +
           values_of(keytab, "special_tbl") + values_of(slopetab, "line_slopes") +
           values_of(slopetab, "vect_slopes") + values_of(ahdtbl, "ahofs") + "version " +
           version.substr(version.find('"') + 1, version.rfind('"') - version.find('"') - 1) +
           "\n";
}

// What second prints: the cursor and the key feature table as consumer has them, and a version
// of its own.
std::string expected_of_second()
{
    kit::temp_dir d;
    fs::copy(source_dir / "tests/consumer/bitmap", d / "bitmap");
    EXPECT_EQ(run_in(d.path(), kit::program("pixsrc"), {"-i", "bitmap/hand.csr"}).status, 0);
    const std::string keytab = run_in(d.path(), kit::program("keytab"), {}).out;
    EXPECT_EQ(run_in(d.path(), kit::program("stampgen"), {"2", "5"}, {epoch}).status, 0);
    const std::string version = kit::read_file(d / "version.c");
    return bitmap_values(kit::read_file(d / "bitmap/hand.c"), "hand", true) +
           values_of(keytab, "key_feature_tbl") + "version " +
           version.substr(version.find('"') + 1, version.rfind('"') - version.find('"') - 1) +
           "\n";
}

// The steps of a Ninja build log ("[3/9] pixsrc -i .../hand.csr"), without their counters.
V steps(const std::string& log)
{
    V v;
    for (const std::string& line : kit::lines(log))
        if (std::smatch m; std::regex_match(line, m, std::regex(R"(\[\d+/\d+\] (.*))")))
            v.push_back(m[1]);
    return v;
}

// The steps that ran one of the kit's programs.
V generator_steps(const std::string& log)
{
    V v;
    for (const std::string& s : steps(log))
        if (std::regex_match(s, std::regex("(pixsrc|pixrules|keytab|slopetab|barbtab|stampgen)( .*)?")))
            v.push_back(s);
    return v;
}

// Installs the kit's build into prefix, as `cmake --install` does.
void install_into(const fs::path& prefix)
{
    const kit::outcome o =
        cmake(build_dir, {"--install", build_dir.string(), "--prefix", prefix.string()});
    ASSERT_EQ(o.status, 0) << o.out << o.err;
}

// Configures the CMake project src to build in build with Ninja, the kit's CMake package found
// below prefix, and builds it; built (where given) is what Ninja said.
void build_with_kit(const fs::path& src, const fs::path& build, const fs::path& prefix,
                    kit::outcome* built = nullptr)
{
    kit::outcome o = cmake(build.parent_path(), {"-G", "Ninja", "-S", src.string(), "-B", build.string(),
                                                 "-DCMAKE_MAKE_PROGRAM=" DOSGEN_NINJA,
                                                 "-DCMAKE_PREFIX_PATH=" + prefix.string()});
    ASSERT_EQ(o.status, 0) << o.out << o.err;
    o = ninja(build);
    ASSERT_EQ(o.status, 0) << o.out << o.err;
    if (built)
        *built = o;
}

// ---- tests/consumer built three ways ---------------------------------------------------------

enum class way { installed, subdirectory, cross };

const char* name_of(way w)
{
    return w == way::installed ? "FindPackage" : w == way::subdirectory ? "AddSubdirectory" : "CrossBuild";
}
void PrintTo(way w, std::ostream* os) { *os << name_of(w); }

class Consumer : public ::testing::TestWithParam<way> {};

TEST_P(Consumer, BuildsRunsAndRebuildsOnlyWhatChanged)
{
    kit::temp_dir d;
    const fs::path src = d / "src", build = d / "build";
    fs::copy(source_dir / "tests/consumer", src, fs::copy_options::recursive);
    V configure = {"-G", "Ninja", "-S", src.string(), "-B", build.string(),
                   "-DCMAKE_MAKE_PROGRAM=" DOSGEN_NINJA};
    switch (GetParam()) {
    case way::installed:
        install_into(d / "prefix");
        configure.push_back("-DCMAKE_PREFIX_PATH=" + (d / "prefix").string());
        break;
    case way::cross:
        // A cross build to this same system, so that its program runs here.
        kit::write_file(d / "toolchain.cmake", "set(CMAKE_SYSTEM_NAME Linux)\n"
                                               "set(CMAKE_C_COMPILER " DOSGEN_CC ")\n");
        configure.push_back("-DCMAKE_TOOLCHAIN_FILE=" + (d / "toolchain.cmake").string());
        [[fallthrough]];
    case way::subdirectory:
        configure.push_back("-DDOSGEN_SOURCE_DIR=" + source_dir.string());
        break;
    }
    kit::outcome o = cmake(d.path(), configure);
    ASSERT_EQ(o.status, 0) << o.out << o.err;
    o = ninja(build);
    ASSERT_EQ(o.status, 0) << o.out << o.err;
    EXPECT_EQ(o.out.find("warning"), std::string::npos) << o.out;

    if (GetParam() == way::cross) {
        // The generators are the build machine's, from the kit's own build of them; none of
        // them was built by the cross build itself.
        EXPECT_TRUE(fs::exists(build / "dosgen/host/bin/pixsrc"));
        EXPECT_FALSE(fs::exists(build / "dosgen/bin/pixsrc"));
        EXPECT_NE(ninja(build, {"-t", "commands", "consumer"}).out.find(
                      (build / "dosgen/host/bin/pixsrc").string() + " -i"),
                  std::string::npos);
    }
    if (GetParam() == way::subdirectory) {
        // The kit's own tests stay out of the using build.
        EXPECT_FALSE(fs::exists(build / "dosgen/tests"));
    }

    const kit::outcome shown = run_in(build, (build / "consumer").string(), {});
    ASSERT_EQ(shown.status, 0);
    EXPECT_EQ(shown.out, expected_by_hand());
    const kit::outcome second = run_in(build, (build / "second").string(), {});
    ASSERT_EQ(second.status, 0);
    EXPECT_EQ(second.out, expected_of_second());

    EXPECT_EQ(kit::lines(ninja(build, {"-n"}).out).back(), "ninja: no work to do.");

    // The cursor is in both programs, the shared bitmap in consumer alone: each change reruns
    // pixsrc on its drawing and stamps the versions of the programs that hold it.
    struct change {
        std::string drawing;
        V generators;
        V links;
    };
    const change changes[] = {
        {"hand.csr", {"pixsrc -i " + (src / "bitmap/hand.csr").string(), "stampgen 1 0", "stampgen 2 5"},
         {"Linking C executable consumer", "Linking C executable second"}},
        {"radio.bmp", {"pixsrc -s " + (src / "bitmap/radio.bmp").string(), "stampgen 1 0"},
         {"Linking C executable consumer"}},
    };
    for (const change& c : changes) {
        SCOPED_TRACE(c.drawing);
        fs::last_write_time(src / "bitmap" / c.drawing, fs::file_time_type::clock::now());
        o = ninja(build);
        ASSERT_EQ(o.status, 0) << o.out << o.err;
        V generators = generator_steps(o.out);
        std::sort(generators.begin(), generators.end());
        EXPECT_EQ(generators, c.generators);
        V links;
        for (const std::string& s : steps(o.out))
            if (s.rfind("Linking", 0) == 0)
                links.push_back(s);
        std::sort(links.begin(), links.end());
        EXPECT_EQ(links, c.links);
        // The compiler names the headers it reads: only what includes the drawing is compiled.
        const V all = steps(o.out);
        EXPECT_NE(std::find(all.begin(), all.end(), "Building C object CMakeFiles/consumer.dir/consumer.c.o"),
                  all.end()) << o.out;
        EXPECT_EQ(o.out.find("plain.c"), std::string::npos) << o.out;
        EXPECT_EQ(kit::lines(ninja(build, {"-n"}).out).back(), "ninja: no work to do.");
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, Consumer,
                         ::testing::Values(way::installed, way::subdirectory, way::cross),
                         [](const auto& info) { return std::string(name_of(info.param)); });

// The package's version check: the same major version, no later minor one; any pointer size of
// the target (a 16-bit DOS compiler's too), since the programs run on the build machine.
TEST(Package, FoundForTheSameMajorVersionWhateverTheTarget)
{
    struct request {
        std::string version;
        std::string pointer_size; // "" when the project has no language, and so none
        bool found;
    };
    const request requests[] = {
        {"1", "", true},   {"1.0", "", true},  {"1.0", "2", true}, {"1.0", "4", true},
        {"1.1", "", false}, {"0.9", "", false}, {"2.0", "", false}, {"2.0", "2", false},
    };
    kit::temp_dir d;
    install_into(d / "prefix");
    kit::write_file(d / "CMakeLists.txt", R"(cmake_minimum_required(VERSION 3.25)
project(probe LANGUAGES NONE)
find_package(dosgen ${WANTED} CONFIG)
message(STATUS "found=${dosgen_FOUND}")
if(dosgen_FOUND AND NOT TARGET dosgen::pixsrc)
  message(FATAL_ERROR "no dosgen::pixsrc")
endif()
)");
    for (const request& r : requests) {
        SCOPED_TRACE(r.version + " " + r.pointer_size);
        fs::remove_all(d / "build");
        V args = {"-S", d.path().string(), "-B", (d / "build").string(), "-DWANTED=" + r.version,
                  "-DCMAKE_PREFIX_PATH=" + (d / "prefix").string()};
        if (!r.pointer_size.empty())
            args.push_back("-DCMAKE_SIZEOF_VOID_P=" + r.pointer_size);
        const kit::outcome o = cmake(d.path(), args);
        ASSERT_EQ(o.status, 0) << o.out << o.err;
        EXPECT_NE(o.out.find(r.found ? "found=1" : "found=0"), std::string::npos) << o.out;
    }
}

// dosgen_bitmaps names the generated file exactly as pixsrc names it, for any file name that
// makes a C name (both refuse the others).
TEST(Functions, BitmapNameAsPixsrcDerivesIt)
{
    const V names = {"ARROW.SBM", "Arrow.V2.sbm", "sub.dir/Zoom.In.sbm", "sub.dir/NoDot",
                     "back\\SLASH.SBM", "MiXeD_09_Z.csr"};
    kit::temp_dir d;
    std::string script = "include(" + (source_dir / "cmake/dosgenFunctions.cmake").string() + ")\n";
    for (const std::string& name : names) {
        fs::create_directories((d / name).parent_path());
        kit::write_file(d / name, "*\n");
        script += "_dosgen_bitmap_name(n [==[" + name + "]==])\nmessage(\"${n}\")\n";
    }
    kit::write_file(d / "names.cmake", script);
    const V by_cmake = kit::lines(cmake(d.path(), {"-P", "names.cmake"}).err);
    ASSERT_EQ(by_cmake.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        fs::remove_all(d / "bitmap");
        fs::create_directory(d / "bitmap");
        ASSERT_EQ(run_in(d.path(), "pixsrc", {names[i]}).status, 0);
        V written;
        for (const auto& e : fs::directory_iterator(d / "bitmap"))
            written.push_back(e.path().filename().string());
        EXPECT_EQ(written, V{by_cmake[i] + ".c"});
    }
}

// Two calls that would write one file stop the configuration, the message naming both; the
// same table or the same drawing in the same form asked for again is one file, made once; a
// TARGET form takes only a target of its own folder.
TEST(Functions, OneWriterForEachFile)
{
    struct layout {
        std::string name;
        std::string top;    // the calls of the top folder
        std::string sub;    // the calls of the folder sub, with its own target "inner"
        V messages;         // in what configure says; none when it succeeds
    };
    const layout layouts[] = {
        {"two versions", "dosgen_version(a 1 0)\ndosgen_version(b 1 1)\n", "",
         {"two calls would write ${bin}/version.c:", "stampgen 1 0, by dosgen_version(a 1 0) in ${src}/CMakeLists.txt",
          "stampgen 1 1, by dosgen_version(b 1 1) in ${src}/CMakeLists.txt"}},
        {"two targets' versions",
         "dosgen_version(TARGET app 1 0)\ndosgen_version(TARGET other 1 0 DEPENDS main.c)\n", "",
         {"by dosgen_version(TARGET app 1 0) in", "by dosgen_version(TARGET other 1 0 DEPENDS main.c) in"}},
        {"each version in its folder",
         "dosgen_version(TARGET app 1 0)\ndosgen_version(TARGET other OUTPUT_DIRECTORY o 1 0)\n"
         "dosgen_version(TARGET other OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/p 1 0)\n", "", {}},
        {"two drawings of one name",
         "dosgen_bitmaps(TARGET app DRAWINGS A.sbm)\ndosgen_bitmaps(x sub/a.csr)\n", "",
         {"two calls would write ${bin}/bitmap/a.c:", "pixsrc ${src}/A.sbm, by dosgen_bitmaps(TARGET app DRAWINGS A.sbm) in",
          "pixsrc ${src}/sub/a.csr, by dosgen_bitmaps(x sub/a.csr) in"}},
        {"one drawing in two forms", "dosgen_bitmaps(x a.sbm)\ndosgen_bitmaps(y a.sbm WORDS)\n", "",
         {"pixsrc ${src}/a.sbm, by dosgen_bitmaps(x a.sbm)", "pixsrc -i ${src}/a.sbm, by dosgen_bitmaps(y a.sbm WORDS)"}},
        {"the same files again",
         "dosgen_bitmaps(TARGET app DRAWINGS a.sbm WORDS)\ndosgen_bitmaps(TARGET other DRAWINGS a.sbm WORDS)\n"
         "dosgen_bitmaps(x ${CMAKE_CURRENT_SOURCE_DIR}/a.sbm WORDS)\n"
         "dosgen_table(TARGET app keytab barbtab)\ndosgen_table(TARGET other keytab)\ndosgen_table(k keytab)\n",
         "", {}},
        {"one table from two folders", "dosgen_table(k keytab)\n",
         "dosgen_table(TARGET inner OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR} keytab)\n",
         {"keytab, by dosgen_table(k keytab) in ${src}/CMakeLists.txt",
          "keytab, by dosgen_table(TARGET inner OUTPUT_DIRECTORY ${bin} keytab) in ${src}/sub/CMakeLists.txt"}},
        {"a target of another folder", "dosgen_table(TARGET inner slopetab)\n", "",
         {"dosgen_table: inner is defined in ${src}/sub; call dosgen_table there"}},
        {"no such target", "dosgen_bitmaps(TARGET nothing DRAWINGS a.sbm)\n", "",
         {"dosgen_bitmaps: there is no target \"nothing\""}},
    };
    kit::temp_dir d;
    const fs::path src = d / "src", bin = d / "build";
    fs::create_directories(src / "sub");
    kit::write_file(src / "main.c", "int main(void) { return 0; }\n");
    for (const char* drawing : {"a.sbm", "A.sbm", "sub/a.csr"})
        kit::write_file(src / drawing, "*\n");
    for (const layout& l : layouts) {
        SCOPED_TRACE(l.name);
        kit::write_file(src / "CMakeLists.txt",
                        "cmake_minimum_required(VERSION 3.25)\nproject(p LANGUAGES C)\n"
                        "foreach(p pixsrc keytab slopetab barbtab stampgen)\n"
                        "  add_executable(dosgen::${p} IMPORTED)\n"
                        "  set_target_properties(dosgen::${p} PROPERTIES IMPORTED_LOCATION /bin/true)\n"
                        "endforeach()\ninclude(" +
                            (source_dir / "cmake/dosgenFunctions.cmake").string() +
                            ")\nadd_executable(app main.c)\nadd_executable(other main.c)\n"
                            "add_subdirectory(sub)\n" + l.top);
        kit::write_file(src / "sub/CMakeLists.txt",
                        "add_executable(inner ../main.c)\n" + l.sub);
        const kit::outcome o = cmake(d.path(), {"-G", "Ninja", "-S", src.string(), "-B", bin.string(),
                                                "-DCMAKE_MAKE_PROGRAM=" DOSGEN_NINJA});
        if (l.messages.empty()) {
            EXPECT_EQ(o.status, 0) << o.err;
            EXPECT_EQ(o.err, "");
        } else {
            EXPECT_NE(o.status, 0);
            // CMake breaks long lines of a message, never a word.
            std::string said = std::regex_replace(o.err, std::regex(R"(\s+)"), " ");
            for (std::string m : l.messages) {
                m = std::regex_replace(m, std::regex(R"(\$\{src\})"), src.string());
                m = std::regex_replace(m, std::regex(R"(\$\{bin\})"), bin.string());
                EXPECT_NE(said.find(m), std::string::npos) << m << "\n" << o.err;
            }
        }
    }
}

// A project with the functions and the kit's programs: src/CMakeLists.txt with the calls given
// after a target app of main.c, configured into build.
kit::outcome configure_calls(const fs::path& src, const fs::path& build, const std::string& calls)
{
    std::string text = "cmake_minimum_required(VERSION 3.25)\nproject(p LANGUAGES C)\n";
    for (const std::string p : {"pixsrc", "keytab", "slopetab", "barbtab", "stampgen", "pixview"})
        text += "add_executable(dosgen::" + p + " IMPORTED)\nset_target_properties(dosgen::" + p +
                " PROPERTIES IMPORTED_LOCATION [==[" + kit::program(p) + "]==])\n";
    text += "include(" + (source_dir / "cmake/dosgenFunctions.cmake").string() +
            ")\nadd_executable(app main.c)\n" + calls;
    kit::write_file(src / "CMakeLists.txt", text);
    if (!fs::exists(src / "main.c"))
        kit::write_file(src / "main.c", "int main(void) { return 0; }\n");
    return cmake(src.parent_path(), {"-G", "Ninja", "-S", src.string(), "-B", build.string(),
                                     "-DCMAKE_MAKE_PROGRAM=" DOSGEN_NINJA});
}

// What a call cannot mean stops the configuration, the message naming the call: a keyword
// mistyped, a drawing that is no file and no rule makes, a drawing whose bitmap name is no C
// name. A rule written after the call, a file named in capitals and the numbers of a version
// are no mistakes.
TEST(Functions, MistakesStopTheConfigurationNamingTheCall)
{
    struct mistake {
        std::string name;
        std::string calls;
        V messages; // in what configure says; none when it succeeds
    };
    const mistake mistakes[] = {
        {"a keyword mistyped", "dosgen_bitmaps(TARGET app DRAWINGS a.sbm WORD)\n",
         {"dosgen_bitmaps: unknown keyword WORD; dosgen_bitmaps takes WORDS, SHARED, CHECK, TARGET,",
          "in dosgen_bitmaps(TARGET app DRAWINGS a.sbm WORD) in ${src}/CMakeLists.txt"}},
        {"a keyword in lower case", "dosgen_bitmaps(TARGET app DRAWINGS a.sbm shared)\n",
         {"dosgen_bitmaps: no drawing ${src}/shared: it is no file, and no rule of the project "
          "makes it (SHARED, the keyword, is written in capitals)",
          "in dosgen_bitmaps(TARGET app DRAWINGS a.sbm shared) in ${src}/CMakeLists.txt"}},
        {"DEPEND for DEPENDS", "dosgen_version(TARGET app 2 1 DEPEND main.c)\n",
         {"dosgen_version: unknown keyword DEPEND; dosgen_version takes TARGET, OUTPUT_DIRECTORY, "
          "OUTPUT_VARIABLE, DEPENDS",
          "in dosgen_version(TARGET app 2 1 DEPEND main.c) in"}},
        {"a keyword of another function", "dosgen_table(TARGET app keytab OUTPUT_DIR o)\n",
         {"dosgen_table: unknown keyword OUTPUT_DIR; dosgen_table takes TARGET, OUTPUT_DIRECTORY, "
          "OUTPUT_VARIABLE"}},
        {"a drawing that is not there", "dosgen_bitmaps(x a.sbm gone.csr)\n",
         {"dosgen_bitmaps: no drawing ${src}/gone.csr: it is no file, and no rule of the project "
          "makes it", "in dosgen_bitmaps(x a.sbm gone.csr) in"}},
        {"a bitmap name that is no C name", "dosgen_bitmaps(x a.sbm my-arrow.sbm)\n",
         {"dosgen_bitmaps: ${src}/my-arrow.sbm gives the bitmap name \"my-arrow\", which is no C "
          "name", "in dosgen_bitmaps(x a.sbm my-arrow.sbm) in"}},
        {"a bitmap name with a digit first", "dosgen_bitmaps(TARGET app DRAWINGS 9LIVES.SBM)\n",
         {"gives the bitmap name \"9lives\", which is no C name"}},
        {"a drawing made by a rule written after the call",
         "dosgen_bitmaps(TARGET app DRAWINGS ${CMAKE_CURRENT_BINARY_DIR}/made.sbm)\n"
         "add_custom_command(OUTPUT made.sbm COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/a.sbm made.sbm)\n",
         {}},
        {"a file named in capitals", "dosgen_bitmaps(x ARROW)\ndosgen_version(v 2 13 DEPENDS VERSION)\n", {}},
    };
    kit::temp_dir d;
    const fs::path src = d / "src", bin = d / "build";
    fs::create_directories(src);
    for (const char* file : {"a.sbm", "my-arrow.sbm", "9LIVES.SBM", "ARROW", "VERSION"})
        kit::write_file(src / file, "*\n");
    for (const mistake& m : mistakes) {
        SCOPED_TRACE(m.name);
        fs::remove_all(bin);
        const kit::outcome o = configure_calls(src, bin, m.calls);
        if (m.messages.empty()) {
            EXPECT_EQ(o.status, 0) << o.err;
            EXPECT_EQ(o.err, "");
            continue;
        }
        EXPECT_NE(o.status, 0);
        const std::string said = std::regex_replace(o.err, std::regex(R"(\s+)"), " ");
        for (std::string text : m.messages) {
            text = std::regex_replace(text, std::regex(R"(\$\{src\})"), src.string());
            EXPECT_NE(said.find(text), std::string::npos) << text << "\n" << o.err;
        }
    }
}

// With CHECK, pixview --check runs before pixsrc: a finding fails the build of that drawing's
// source, with the finding; without it the same drawing converts as ever.
TEST(Functions, CheckRunsPixviewFirstAndItsFindingFailsTheStep)
{
    kit::temp_dir d;
    const fs::path src = d / "src", bin = d / "build";
    fs::create_directories(src);
    kit::write_file(src / "pen.csr", "....\n*..*\n");
    ASSERT_EQ(configure_calls(src, bin, "dosgen_bitmaps(TARGET app DRAWINGS pen.csr WORDS CHECK)\n").status, 0);
    kit::outcome o = cmake(d.path(), {"--build", bin.string()});
    EXPECT_NE(o.status, 0);
    EXPECT_NE(o.out.find((src / "pen.csr").string() + ":1: a cursor without a hot spot"), std::string::npos) << o.out;
    EXPECT_FALSE(fs::exists(bin / "bitmap/pen.c"));
    ASSERT_EQ(configure_calls(src, bin, "dosgen_bitmaps(TARGET app DRAWINGS pen.csr WORDS)\n").status, 0);
    o = cmake(d.path(), {"--build", bin.string()});
    EXPECT_EQ(o.status, 0) << o.out << o.err;
    EXPECT_TRUE(fs::exists(bin / "bitmap/pen.c"));
}

// A file that the calls wrote and no call writes any more goes with the next configuration, so
// that a build that still includes it fails as a fresh one does; the other files stay.
TEST(Functions, AFileNoCallWritesAnyMoreIsRemoved)
{
    kit::temp_dir d;
    const fs::path src = d / "src", bin = d / "build";
    fs::create_directories(src);
    kit::write_file(src / "a.sbm", "*\n");
    kit::write_file(src / "pen.csr", "0 0.\n*\n");
    kit::write_file(src / "main.c", "#include \"bitmap/a.c\"\n#include \"bitmap/pen.c\"\n#include \"keytab.c\"\n"
                                    "int main(void) { return a_bits[0] + pen_bits[0]; }\n");
    kit::outcome o = configure_calls(src, bin, "dosgen_bitmaps(TARGET app DRAWINGS a.sbm pen.csr WORDS)\n"
                                               "dosgen_table(TARGET app keytab)\n");
    ASSERT_EQ(o.status, 0) << o.err;
    o = ninja(bin);
    ASSERT_EQ(o.status, 0) << o.out << o.err;
    ASSERT_TRUE(fs::exists(bin / "bitmap/pen.c"));
    kit::write_file(bin / "mine.c", "/* the user's own */\n");

    o = configure_calls(src, bin, "dosgen_bitmaps(TARGET app DRAWINGS a.sbm WORDS)\n"
                                  "dosgen_table(TARGET app keytab)\n");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_FALSE(fs::exists(bin / "bitmap/pen.c"));
    for (const char* kept : {"bitmap/a.c", "keytab.c", "mine.c"})
        EXPECT_TRUE(fs::exists(bin / kept)) << kept;
    o = ninja(bin);
    EXPECT_NE(o.status, 0) << o.out;
    EXPECT_NE(o.out.find("bitmap/pen.c"), std::string::npos) << o.out;
}

// ---- The example application's CMake build ---------------------------------------------------

TEST(ExampleCMakeBuild, ShowsWhatTheMakeBuildShows)
{
    kit::temp_dir d;
    install_into(d / "prefix");
    fs::copy(source_dir / "example", d / "src", fs::copy_options::recursive);
    fs::copy(source_dir / "example", d / "make", fs::copy_options::recursive);

    kit::outcome o;
    ASSERT_NO_FATAL_FAILURE(build_with_kit(d / "src", d / "build", d / "prefix", &o));
    EXPECT_EQ(o.out.find("warning"), std::string::npos) << o.out;
    o = run_in(d / "make", "/usr/bin/make",
               {"-s", "KIT=" + (d / "prefix/bin").string(), "CC=" DOSGEN_CC}, {epoch});
    ASSERT_EQ(o.status, 0) << o.out << o.err;

    const kit::outcome by_cmake = run_in(d.path(), (d / "build/show").string(), {});
    const kit::outcome by_make = run_in(d.path(), (d / "make/show").string(), {});
    EXPECT_EQ(by_cmake.status, 0);
    EXPECT_GT(kit::lines(by_cmake.out).size(), 100u);
    EXPECT_EQ(by_cmake.out, by_make.out);
    EXPECT_EQ(kit::lines(ninja(d / "build", {"-n"}).out).back(), "ninja: no work to do.");
}

// ---- The Debian package ----------------------------------------------------------------------

// The Debian package of this build, made once for the tests below, and unpacked (dpkg -x) into
// a scratch root.
struct debian_package {
    kit::temp_dir dir;
    fs::path deb;
    fs::path root;
    std::string said; // what CPack said
};

const debian_package& package()
{
    static debian_package p;
    static bool made = false;
    if (made)
        return p;
    made = true;
    const kit::outcome o = run_in(build_dir, DOSGEN_CPACK,
                                  {"-G", "DEB", "--config", (build_dir / "CPackConfig.cmake").string(),
                                   "-B", (p.dir / "out").string()});
    EXPECT_EQ(o.status, 0) << o.out << o.err;
    p.said = o.out + o.err;
    for (const auto& e : fs::directory_iterator(p.dir / "out"))
        if (e.path().extension() == ".deb")
            p.deb = e.path();
    if (!p.deb.empty()) {
        p.root = p.dir / "root";
        EXPECT_EQ(run_in(p.dir.path(), "/usr/bin/dpkg", {"-x", p.deb.string(), p.root.string()}).status, 0);
    }
    return p;
}

TEST(DebianPackage, InstallsTheKitIntoAScratchRoot)
{
    for (const char* tool : {"/usr/bin/dpkg", "/usr/bin/dpkg-deb"})
        if (!fs::exists(tool))
            GTEST_SKIP() << "looking into the Debian package needs dpkg and dpkg-deb, and " << tool
                         << " is missing (Debian: apt-get install dpkg)";
    kit::temp_dir d;
    const fs::path deb = package().deb, root = package().root;
    ASSERT_FALSE(deb.empty());
    kit::outcome o;

    // The control fields.
    auto field = [&](const std::string& name) {
        return run_in(d.path(), "/usr/bin/dpkg-deb", {"-f", deb.string(), name}).out;
    };
    EXPECT_EQ(field("Package"), "dosgen\n");
    EXPECT_EQ(field("Version"), "1.0\n");
    EXPECT_EQ(field("Section"), "devel\n");
    EXPECT_EQ(field("Multi-Arch"), "foreign\n");
    // Statically linked programs depend on nothing, not even an empty Depends; dynamically
    // linked ones on what dpkg-shlibdeps finds, the C library among it.
    const V control = kit::lines(run_in(d.path(), "/usr/bin/dpkg-deb", {"-f", deb.string()}).out);
    const auto depends = std::find_if(control.begin(), control.end(), [](const std::string& l) {
        return l.rfind("Depends:", 0) == 0;
    });
    if (DOSGEN_STATIC) {
        EXPECT_TRUE(depends == control.end()) << *depends;
    } else {
        ASSERT_TRUE(depends != control.end());
        EXPECT_NE(depends->find("libc6"), std::string::npos) << *depends;
    }
    EXPECT_EQ(kit::lines(field("Description")).front(),
              "build-time generators for a DOS graphics application");

    // The files, and nothing else.
    std::set<std::string> files;
    for (const std::string& line :
         kit::lines(run_in(d.path(), "/usr/bin/dpkg-deb", {"-c", deb.string()}).out))
        if (line.front() != 'd')
            files.insert(line.substr(line.find("./") + 1));
    std::set<std::string> expected = {"/usr/share/doc/dosgen/copyright",
                                      "/usr/share/doc/dosgen/README.md",
                                      "/usr/share/doc/dosgen/docs/pixview.png",
                                      "/usr/share/doc/dosgen/changelog.gz"};
    if (DOSGEN_STATIC)
        expected.insert("/usr/share/lintian/overrides/dosgen");
    // The example as it is in the source tree, without what git alone needs.
    for (const auto& e : fs::recursive_directory_iterator(source_dir / "example"))
        if (e.is_regular_file() && e.path().filename().string().rfind(".git", 0) != 0)
            expected.insert("/usr/share/doc/dosgen/examples/" +
                            fs::relative(e.path(), source_dir / "example").string());
    for (const std::string& p : kit::all_programs) {
        expected.insert("/usr/bin/" + p);
        expected.insert("/usr/share/man/man1/" + p + ".1.gz");
    }
    expected.insert("/usr/share/man/man7/dosgen.7.gz");
    expected.insert("/usr/share/dosgen/dosgen.mk");
    for (const std::string f : {"dosgenConfig.cmake", "dosgenConfigVersion.cmake",
                                "dosgenFunctions.cmake", "dosgenTargets.cmake", "dos-bcc.cmake",
                                "dosgenTargets-" DOSGEN_CONFIG ".cmake"})
        expected.insert("/usr/lib/cmake/dosgen/" + f);
    EXPECT_EQ(files, expected);

    // Unpacked into a scratch root: the programs run from there, the manual pages are gzip -9n
    // of the sources (no name, no time stamp), the copyright is the licence.
    o = run_in(d.path(), (root / "usr/bin/stampgen").string(), {"--version"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(kit::lines(o.out).at(0), "stampgen (dosgen) 1.0");
    const std::string page = kit::read_file(root / "usr/share/man/man1/pixsrc.1.gz");
    ASSERT_GT(page.size(), 10u);
    EXPECT_EQ(page.substr(0, 3), "\x1f\x8b\x08");
    EXPECT_EQ(page[3] & 0x08, 0);                      // no file name
    EXPECT_EQ(page.substr(4, 4), std::string(4, '\0')); // no time stamp
    EXPECT_EQ(run_in(d.path(), "/bin/gzip", {"-dc", (root / "usr/share/man/man1/pixsrc.1.gz").string()}).out,
              kit::read_file(source_dir / "man/pixsrc.1"));
    const std::string copyright = kit::read_file(root / "usr/share/doc/dosgen/copyright");
    EXPECT_NE(copyright.find("Copyright: 2026 The dosgen authors\nLicense: Expat\n"),
              std::string::npos)
        << copyright;
    EXPECT_NE(copyright.find("\n Permission is hereby granted, free of charge,"), std::string::npos);
    // Static programs hold the run-time libraries: the file names their licences and how to
    // rebuild the programs without them.
    EXPECT_EQ(copyright.find("\nLicense: LGPL-2.1+\n") != std::string::npos, DOSGEN_STATIC);
    EXPECT_EQ(copyright.find("cmake -DDOSGEN_STATIC_RUNTIME=OFF") != std::string::npos, DOSGEN_STATIC);

    // The changelog of a native package: changelog.gz, gzip -9n, its entry for this version by
    // the package's maintainer.
    const fs::path changelog = root / "usr/share/doc/dosgen/changelog.gz";
    EXPECT_EQ(kit::read_file(changelog).substr(4, 4), std::string(4, '\0'));
    kit::write_file(d / "changelog", run_in(d.path(), "/bin/gzip", {"-dc", changelog.string()}).out);
    auto entry = [&](const std::string& name) {
        return run_in(d.path(), "/usr/bin/dpkg-parsechangelog",
                      {"-l", (d / "changelog").string(), "-S", name}).out;
    };
    EXPECT_EQ(entry("Version"), "1.0\n");
    EXPECT_EQ(entry("Maintainer"), field("Maintainer"));
    // A placeholder for the maintainer is pointed out where the package is made, and only then.
    EXPECT_EQ(package().said.find("maintainer is a placeholder") != std::string::npos,
              field("Maintainer") == "The dosgen authors <dosgen@localhost>\n")
        << package().said;

    // Every override of lintian's findings (of the static programs) comes with its reason, the
    // comment before it.
    if (DOSGEN_STATIC) {
        const V overrides = kit::lines(kit::read_file(root / "usr/share/lintian/overrides/dosgen"));
        ASSERT_FALSE(overrides.empty());
        for (std::size_t i = 0; i < overrides.size(); ++i)
            if (overrides[i].rfind("#", 0) != 0) {
                EXPECT_EQ(overrides[i].rfind("dosgen: ", 0), 0u) << overrides[i];
                EXPECT_TRUE(i > 0 && overrides[i - 1].rfind("# ", 0) == 0) << overrides[i];
            }
    }

    // The CMake package is found there, and its programs build tests/consumer.
    fs::copy(source_dir / "tests/consumer", d / "src", fs::copy_options::recursive);
    ASSERT_NO_FATAL_FAILURE(build_with_kit(d / "src", d / "build", root / "usr"));
    EXPECT_NE(ninja(d / "build", {"-t", "commands", "consumer"}).out.find(
                  (root / "usr/bin/pixsrc").string()),
              std::string::npos);
    EXPECT_EQ(run_in(d.path(), (d / "build/consumer").string(), {}).out, expected_by_hand());
}

// The example shipped in the documentation builds as it is with the installed kit alone: with
// make, the installed fragment and the programs on PATH, and with CMake and the installed CMake
// package; both show the same.
TEST(DebianPackage, TheShippedExampleBuildsWithTheInstalledKit)
{
    const fs::path root = package().root;
    ASSERT_FALSE(root.empty());
    const fs::path examples = root / "usr/share/doc/dosgen/examples";
    kit::temp_dir d;
    fs::copy(examples, d / "make", fs::copy_options::recursive);
    fs::copy(examples, d / "cmake", fs::copy_options::recursive);

    const V env = {epoch, "PATH=" + (root / "usr/bin").string() + ":/usr/bin:/bin"};
    kit::outcome o = run_in(d / "make", "/usr/bin/make",
                            {"DOSGEN_MK=" + (root / "usr/share/dosgen/dosgen.mk").string(), "CC=" DOSGEN_CC},
                            env);
    ASSERT_EQ(o.status, 0) << o.out << o.err;
    EXPECT_NE(o.out.find("\npixsrc -i 'bitmap/hand.csr'\n"), std::string::npos) << o.out;
    EXPECT_EQ(run_in(d / "make", "/usr/bin/make",
                     {"-q", "DOSGEN_MK=" + (root / "usr/share/dosgen/dosgen.mk").string(), "CC=" DOSGEN_CC},
                     env).status,
              0);

    ASSERT_NO_FATAL_FAILURE(build_with_kit(d / "cmake", d / "show-build", root / "usr"));

    const kit::outcome by_make = run_in(d.path(), (d / "make/show").string(), {});
    const kit::outcome by_cmake = run_in(d.path(), (d / "show-build/show").string(), {});
    EXPECT_EQ(by_make.status, 0);
    EXPECT_GT(kit::lines(by_make.out).size(), 100u);
    EXPECT_EQ(by_make.out, by_cmake.out);
}

// The maintainer of the package is the packager's, from DOSGEN_PACKAGE_CONTACT given to the
// configuration, or else from its environment, or else from DEBFULLNAME and DEBEMAIL as Debian's
// tools take them; without any, a placeholder. Configure says nothing of it (the package step
// points out a placeholder); a setting not of the form "Name <address>" stops it.
TEST(DebianPackage, MaintainerFromTheSetting)
{
    struct setting {
        std::string name;
        V define;        // -D or -U for the configuration
        V env;           // DOSGEN_PACKAGE_CONTACT, DEBFULLNAME, DEBEMAIL of its environment
        std::string maintainer; // "" when configure fails
        std::string says;       // in what configure says when it fails
    };
    const setting settings[] = {
        {"none", {"-UDOSGEN_PACKAGE_CONTACT"}, {}, "The dosgen authors <dosgen@localhost>", ""},
        {"environment", {"-UDOSGEN_PACKAGE_CONTACT"},
         {"DOSGEN_PACKAGE_CONTACT=Ann Example <ann@example.org>", "DEBEMAIL=cy@example.org",
          "DEBFULLNAME=Cy Debian"},
         "Ann Example <ann@example.org>", ""},
        {"kept from the first", {}, {}, "Ann Example <ann@example.org>", ""},
        {"given", {"-DDOSGEN_PACKAGE_CONTACT=Bo Packer <bo@pack.example.net>"},
         {"DOSGEN_PACKAGE_CONTACT=Ann Example <ann@example.org>"}, "Bo Packer <bo@pack.example.net>", ""},
        {"no address", {"-DDOSGEN_PACKAGE_CONTACT=Bo Packer"}, {}, "",
         "DOSGEN_PACKAGE_CONTACT is \"Bo Packer\", not the form \"Name <address>\""},
        {"DEBFULLNAME and DEBEMAIL", {"-UDOSGEN_PACKAGE_CONTACT"},
         {"DEBFULLNAME=Cy Debian", "DEBEMAIL=cy@example.org"}, "Cy Debian <cy@example.org>", ""},
        {"DEBEMAIL with the name", {"-UDOSGEN_PACKAGE_CONTACT"}, {"DEBEMAIL=Di Deb <di@deb.example.net>"},
         "Di Deb <di@deb.example.net>", ""},
        {"DEBFULLNAME over DEBEMAIL's name", {"-UDOSGEN_PACKAGE_CONTACT"},
         {"DEBFULLNAME=Cy Debian", "DEBEMAIL=Di Deb <di@deb.example.net>"}, "Cy Debian <di@deb.example.net>", ""},
        {"DEBEMAIL without a name", {"-UDOSGEN_PACKAGE_CONTACT"}, {"DEBEMAIL=ed@example.org"},
         "The dosgen authors <dosgen@localhost>", ""},
        {"DEBEMAIL no address", {"-UDOSGEN_PACKAGE_CONTACT"}, {"DEBFULLNAME=Cy Debian", "DEBEMAIL=cy"}, "",
         "DEBFULLNAME and DEBEMAIL give \"Cy Debian <cy>\", not the form \"Name <address>\""},
    };
    kit::temp_dir d;
    for (const setting& s : settings) {
        SCOPED_TRACE(s.name);
        V args = {"-G", "Ninja", "-S", source_dir.string(), "-B", (d / "build").string(),
                  "-DCMAKE_MAKE_PROGRAM=" DOSGEN_NINJA, "-DBUILD_TESTING=OFF"};
        args.insert(args.end(), s.define.begin(), s.define.end());
        V env = {"DOSGEN_PACKAGE_CONTACT", "DEBFULLNAME", "DEBEMAIL"}; // unset unless given
        env.insert(env.end(), s.env.begin(), s.env.end());
        const kit::outcome o = run_in(d.path(), DOSGEN_CMAKE, args, env);
        const std::string said = std::regex_replace(o.out + o.err, std::regex(R"(\s+)"), " ");
        if (s.maintainer.empty()) {
            EXPECT_NE(o.status, 0);
            EXPECT_NE(said.find(s.says), std::string::npos) << o.out << o.err;
            continue;
        }
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(said.find("aintainer"), std::string::npos) << o.out;
        EXPECT_NE(kit::read_file(d / "build/CPackConfig.cmake")
                      .find("set(CPACK_PACKAGE_CONTACT \"" + s.maintainer + "\")"),
                  std::string::npos);
        EXPECT_NE(kit::read_file(d / "build/changelog").find("\n -- " + s.maintainer + "  "),
                  std::string::npos);
    }
}

// dosgen(7) is found by the manual's index, as a user looks for the kit: apropos dosgen and
// man dosgen, with the manual of the scratch root indexed by mandb.
TEST(DebianPackage, TheOverviewIsFoundByManAndApropos)
{
    const fs::path root = package().root;
    ASSERT_FALSE(root.empty());
    for (const char* tool : {"/usr/bin/mandb", "/usr/bin/apropos", "/usr/bin/man"})
        if (!fs::exists(tool))
            GTEST_SKIP() << "needs man-db (" << tool << ")";
    kit::temp_dir home;
    const fs::path manual = root / "usr/share/man";
    const V env = {"HOME=" + home.path().string(), "MANPATH=" + manual.string(), "LC_ALL=C.UTF-8",
                   "MANWIDTH=80"};
    kit::outcome o = run_in(home.path(), "/usr/bin/mandb", {"-q", manual.string()}, env);
    ASSERT_EQ(o.status, 0) << o.err;

    o = run_in(home.path(), "/usr/bin/apropos", {"dosgen"}, env);
    EXPECT_EQ(o.status, 0);
    const V found = kit::lines(o.out);
    ASSERT_EQ(found.size(), 1u) << o.out;
    EXPECT_TRUE(std::regex_search(found[0], std::regex(R"(^dosgen \(7\) +- the build-time generators)")))
        << found[0];
    o = run_in(home.path(), "/usr/bin/man", {"-w", "dosgen"}, env);
    EXPECT_EQ(o.out, (manual / "man7/dosgen.7.gz").string() + "\n");
    o = run_in(home.path(), "/usr/bin/man", {"dosgen"}, env);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(kit::lines(o.out).at(0).substr(0, 9), "DOSGEN(7)");
}

} // namespace
