/* The yardstick of bench/run's start-up figures: the least a generator does to replace its
 * output file whole, in C with stdio. It looks at the target, writes a line into a new file
 * beside it and renames that over the target, as the kit's programs do for theirs; bench/run
 * links it statically where the C library allows, as the programs are.
 *
 *   yardstick    (replaces version.c in the current folder) */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

int main(void)
{
    static const char target[] = "version.c", temporary[] = ".version.c.new";
    struct stat st;
    if (lstat(target, &st) != 0 && errno != ENOENT)
        return 1;
    const int fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return 1;
    FILE* f = fdopen(fd, "w");
    if (!f || fprintf(f, "char v[] = \"%d.%d\";\n", 2, 13) < 0 || fclose(f) != 0) {
        unlink(temporary);
        return 1;
    }
    return rename(temporary, target) != 0;
}
