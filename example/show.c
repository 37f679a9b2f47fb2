/* show: prints what the kit generated for this application, from the compiled tables alone.
 *
 * Everything comes in through the files that the build generated: the bitmaps (bitmaps.inc
 * includes bitmap/<name>.c for every rule of bitmap.dep), the key feature and label tables
 * (keytab.c), the slope tables (slopetab.c), the arrowhead offsets (ahdtbl.c), the key codes
 * (key.h, with keys.inc naming its defines) and the version string (version.c, compiled on its
 * own). Nothing is read at run time: what show prints is what the C compiler made of them. */
#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "key.h"
#include "keytab.c"
#include "slopetab.c"
#include "ahdtbl.c"
#include "bitmaps.inc"

extern char version[];

/* Items in columns, per_line of them on a line of their own, indented by two blanks; the padding
 * goes before an item, so that no line ends in blanks. A null text ends the line begun. */
static void column(const char *text, int width, int per_line)
{
    static int at, last_len;

    if (!text) {
        if (at)
            printf("\n");
        at = 0;
        return;
    }
    printf("%*s%s", at ? width - last_len : 2, "", text);
    last_len = (int)strlen(text);
    if (++at == per_line) {
        printf("\n");
        at = 0;
    }
}

/* ---- Bitmaps ---------------------------------------------------------------------------- */

struct bitmap {
    const char *name;    /* the prefix of the bitmap's identifiers */
    const char *drawing; /* the drawing in bitmap/ that it comes from */
    const void *bits;    /* the rows: bytes (unsigned char) or 16-bit words (unsigned) */
    size_t cell;         /* the size of one element: 1 for bytes */
    size_t n_cells;      /* the number of elements of all rows */
    int width, height;
    int has_hot, hot_x, hot_y;
};

