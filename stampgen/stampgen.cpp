// stampgen: writes version.c, the one line
//     char version[] = "<major>.<minor> (<day> <month> <year>, <hour>:<minute>)";
// from the version numbers on the command line and the local date and time of the run.
//
// Reproducible builds: when SOURCE_DATE_EPOCH is set, its value (a non-negative decimal
// number of seconds since 1970) stands for the time of the run and the date is given in UTC,
// so that the same sources give the same version.c on every machine.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

const char mstr[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

char buf[32];  // the date text; even a ten-digit year leaves room to spare

enum class epoch { unset, valid, invalid };

// Reads SOURCE_DATE_EPOCH into t. Only digits are taken, and only a value that the time
// type holds and the calendar conversion accepts.
epoch source_date_epoch(std::time_t& t)
{
    const char* s = std::getenv("SOURCE_DATE_EPOCH");
    if (!s)
        return epoch::unset;
    if (*s == '\0')
        return epoch::invalid;
    for (const char* p = s; *p; ++p)
        if (*p < '0' || *p > '9')
            return epoch::invalid;
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(s, &end, 10);
    t = std::time_t(v);
    if (errno != 0 || t < 0 || static_cast<unsigned long long>(t) != v)
        return epoch::invalid;
    if (!std::gmtime(&t))
        return epoch::invalid;
    return epoch::valid;
}

} // namespace

// The date and time of the run as "5 Mar 91, 14:07", in buf; each call overwrites it.
char* dtg()
{
    std::time_t t;
    const std::tm* tm;
    if (source_date_epoch(t) == epoch::valid) {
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
    // The numbers are the target's 16-bit int: a value read beyond that range keeps its
    // low 16 bits, as the conversion stores it there. Text that is no number leaves 0.
    std::int16_t major = 0, minor = 0;
    int value;
    if (argc > 1 && std::sscanf(argv[1], "%d", &value) == 1)
        major = std::int16_t(value);
    if (argc > 2 && std::sscanf(argv[2], "%d", &value) == 1)
        minor = std::int16_t(value);

    std::time_t fixed;
    if (source_date_epoch(fixed) == epoch::invalid) {
        std::fputs("SOURCE_DATE_EPOCH must be a non-negative decimal number of seconds\n",
                   stderr);
        return 1;
    }

    std::FILE* f = std::fopen("version.c", "w");
    if (!f)
        return 1;
    std::fprintf(f, "char version[] = \"%d.%d (%s)\";", major, minor, dtg());
    if (std::ferror(f))
        return 1;  // the end of the program closes the file
    // The text may still sit in the buffer: a close that cannot write it is a failure too.
    if (std::fclose(f) != 0)
        return 1;
    return 0;
}
