/* Checks the slope tables: compiled together with the text that slopetab prints (slopes.c).
   Prints the name and element count of each table; exits with 1 on any fault. */
#include <stdio.h>

#include "slopes.c"

static int failures;

static int gcd(int a, int b)
{
    while (b != 0) {
        int t = a % b;
        a = b;
        b = t;
    }
    return a;
}

static void fail(const char *table, int i, const char *what)
{
    printf("%s[%d]: %s\n", table, i, what);
    ++failures;
}

/* The records before the last one are the slopes p/q, 0 <= p <= q <= order, in lowest terms,
   strictly ascending, each with the midpoint to the one before it in lowest terms; the last
   record is 1/1 with the midpoint field 2/1. */
static void check_table(const char *table, const struct slope *t, int n, int order)
{
    int i, q, p, farey = 0;

    if (n < 1 || t[n - 1].num != 1 || t[n - 1].den != 1 || t[n - 1].snum != 2 || t[n - 1].sden != 1)
        fail(table, n - 1, "not the closing record 1/1 with 2/1");
    for (i = 0; i < n - 1; ++i) {
        int a, b, c = t[i].num, d = t[i].den;
        if (d < 1 || d > order || c < 0 || c > d)
            fail(table, i, "slope outside 0 to 1 or denominator outside 1 to the order");
        else if (gcd(c, d) != 1)
            fail(table, i, "slope not in lowest terms");
        if (i == 0) {
            if (t[i].snum != 0 || t[i].sden != 1)
                fail(table, i, "first midpoint field not 0/1");
            continue;
        }
        a = t[i - 1].num;
        b = t[i - 1].den;
        if (!(a * d < c * b))
            fail(table, i, "not above the slope before it");
        /* snum/sden = (a/b + c/d) / 2 */
        if (t[i].sden < 1 || t[i].snum * 2 * b * d != t[i].sden * (a * d + c * b))
            fail(table, i, "midpoint not the mean of its neighbours");
        else if (gcd(t[i].snum, t[i].sden) != 1)
            fail(table, i, "midpoint not in lowest terms");
    }
    /* Strictly ascending and in range: the table is complete when it has as many slopes as
       there are fractions in lowest terms with a denominator up to the order. */
    for (q = 1; q <= order; ++q)
        for (p = 0; p <= q; ++p)
            if (gcd(p, q) == 1)
                ++farey;
    if (n - 1 != farey)
        fail(table, n - 1, "slopes missing");
    printf("%s %d\n", table, n);
}

int main(void)
{
    check_table("line_slopes", line_slopes, (int)N_LINE_SLOPES, 6);
    check_table("vect_slopes", vect_slopes, (int)N_VECT_SLOPES, 4);
    return failures != 0;
}
