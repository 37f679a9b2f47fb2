// stampgen: writes version.c, the one line
//     char version[] = "<major>.<minor> (<day> <month> <year>, <hour>:<minute>)";
// from the version numbers on the command line and the local date and time of the run.
//
// Reproducible builds: when SOURCE_DATE_EPOCH is set, its value (a non-negative decimal
// number of seconds since 1970) stands for the time of the run and the date is given in UTC,
// so that the same sources give the same version.c on every machine.
#include "decimal.h"
#include "output.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

namespace {

const char mstr[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

char buf[32];  // the date text; even a ten-digit year leaves room to spare

// The moment SOURCE_DATE_EPOCH gives, read once by main; none when it is unset.
std::optional<std::time_t> fixed_moment;

// Reads SOURCE_DATE_EPOCH: a string of decimal digits alone, whose value the time type holds
// and the calendar conversion accepts. False when it is set to anything else.
bool read_source_date_epoch()
{
    const char* s = std::getenv("SOURCE_DATE_EPOCH");
    if (!s)
        return true;
    const char* const end = s + std::strlen(s);
    if (s == end || *s < '0' || *s > '9')
        return false;  // from_chars would take a sign
    std::time_t t;
    const auto [stop, error] = std::from_chars(s, end, t);
    if (error != std::errc() || stop != end || !std::gmtime(&t))
        return false;
    fixed_moment = t;
    return true;
}

} // namespace

// The date and time of the run as "5 Mar 91, 14:07", in buf; each call overwrites it.
char* dtg()
{
    std::time_t t;
    const std::tm* tm;
    if (fixed_moment) {
        t = *fixed_moment;
        tm = std::gmtime(&t);
    } else {
        t = std::time(nullptr);
        tm = std::localtime(&t);  // the time zone rules of the host, TZ included
    }
    std::snprintf(buf, sizeof buf, "%d %s %02d, %d:%02d", tm->tm_mday, mstr[tm->tm_mon],
                  tm->tm_year, tm->tm_hour, tm->tm_min);
    return buf;
}

int main(int argc, char** argv)
{
    // The numbers are read as "%d" reads them into the target's 16-bit int: a number beyond
    // that range keeps its low 16 bits. Text that is no number leaves 0.
    std::int16_t major = 0, minor = 0;
    if (argc > 1)
        dos::read_decimal(argv[1], major);
    if (argc > 2)
        dos::read_decimal(argv[2], minor);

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
}
