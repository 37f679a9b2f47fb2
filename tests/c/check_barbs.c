/* Checks the arrowhead table: compiled together with the ahdtbl.c that barbtab writes.
   Prints the number of rows; exits with 1 on any fault. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "ahdtbl.c"

#define N_DIRECTIONS 88

struct direction {
    int dx, dy;
    double angle; /* 0 to 2 pi */
};

static int by_angle(const void *a, const void *b)
{
    double d = ((const struct direction *)a)->angle - ((const struct direction *)b)->angle;
    return (d > 0) - (d < 0);
}

static int failures;

/* The offset must be the whole number nearest to the exact value. */
static void check(int k, const char *field, int got, double exact)
{
    if (!(fabs(got - exact) < 0.5)) {
        printf("ahofs[%d].%s = %d, the barb lies at %.3f\n", k, field, got, exact);
        ++failures;
    }
}

int main(void)
{
    struct direction d[4 * 23];
    int n = 0, x, y, k;
    const double ax = -6, ay = 2; /* the barb point; its mirror image is (ax, -ay) */

    /* The integer points of the square with corners (+-11, +-11), ordered by angle. */
    for (x = -11; x <= 11; ++x)
        for (y = -11; y <= 11; ++y)
            if (abs(x) == 11 || abs(y) == 11) {
                double a = atan2(y, x);
                d[n].dx = x;
                d[n].dy = y;
                d[n].angle = a < 0 ? a + 2 * acos(-1.0) : a;
                ++n;
            }
    qsort(d, n, sizeof d[0], by_angle);

    if (n != N_DIRECTIONS || (int)(sizeof ahofs / sizeof ahofs[0]) != N_DIRECTIONS) {
        printf("%d directions, %d rows\n", n, (int)(sizeof ahofs / sizeof ahofs[0]));
        return 1;
    }
    for (k = 0; k < n; ++k) {
        double c = cos(d[k].angle), s = sin(d[k].angle);
        check(k, "x1", ahofs[k].x1, ax * c - ay * s);
        check(k, "y1", ahofs[k].y1, ax * s + ay * c);
        check(k, "x2", ahofs[k].x2, ax * c + ay * s);
        check(k, "y2", ahofs[k].y2, ax * s - ay * c);
    }
    printf("%d rows\n", k);
    return failures != 0;
}
