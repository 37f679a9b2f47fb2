/* Runs a command a number of times, one run after the other, and reports the wall time of the
 * fastest run and of the median run, the total wall time of all runs, and the largest peak
 * memory of a run.
 *
 *   spawn [-n RUNS] [-o FILE] [-i FILE] [-t SECONDS] PROGRAM [ARG...]
 *
 * -o sends each run's standard output to FILE (created or emptied for every run); otherwise it
 * goes to /dev/null. -i gives each run FILE as its standard input ("-": the one spawn has);
 * otherwise it is /dev/null. -t ends a run that is still going after SECONDS (SIGKILL); such a
 * run counts as done. Prints one line:
 *   best=<seconds> median=<seconds> total=<seconds> maxrss_kb=<kilobytes>
 * and ends with status 1 when a run that was not ended by -t does not end with status 0.
 *
 * The runs are started from this small program rather than from the caller: a process's peak
 * memory counts what the process that started it had at that moment, so a large caller (a
 * script holding a big drawing) would show in every figure. */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "timing.h"

extern char** environ;

int main(int argc, char** argv)
{
    long runs = 1;
    const char* out = "/dev/null";
    const char* in = "/dev/null";
    double limit = 0;
    int opt;
    while ((opt = getopt(argc, argv, "+n:o:i:t:")) != -1) {
        if (opt == 'n')
            runs = strtol(optarg, NULL, 10);
        else if (opt == 'o')
            out = optarg;
        else if (opt == 'i')
            in = optarg;
        else if (opt == 't')
            limit = strtod(optarg, NULL);
        else
            return 2;
    }
    if (optind >= argc || runs < 1) {
        fprintf(stderr, "usage: spawn [-n RUNS] [-o FILE] [-i FILE] [-t SECONDS] PROGRAM [ARG...]\n");
        return 2;
    }

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (strcmp(in, "-") != 0)
        posix_spawn_file_actions_addopen(&files, 0, in, O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);

    double* took = malloc((size_t)runs * sizeof *took);
    double total = 0;
    if (!took)
        return 1;
    long maxrss = 0;
    for (long i = 0; i < runs; ++i) {
        const double start = now();
        pid_t pid;
        if (posix_spawn(&pid, argv[optind], &files, NULL, argv + optind, environ) != 0) {
            perror(argv[optind]);
            return 1;
        }
        int status;
        struct rusage usage;
        int ended = 0; /* by the time limit */
        if (limit > 0) {
            const struct timespec step = {0, 10 * 1000 * 1000};
            for (;;) {
                siginfo_t info;
                info.si_pid = 0; /* looked at without reaping it: wait4 below takes its usage */
                if (waitid(P_PID, (id_t)pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0)
                    break;
                if (now() - start >= limit) {
                    kill(pid, SIGKILL);
                    ended = 1;
                    break;
                }
                nanosleep(&step, NULL);
            }
        }
        if (wait4(pid, &status, 0, &usage) != pid) {
            perror("wait4");
            return 1;
        }
        took[i] = now() - start;
        if (!ended && (!WIFEXITED(status) || WEXITSTATUS(status) != 0)) {
            fprintf(stderr, "%s: run %ld ended with status %d\n", argv[optind], i + 1, status);
            return 1;
        }
        total += took[i];
        if (usage.ru_maxrss > maxrss)
            maxrss = usage.ru_maxrss;
    }
    qsort(took, (size_t)runs, sizeof *took, by_value);
    printf("best=%.6f median=%.6f total=%.6f maxrss_kb=%ld\n", took[0], took[runs / 2], total, maxrss);
    free(took);
    return 0;
}
