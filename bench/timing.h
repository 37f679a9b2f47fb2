/* What bench/spawn.c and bench/turns.c both time runs with: the monotonic clock in seconds, and
 * the order of times for qsort. */
#ifndef BENCH_TIMING_H
#define BENCH_TIMING_H

#include <time.h>

static int by_value(const void* a, const void* b)
{
    const double x = *(const double*)a, y = *(const double*)b;
    return x < y ? -1 : x > y;
}

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

#endif
