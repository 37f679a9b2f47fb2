// stampgen: writes version.c, the one line
//     char version[] = "<major>.<minor> (<day> <month> <year>, <hour>:<minute>)";
// from the version numbers on the command line and the local date and time of the run.
//
// Reproducible builds: when SOURCE_DATE_EPOCH is set, its value (a non-negative decimal
// number of seconds since 1970) stands for the time of the run and the date is given in UTC,
// so that the same sources give the same version.c on every machine.
#include "decimal.h"
#include "output.h"
#include "program.h"
#include "usage.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

const char mstr[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

char buf[32];  // the date text; even a ten-digit year leaves room to spare

// The moment SOURCE_DATE_EPOCH gives, read once by main; none when it is unset.
std::optional<std::int64_t> fixed_moment;

// The UTC calendar date and time of a moment, in seconds since 1970, as the C library's
// broken-down time counts them: tm_year years since 1900, tm_mon from 0, tm_mday from 1. The
// kit's own conversion, so that every host gives the same date for every moment (some C
// libraries stop at the year 3000).
struct utc_time {
    std::int64_t tm_year;
    int tm_mon, tm_mday, tm_hour, tm_min;
};

// The civil date of a day counted from 1 January 1970, in the proleptic Gregorian calendar:
// whole 400-year eras of 146097 days, each begun on 1 March so that the leap day ends a year.
utc_time civil_from_seconds(std::int64_t t)
{
    const std::int64_t days = t / 86400, secs = t % 86400; // t is never negative here
    const std::int64_t z = days + 719468;                  // days since 1 March of the year 0
    const std::int64_t era = z / 146097;
    const std::int64_t doe = z - era * 146097;                                   // [0, 146096]
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365; // [0, 399]
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);             // [0, 365]
    const std::int64_t mp = (5 * doy + 2) / 153;                                  // [0, 11], March first
    utc_time u;
    u.tm_mday = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    u.tm_mon = static_cast<int>(mp < 10 ? mp + 2 : mp - 10);
    u.tm_year = yoe + era * 400 + (u.tm_mon < 2) - 1900;
    u.tm_hour = static_cast<int>(secs / 3600);
    u.tm_min = static_cast<int>(secs / 60 % 60);
    return u;
}

// Reads SOURCE_DATE_EPOCH: a string of decimal digits alone, of a moment whose year since
// 1900 an int holds (up to the year 2147485547, as far as the C library's broken-down time
// reaches). False when it is set to anything else.
bool read_source_date_epoch()
{
    const char* s = std::getenv("SOURCE_DATE_EPOCH");
    if (!s)
        return true;
    const char* const end = s + std::strlen(s);
    if (s == end || *s < '0' || *s > '9')
        return false;  // from_chars would take a sign
    std::int64_t t;
    const auto [stop, error] = std::from_chars(s, end, t);
    if (error != std::errc() || stop != end || civil_from_seconds(t).tm_year > INT_MAX)
        return false;
    fixed_moment = t;
    return true;
}

} // namespace

// The date and time of the run as "5 Mar 91, 14:07", in buf; each call overwrites it.
char* dtg()
{
    utc_time u;
    if (fixed_moment) {
        u = civil_from_seconds(*fixed_moment);
    } else {
        const std::time_t t = std::time(nullptr);
        const std::tm* tm = std::localtime(&t);  // the time zone rules of the host, TZ included
        u = {tm->tm_year, tm->tm_mon, tm->tm_mday, tm->tm_hour, tm->tm_min};
    }
    std::snprintf(buf, sizeof buf, "%d %s %02lld, %d:%02d", u.tm_mday, mstr[u.tm_mon],
                  static_cast<long long>(u.tm_year), u.tm_hour, u.tm_min);
    return buf;
}

// What --help says: the synopsis; the program has no options of its own.
const dos::usage usage = {"stampgen", "[major [minor]]", ""};

int main(int argc, char** argv)
try {
    const std::vector<std::string> args = dos::program_start(argc, argv);
    if (const auto status = dos::answer_help_or_version(args, usage))
        return *status;

    // The numbers are read as "%d" reads them into the target's 16-bit int: a number beyond
    // that range keeps its low 16 bits. Text that is no number leaves 0.
    std::int16_t major = 0, minor = 0;
    if (args.size() > 1)
        dos::read_decimal(args[1].c_str(), major);
    if (args.size() > 2)
        dos::read_decimal(args[2].c_str(), minor);

    if (!read_source_date_epoch()) {
        std::fputs("SOURCE_DATE_EPOCH must be a non-negative decimal number of seconds\n",
                   stderr);
        return 1;
    }

    // version.c is replaced only when it is complete.
    dos::output_file output;
    if (!output.open("version.c"))
        return 1;
    std::fprintf(output.stream(), "char version[] = \"%d.%d (%s)\";", major, minor, dtg());
    if (!output.commit())
        return 1;
    return 0;
} catch (const std::bad_alloc&) {
    // Memory the run cannot have, wherever it was wanted: its output, dropped unfinished on
    // the way out, is as it was.
    std::fprintf(stderr, "stampgen: %s\n", std::strerror(ENOMEM));
    return 1;
}
