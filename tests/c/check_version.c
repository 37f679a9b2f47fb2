/* Checks the version string: compiled together with the version.c that stampgen writes.
   Prints major, minor, day, month 1 to 12, years since 1900, hour and minute; exits with 1
   when the string does not have the form "1.2 (5 Mar 91, 14:07)". */
#include <stdio.h>
#include <string.h>

#include "version.c"

int main(void)
{
    static const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    int major, minor, day, year, hour, minute, month, end = -1;
    char name[4], again[sizeof version + 16];
    const char *m;

    if (sscanf(version, "%d.%d (%d %3[A-Za-z] %d, %d:%d)%n", &major, &minor, &day, name, &year,
               &hour, &minute, &end) != 7 || end < 0 || version[end] != '\0') {
        printf("not the form of a version: %s\n", version);
        return 1;
    }
    m = strstr(months, name);
    if (strlen(name) != 3 || !m || (m - months) % 3 != 0) {
        printf("no month: %s\n", name);
        return 1;
    }
    month = (int)(m - months) / 3 + 1;
    if (day < 1 || day > 31 || year < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59) {
        printf("no date and time: %s\n", version);
        return 1;
    }
    /* No leading zeros but in the year and the minute, which have at least two digits. */
    snprintf(again, sizeof again, "%d.%d (%d %s %02d, %d:%02d)", major, minor, day, name, year,
             hour, minute);
    if (strcmp(again, version) != 0) {
        printf("%s is written as %s\n", again, version);
        return 1;
    }
    printf("%d %d %d %d %d %d %d\n", major, minor, day, month, year, hour, minute);
    return 0;
}
