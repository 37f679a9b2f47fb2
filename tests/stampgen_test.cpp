// stampgen: version.c from the version numbers and the date and time of the run.
#include "harness.h"
#include "host_cc.h"

#include <ctime>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// 5 March 1991, 14:07:45 UTC.
const std::string march_1991 = "668182065";

TEST(Stampgen, WritesTheVersionLineForFixedMoments)
{
    struct {
        std::string epoch, date;
    } moments[] = {
        {march_1991, "5 Mar 91, 14:07"},
        {"694170300", "31 Dec 91, 9:05"},   // 31 December 1991, 9:05 UTC
        {"946771199", "1 Jan 100, 23:59"},  // 1 January 2000, 23:59:59 UTC
        {"1132185600", "17 Nov 105, 0:00"}, // 17 November 2005, midnight UTC
        {"0", "1 Jan 70, 0:00"},
        {"951782400", "29 Feb 100, 0:00"},      // 2000 is a leap year
        {"4107542400", "1 Mar 200, 0:00"},      // 2100 is not
        {"13574649599", "29 Feb 500, 23:59"},   // 2400 is again
        {"32535215999", "31 Dec 1100, 23:59"},  // beyond some C libraries' last moment
        {"32535216000", "1 Jan 1101, 0:00"},
        {"253402300799", "31 Dec 8099, 23:59"},
        {"67768036191676799", "31 Dec 2147483647, 23:59"}, // the last year an int counts
    };
    for (const auto& m : moments) {
        kit::temp_dir d;
        // With SOURCE_DATE_EPOCH the date is the UTC one, whatever the local time zone.
        kit::outcome o =
            kit::run(kit::in(d.path(), "stampgen", {"2", "13"}, {"SOURCE_DATE_EPOCH=" + m.epoch, "TZ=XYZ-5"}));
        EXPECT_EQ(o.status, 0) << m.epoch;
        EXPECT_EQ(o.out + o.err, "") << m.epoch;
        EXPECT_EQ(kit::read_file(d / "version.c"), "char version[] = \"2.13 (" + m.date + ")\";")
            << m.epoch;
    }
}

TEST(Stampgen, VersionNumbersFromTheArguments)
{
    struct {
        std::vector<std::string> args;
        std::string version;
    } cases[] = {
        {{}, "0.0"},
        {{"3"}, "3.0"},
        {{"1", "x"}, "1.0"},
        {{"4rc", "-1", "9"}, "4.-1"},  // the rest of an argument and a third argument ignored
        {{" +7", "08"}, "7.8"},
        {{"", "v2"}, "0.0"},
        {{"40000", "-32769"}, "-25536.32767"},  // kept in 16 bits, as on the target
    };
    for (const auto& c : cases) {
        kit::temp_dir d;
        EXPECT_EQ(kit::run(kit::in(d.path(), "stampgen", c.args, {"SOURCE_DATE_EPOCH=" + march_1991})).status, 0);
        EXPECT_EQ(kit::read_file(d / "version.c"),
                  "char version[] = \"" + c.version + " (5 Mar 91, 14:07)\";")
            << c.version;
    }
}

TEST(Stampgen, ReplacesAnExistingVersionFile)
{
    kit::temp_dir d;
    kit::write_file(d / "version.c", std::string(300, 'v') + "\n");
    EXPECT_EQ(kit::run(kit::in(d.path(), "stampgen", {}, {"SOURCE_DATE_EPOCH=" + march_1991})).status, 0);
    EXPECT_EQ(kit::read_file(d / "version.c"), "char version[] = \"0.0 (5 Mar 91, 14:07)\";");
}

// The date text of time t shifted by the given hours from UTC.
std::string date_at(std::time_t t, int hours)
{
    t += hours * 3600;
    const std::tm* tm = std::gmtime(&t);
    static const char* const month[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d %s %02d, %d:%02d", tm->tm_mday, month[tm->tm_mon],
                  tm->tm_year, tm->tm_hour, tm->tm_min);
    return buf;
}

TEST(Stampgen, WithoutSourceDateEpochTheLocalTimeOfTheRunInTheZoneOfTZ)
{
    // Zones 14 and 12 hours from UTC, without summer time: the two dates differ by a day.
    struct {
        std::string tz;
        int hours;
    } zones[] = {{"UTC0", 0}, {"ABC-14", 14}, {"XYZ+12", -12}};
    for (const auto& z : zones) {
        kit::temp_dir d;
        std::time_t before = std::time(nullptr);
        kit::outcome o =
            kit::run(kit::in(d.path(), "stampgen", {"1", "2"}, {"SOURCE_DATE_EPOCH", "TZ=" + z.tz}));
        std::time_t after = std::time(nullptr);
        EXPECT_EQ(o.status, 0);
        std::string got = kit::read_file(d / "version.c");
        // A minute may turn during the run.
        EXPECT_TRUE(got == "char version[] = \"1.2 (" + date_at(before, z.hours) + ")\";" ||
                    got == "char version[] = \"1.2 (" + date_at(after, z.hours) + ")\";")
            << z.tz << ": " << got;
    }
}

#ifndef _WIN32 // the host C compiler is a POSIX one
TEST(Stampgen, CompilesToAVersionStringOfItsForm)
{
    kit::temp_dir d;
    ASSERT_EQ(kit::run(kit::in(d.path(), "stampgen", {"12", "-3"}, {"SOURCE_DATE_EPOCH=694170300"})).status, 0);
    kit::outcome c = compile_and_run(d.path(), "check_version.c");
    EXPECT_EQ(c.status, 0) << c.out;
    EXPECT_EQ(c.out, "12 -3 31 12 91 9 5\n");
}
#endif

TEST(Stampgen, InvalidSourceDateEpochEndsTheRunBeforeAnyFile)
{
    for (std::string value : {"", "-1", "+5", " 5", "12x", "1.5", "0x10", "abc",
                              "99999999999999999999999", "9223372036854775807",
                              "67768036191676800"}) { // the first moment of the year after the last
        kit::temp_dir d;
        kit::outcome o = kit::run(kit::in(d.path(), "stampgen", {"1", "2"}, {"SOURCE_DATE_EPOCH=" + value}));
        EXPECT_EQ(o.status, 1) << value;
        EXPECT_EQ(kit::lines(o.err).size(), 1u) << value;
        EXPECT_NE(o.err.find("SOURCE_DATE_EPOCH"), std::string::npos) << value;
        EXPECT_EQ(o.err.back(), '\n') << value;
        EXPECT_FALSE(fs::exists(d / "version.c")) << value;
    }
    // An existing version.c stays as it was.
    kit::temp_dir d;
    kit::write_file(d / "version.c", "old");
    EXPECT_EQ(kit::run(kit::in(d.path(), "stampgen", {}, {"SOURCE_DATE_EPOCH=later"})).status, 1);
    EXPECT_EQ(kit::read_file(d / "version.c"), "old");
}

} // namespace