#define BITMAP(n, drawing)                                                                 \
    { #n, drawing, n##_bits, sizeof n##_bits[0], sizeof n##_bits / sizeof n##_bits[0],    \
      n##_width, n##_height, n##_hot },
static const struct bitmap bitmaps[] = { BITMAPS { 0 } };

/* The kind of a bitmap, told by the extension of its drawing, in any case. */
static const char *kind_of(const char *drawing)
{
    static const char *const kinds[][2] = {
        { "sbm", "standard bitmap" }, { "bmp", "custom bitmap" }, { "csr", "cursor bitmap" },
    };
    const char *dot = strrchr(drawing, '.');
    char ext[4];
    size_t i;

    ext[0] = '\0';
    if (dot && strlen(dot + 1) == 3) {
        for (i = 0; i < 3; i++)
            ext[i] = (char)tolower((unsigned char)dot[1 + i]);
        ext[3] = '\0';
    }
    for (i = 0; i < sizeof kinds / sizeof kinds[0]; i++)
        if (strcmp(ext, kinds[i][0]) == 0)
            return kinds[i][1];
    return "bitmap";
}

/* The pixel in column col of row row: the leftmost pixel of a row is the most significant bit
 * of its first byte, or of its first word in the word form. */
static int pixel(const struct bitmap *b, int row, int col)
{
    size_t row_start = (size_t)row * (b->n_cells / (size_t)b->height);

    if (b->cell == 1)
        return ((const unsigned char *)b->bits)[row_start + col / 8] >> (7 - col % 8) & 1;
    return ((const unsigned *)b->bits)[row_start + col / 16] >> (15 - col % 16) & 1;
}

/* A bitmap drawn back as its drawing was made: '*' for a set pixel, '.' for a clear one. The hot
 * spot is marked beside the picture, so that the rows stay exactly as drawn: '<' after its row,
 * '^' under its column. */
static void print_bitmap(const struct bitmap *b)
{
    int row, col;

    printf("%s: %s from %s, %d x %d, %s", b->name, kind_of(b->drawing), b->drawing, b->width,
           b->height, b->cell == 1 ? "bytes" : "16-bit words");
    if (b->has_hot)
        printf(", hot spot (%d, %d)", b->hot_x, b->hot_y);
    printf("\n");
    for (row = 0; row < b->height; row++) {
        printf("  ");
        for (col = 0; col < b->width; col++)
            putchar(pixel(b, row, col) ? '*' : '.');
        printf(b->has_hot && row == b->hot_y ? "  <\n" : "\n");
    }
    if (b->has_hot && b->hot_x >= 0 && b->hot_x < b->width)
        printf("  %*s^\n", b->hot_x, "");
    printf("\n");
}

/* ---- Arrowheads ------------------------------------------------------------------------- */

#define CANVAS 13          /* a square canvas, the tip of the arrow in its middle */
#define TIP (CANVAS / 2)

/* The direction of entry k of ahofs: the walk once round the square with corners (+-11, +-11),
 * starting at (11, 0). */
static void direction(int k, int *dx, int *dy)
{
    if (k <= 10)
        *dx = 11, *dy = k;
    else if (k <= 32)
        *dx = 22 - k, *dy = 11;
    else if (k <= 54)
        *dx = -11, *dy = 44 - k;
    else if (k <= 76)
        *dx = k - 66, *dy = -11;
    else
        *dx = 11, *dy = k - 88;
}

/* Rounds n / 11 to the nearest whole number, halves away from zero. */
static int div11(int n)
{
    return n >= 0 ? (n + 5) / 11 : -((5 - n) / 11);
}

/* A straight line of c from the tip to (x, y), in steps of one along the longer axis. */
static void line(char canvas[CANVAS][CANVAS + 1], int x, int y, char c)
{
    int dx = x - TIP, dy = y - TIP;
    int steps = dx < 0 ? -dx : dx, i;

    if ((dy < 0 ? -dy : dy) > steps)
        steps = dy < 0 ? -dy : dy;
    for (i = 1; i <= steps; i++) {
        int px = TIP + (2 * dx * i + (dx < 0 ? -steps : steps)) / (2 * steps);
        int py = TIP + (2 * dy * i + (dy < 0 ? -steps : steps)) / (2 * steps);
        if (px >= 0 && px < CANVAS && py >= 0 && py < CANVAS && canvas[py][px] != '*')
            canvas[py][px] = c;
    }
}

/* Arrows pointing in the directions of a few entries of ahofs, on screen coordinates (y grows
 * downwards): the shaft 'o' runs back from the tip, the barbs '*' go from the tip to the ends
 * that the entry gives. */
static void print_arrowheads(void)
{
    static const int entries[][4] = { { 0, 3, 11, 22 }, { 44, 55, 66, 77 } };
    size_t r, a;
    int y;

    printf("ahofs: %u directions; arrows drawn from a few of them (y grows downwards)\n",
           (unsigned)(sizeof ahofs / sizeof ahofs[0]));
    for (r = 0; r < sizeof entries / sizeof entries[0]; r++) {
        char canvas[4][CANVAS][CANVAS + 1], label[32];

        for (a = 0; a < 4; a++) {
            const struct ahofs *h = &ahofs[entries[r][a]];
            int dx, dy;

            direction(entries[r][a], &dx, &dy);
            for (y = 0; y < CANVAS; y++) {
                memset(canvas[a][y], '.', CANVAS);
                canvas[a][y][CANVAS] = '\0';
            }
            line(canvas[a], TIP + h->x1, TIP + h->y1, '*');
            line(canvas[a], TIP + h->x2, TIP + h->y2, '*');
            line(canvas[a], TIP - div11(6 * dx), TIP - div11(6 * dy), 'o');
            canvas[a][TIP][TIP] = '*';
            snprintf(label, sizeof label, "entry %2d (%3d,%3d)", entries[r][a], dx, dy);
            column(label, CANVAS + 7, 4);
        }
        for (y = 0; y < CANVAS; y++)
            for (a = 0; a < 4; a++)
                column(canvas[a][y], CANVAS + 7, 4);
        printf("\n");
    }
}

/* ---- Slopes ----------------------------------------------------------------------------- */

/* A fraction as text, "num/den". */
static const char *fraction(char *text, size_t size, int num, int den)
{
    snprintf(text, size, "%d/%d", num, den);
    return text;
}

/* The two slope tables side by side: each slope with the midpoint to the slope before it. */
static void print_slopes(void)
{
    size_t n_line = N_LINE_SLOPES, n_vect = N_VECT_SLOPES, i;
    char a[16], b[16];

    printf("slopes: line_slopes, %u records; vect_slopes, %u records\n", (unsigned)n_line,
           (unsigned)n_vect);
    printf("%17s    %17s\n", "line_slopes", "vect_slopes");
    printf("%8s %8s    %8s %8s\n", "slope", "midpoint", "slope", "midpoint");
    for (i = 0; i < n_line || i < n_vect; i++) {
        if (i < n_line)
            printf("%8s %8s", fraction(a, sizeof a, line_slopes[i].num, line_slopes[i].den),
                   fraction(b, sizeof b, line_slopes[i].snum, line_slopes[i].sden));
        else
            printf("%17s", "");
        if (i < n_vect)
            printf("    %8s %8s", fraction(a, sizeof a, vect_slopes[i].num, vect_slopes[i].den),
                   fraction(b, sizeof b, vect_slopes[i].snum, vect_slopes[i].sden));
        printf("\n");
    }
    printf("\n");
}

/* ---- Keys ------------------------------------------------------------------------------- */

/* The cursor and editing keys by their number in a feature value: the order of special_tbl. */
static const char *const edit_keys[10] = {
    "Up", "Down", "Left", "Right", "Home", "End", "PgUp", "PgDn", "Ins", "Del",
};

/* A feature value decoded by its group (top three bits) and index (low five bits). */
static void feature_name(unsigned f, char *out, size_t size)
{
    unsigned n = f & 0x1f;
    const char *edit = n < 10 ? edit_keys[n] : "?";

    switch (f >> 5) {
    case 0: snprintf(out, size, "F%u", n); break;
    case 1: snprintf(out, size, "Ctrl+F%u", n); break;
    case 2: snprintf(out, size, "Shift+F%u", n); break;
    case 3: snprintf(out, size, "Alt+F%u", n); break;
    case 4: snprintf(out, size, "%s", edit); break;
    case 5: snprintf(out, size, "Ctrl+%s", edit); break;
    case 6: snprintf(out, size, "Alt+%c", 'A' + (int)n); break;
    default: snprintf(out, size, "Alt+%u", n); break;
    }
}

#define FIRST_SCAN 16
#define N_SCANS (sizeof key_feature_tbl / sizeof key_feature_tbl[0])

static void print_key_features(void)
{
    size_t i, n = 0;
    char name[24], item[32];

    for (i = 0; i < N_SCANS; i++)
        n += key_feature_tbl[i] != 0;
    printf("key_feature_tbl: scan codes %d to %d, %u with a feature\n", FIRST_SCAN,
           FIRST_SCAN + (int)N_SCANS - 1, (unsigned)n);
    for (i = 0; i < N_SCANS; i++) {
        if (key_feature_tbl[i] == 0)
            continue;
        feature_name(key_feature_tbl[i], name, sizeof name);
        snprintf(item, sizeof item, "%02x %s", FIRST_SCAN + (unsigned)i, name);
        column(item, 16, 5);
    }
    column(NULL, 0, 0);
    printf("\n");

    printf("special_tbl: the labels of the cursor and editing keys\n");
    for (i = 0; i < sizeof special_tbl / sizeof special_tbl[0]; i++) {
        snprintf(item, sizeof item, "%-5s %s", i < 10 ? edit_keys[i] : "?", special_tbl[i]);
        column(item, 16, 5);
    }
    column(NULL, 0, 0);
    printf("\n");
}

/* What a recorded key code stands for: a character code, or a scan code times 256 that
 * key_feature_tbl decodes. */
static void key_code_name(unsigned code, char *out, size_t size)
{
    static const struct { unsigned code; const char *name; } chars[] = {
        { 0x08, "Backspace" }, { 0x09, "Tab" }, { 0x0d, "Enter" }, { 0x1b, "Esc" },
        { 0x20, "Space" }, { 0x7f, "Ctrl+Backspace" },
    };
    size_t i;

    if (code > 0xff) {
        unsigned scan = code >> 8;
        if (scan >= FIRST_SCAN && scan - FIRST_SCAN < N_SCANS && key_feature_tbl[scan - FIRST_SCAN])
            feature_name(key_feature_tbl[scan - FIRST_SCAN], out, size);
        else
            snprintf(out, size, "scan code %02x", scan);
        return;
    }
    for (i = 0; i < sizeof chars / sizeof chars[0]; i++)
        if (chars[i].code == code) {
            snprintf(out, size, "%s", chars[i].name);
            return;
        }
    if (code < 0x20)
        snprintf(out, size, "Ctrl+%c", (int)code + '@');
    else
        snprintf(out, size, "'%c'", (int)code);
}

#define KEYDEF(n) { #n, n },
static const struct { const char *name; unsigned code; } key_defines[] = {
#include "keys.inc"
    { 0, 0 }
};

/* key.h a second time, now as the table builder: one entry per letter and digit key. */
#define KEY(upper, lower, upper_code, lower_code) { #upper, #lower, upper_code, lower_code },
static const struct { const char *upper, *lower; int upper_code, lower_code; } key_table[] = {
#include "key.h"
};
#undef KEY

static void print_key_h(void)
{
    size_t i;
    char name[24], code[16], item[32];

    printf("key.h: the keys of keyname.def as keyprobe recorded them\n");
    for (i = 0; key_defines[i].name; i++) {
        key_code_name(key_defines[i].code, name, sizeof name);
        snprintf(code, sizeof code, "0x%02x", key_defines[i].code);
        printf("  %-24s %-7s %s\n", key_defines[i].name, code, name);
    }
    printf("  ctrl('A') is 0x%02x, ctrl('Z') is 0x%02x\n", ctrl('A'), ctrl('Z'));
    printf("key.h as table builder (AKEY, NKEY): %u keys\n",
           (unsigned)(sizeof key_table / sizeof key_table[0]));
    for (i = 0; i < sizeof key_table / sizeof key_table[0]; i++) {
        snprintf(item, sizeof item, "%s/%s %02x/%02x", key_table[i].upper, key_table[i].lower,
                 key_table[i].upper_code, key_table[i].lower_code);
        column(item, 13, 6);
    }
    column(NULL, 0, 0);
    printf("\n");
}

int main(void)
{
    size_t i;

    printf("show: what the kit generated for this application\n\n");
    for (i = 0; bitmaps[i].name; i++)
        print_bitmap(&bitmaps[i]);
    print_arrowheads();
    print_slopes();
    print_key_features();
    print_key_h();
    printf("version: %s\n", version);
    return 0;
}
