/* Prints the values of every table the kit generated for this build, one line each:
 * "<name>: <value> <value> ...", a define as "<name> <value>", the strings of special_tbl and
 * the version string as they are. */
#include <stdio.h>

#include "bitmap/arrow.c"
#include "bitmap/hand.c"
#include "bitmap/radio.c"
#include "bitmap/check.c"
#include "keytab.c"
#include "slopetab.c"
#include "ahdtbl.c"

/* Defined in another translation unit that must be linked in, unlike the tables, which arrive as
   included text. It has to stay declared as an array: declared as a pointer, its characters would
   be read as an address. */
extern char version[];

/* Holds for true arrays only; on a pointer parameter it would divide the size of the pointer, so
   the print functions take the count from the caller. */
#define COUNT(a) (sizeof(a) / sizeof(a)[0])

static void print_values(const char *name, const unsigned *v, size_t n)
{
    printf("%s:", name);
    for (size_t i = 0; i < n; ++i)
        printf(" %u", v[i]);
    printf("\n");
}

/* Each byte is promoted to int before printf sees it, so 0xff prints as 255, in the same form as a
   word. */
static void print_bytes(const char *name, const unsigned char *v, size_t n)
{
    printf("%s:", name);
    for (size_t i = 0; i < n; ++i)
        printf(" %u", v[i]);
    printf("\n");
}

static void print_slopes(const char *name, const struct slope *s, size_t n)
{
    printf("%s:", name);
    for (size_t i = 0; i < n; ++i)
        printf(" %d %d %d %d", s[i].num, s[i].den, s[i].snum, s[i].sden);
    printf("\n");
}

int main(void)
{
    print_bytes("arrow_bits", arrow_bits, COUNT(arrow_bits));
    printf("arrow_width %d\narrow_height %d\narrow_hot_x %d\narrow_hot_y %d\n", arrow_width,
           arrow_height, arrow_hot_x, arrow_hot_y);
    print_values("hand_bits", hand_bits, COUNT(hand_bits));
    printf("hand_width %d\nhand_height %d\nhand_hot_x %d\nhand_hot_y %d\n", hand_width,
           hand_height, hand_hot_x, hand_hot_y);
    print_bytes("radio_bits", radio_bits, COUNT(radio_bits));
    printf("radio_width %d\nradio_height %d\n", radio_width, radio_height);
    print_values("check_bits", check_bits, COUNT(check_bits));
    printf("check_width %d\ncheck_height %d\n", check_width, check_height);

    print_bytes("key_feature_tbl", key_feature_tbl, COUNT(key_feature_tbl));
    printf("special_tbl:");
    for (size_t i = 0; i < COUNT(special_tbl); ++i)
        printf(" %s", special_tbl[i]);
    printf("\n");

    /* The count includes the closing 1/1 record: a full table of order 6 has 13 slopes and prints
       14 groups of four numbers, the last being 1 1 2 1. */
    print_slopes("line_slopes", line_slopes, N_LINE_SLOPES);
    print_slopes("vect_slopes", vect_slopes, N_VECT_SLOPES);

    printf("ahofs:");
    for (size_t i = 0; i < COUNT(ahofs); ++i)
        printf(" %d %d %d %d", ahofs[i].x1, ahofs[i].y1, ahofs[i].x2, ahofs[i].y2);
    printf("\n");

    printf("version %s\n", version);
    return 0;
}
