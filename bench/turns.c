/* Runs several commands in turn, one run of each and then the next, RUNS times over, each in a
 * folder of its own, and reports for each the median wall time of its runs: one line each, in
 * the order given. Taking turns run by run, the commands meet the same state of the machine
 * (its clock speed, the file system's background work) within a millisecond of each other, so a
 * ratio of their medians is not moved by its drift; in folders of their own, no command's file
 * is the one another replaces.
 *
 *   turns [-n RUNS] DIR PROGRAM [ARG...] [-- DIR PROGRAM [ARG...]]...
 *
 * Standard input is /dev/null and standard output DIR/stdout, created or emptied for every run.
 * Prints `median=<seconds>` for each command, and ends with status 1 when a run does not end
 * with status 0. Five rounds of each command come first and are not counted. */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "timing.h"

extern char** environ;

enum { warm_up = 5 };

struct command {
    char** argv; /* the program and its arguments, ending with NULL */
    char* dir;
    double* took;
};

/* One run of c, in the current folder: its wall time, or a negative value when it fails. */
static double run(const struct command* c, const char* out)
{
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const double start = now();
    pid_t pid;
    int status;
    if (posix_spawn(&pid, c->argv[0], &files, NULL, c->argv, environ) != 0 || waitpid(pid, &status, 0) != pid) {
        posix_spawn_file_actions_destroy(&files);
        return -1;
    }
    const double took = now() - start;
    posix_spawn_file_actions_destroy(&files);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? took : -1;
}

int main(int argc, char** argv)
{
    long runs = 200;
    int opt;
    while ((opt = getopt(argc, argv, "+n:")) != -1) {
        if (opt != 'n')
            return 2;
        runs = strtol(optarg, NULL, 10);
    }
    struct command* commands = calloc((size_t)argc, sizeof *commands);
    int n = 0;
    for (int i = optind; i < argc;) {
        if (i + 1 >= argc || strcmp(argv[i], "--") == 0 || strcmp(argv[i + 1], "--") == 0) {
            fprintf(stderr, "usage: turns [-n RUNS] DIR PROGRAM [ARG...] [-- DIR PROGRAM [ARG...]]...\n");
            return 2;
        }
        commands[n].dir = argv[i];
        commands[n].argv = argv + i + 1;
        int end = i + 1;
        while (end < argc && strcmp(argv[end], "--") != 0)
            ++end;
        argv[end < argc ? end : argc] = NULL; /* argv[argc] is NULL already */
        commands[n].took = malloc((size_t)runs * sizeof(double));
        if (!commands[n].took)
            return 1;
        ++n;
        i = end + 1;
    }
    if (n == 0 || runs < 1) {
        fprintf(stderr, "usage: turns [-n RUNS] DIR PROGRAM [ARG...] [-- DIR PROGRAM [ARG...]]...\n");
        return 2;
    }

    /* Each run is started from its command's folder, which the program inherits: the paths
     * of the programs and of the folders must not be relative to another. */
    for (long r = -warm_up; r < runs; ++r)
        for (int c = 0; c < n; ++c) {
            if (chdir(commands[c].dir) != 0) {
                perror(commands[c].dir);
                return 1;
            }
            const double t = run(&commands[c], "stdout");
            if (t < 0) {
                fprintf(stderr, "%s: run %ld failed\n", commands[c].argv[0], r + warm_up + 1);
                return 1;
            }
            if (r >= 0)
                commands[c].took[r] = t;
        }
    for (int c = 0; c < n; ++c) {
        qsort(commands[c].took, (size_t)runs, sizeof(double), by_value);
        printf("median=%.6f\n", commands[c].took[runs / 2]);
    }
    return 0;
}
