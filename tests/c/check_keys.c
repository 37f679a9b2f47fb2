/* Checks the key tables: compiled together with the text that keytab prints (keys.c), which
   it also reads as text (its path is the argument) for the key names in the comments.
   Prints the element count and the number of named keys; exits with 1 on any fault. */
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "keys.c"

#define N_ELEMENTS ((int)(sizeof key_feature_tbl / sizeof key_feature_tbl[0]))
#define FIRST_SCAN 16

static int failures;

static void fail(int scan, const char *name, const char *what)
{
    printf("scan code %d (%s): %s\n", scan, name ? name : "no name", what);
    ++failures;
}

/* The editing keys by number, and the places of the keys on the numeric pad, whose scan
   codes run from 0x47 row by row: 7 8 9 - / 4 5 6 + / 1 2 3 / 0 . */
static const char *const edit_key[10] = {"UP_ARROW", "DOWN_ARROW", "LEFT_ARROW", "RIGHT_ARROW",
                                         "HOME", "END", "PGUP", "PGDN", "INS", "DEL"};
static const char *const pad[13] = {"HOME", "UP_ARROW", "PGUP", "-", "LEFT_ARROW", "5",
                                    "RIGHT_ARROW", "+", "END", "DOWN_ARROW", "PGDN", "INS", "DEL"};
/* The code page 437 glyphs of the four arrows: up, down, left, right. */
static const int arrow_glyph[4] = {0x18, 0x19, 0x1b, 0x1a};

static int edit_number(const char *name)
{
    int k;
    for (k = 0; k < 10; ++k)
        if (strcmp(name, edit_key[k]) == 0)
            return k;
    return -1;
}

/* The value that the layout of the feature byte gives the key, with the scan code that the
   keyboard gives it (0 where the layout does not tell); -1 for a name that fits no group. */
static int value_of(const char *name, int *scan)
{
    static const char *const rows[3] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    static const int row_start[3] = {0x10, 0x1e, 0x2c};
    static const char digits[] = "1234567890";
    int shift = strncmp(name, "SHIFT_", 6) == 0, ctrl = strncmp(name, "CTRL_", 5) == 0;
    int alt = strncmp(name, "ALT_", 4) == 0;
    const char *key = name + (shift ? 6 : ctrl ? 5 : alt ? 4 : 0);
    char *end;
    int k;

    *scan = 0;
    if (key[0] == 'F' && isdigit((unsigned char)key[1])) {
        long f = strtol(key + 1, &end, 10);
        if (*end || f < 1 || f > 10)
            return -1;
        *scan = (shift ? 0x54 : ctrl ? 0x5e : alt ? 0x68 : 0x3b) + (int)f - 1;
        return (shift ? 0x40 : ctrl ? 0x20 : alt ? 0x60 : 0) + (int)f;
    }
    if (alt && key[0] && !key[1]) {
        const char *d = strchr(digits, key[0]);
        if (isupper((unsigned char)key[0])) {
            for (k = 0; k < 3; ++k)
                if (strchr(rows[k], key[0]))
                    *scan = row_start[k] + (int)(strchr(rows[k], key[0]) - rows[k]);
            return 0xc0 + (key[0] - 'A');
        }
        if (isdigit((unsigned char)key[0]) && d) {
            *scan = 0x78 + (int)(d - digits);
            return 0xe0 + (key[0] - '0');
        }
        return -1;
    }
    k = edit_number(key);
    if (k < 0 || shift || alt)
        return -1;
    if (ctrl)
        return 0xa0 + k;
    for (*scan = 0; *scan < 13 && strcmp(pad[*scan], key) != 0; ++*scan) {
    }
    *scan += 0x47;
    return 0x80 + k;
}

/* The groups of the feature byte. */
static int in_a_group(int v)
{
    static const int lo[8] = {0x01, 0x21, 0x41, 0x61, 0x80, 0xa2, 0xc0, 0xe0};
    static const int hi[8] = {0x0a, 0x2a, 0x4a, 0x6a, 0x89, 0xa7, 0xd9, 0xe9};
    int g;
    for (g = 0; g < 8; ++g)
        if (v >= lo[g] && v <= hi[g])
            return 1;
    return 0;
}

/* Each label of special_tbl belongs to the editing key of its number: the arrows are the
   escapes of their glyphs, the others are the key names in another case. */
static void check_labels(void)
{
    int k, i;
    if (sizeof special_tbl / sizeof special_tbl[0] != 10) {
        fail(0, "special_tbl", "not ten labels");
        return;
    }
    for (k = 0; k < 10; ++k) {
        const char *label = special_tbl[k];
        if (k < 4) {
            if (strlen(label) != 4 || label[0] != '\\' || label[1] != 'x' ||
                strtol(label + 2, NULL, 16) != arrow_glyph[k])
                fail(0, edit_key[k], "label not the escape of the arrow glyph");
            continue;
        }
        for (i = 0; label[i] && toupper((unsigned char)label[i]) == edit_key[k][i]; ++i) {
        }
        if (label[i] || edit_key[k][i])
            fail(0, edit_key[k], "label not the key's name");
    }
}

int main(int argc, char **argv)
{
    static char text[1 << 16];
    char *p;
    size_t len;
    int i = 0, named = 0;
    FILE *f = argc > 1 ? fopen(argv[1], "r") : NULL;

    if (!f || (len = fread(text, 1, sizeof text - 1, f)) == 0) {
        printf("cannot read the table's text\n");
        return 1;
    }
    text[len] = '\0';
    fclose(f);
    p = strstr(text, "key_feature_tbl[] = {");
    if (!p) {
        printf("no key_feature_tbl\n");
        return 1;
    }
    p += strlen("key_feature_tbl[] = {");

    /* Element i is scan code 16 + i: "0," or "0x<value>\t/""*<name>*""/,". */
    for (;; ++i) {
        int scan = FIRST_SCAN + i, want_scan;
        while (*p == ' ' || *p == '\n')
            ++p;
        if (*p == '}')
            break;
        if (i >= N_ELEMENTS) {
            fail(scan, NULL, "more elements in the text than in the array");
            return 1;
        }
        if (strncmp(p, "0x", 2) == 0) {
            char name[32];
            int n = 0, v;
            long text_value = strtol(p, &p, 16);
            if (sscanf(p, "\t/*%31[A-Z0-9_]*/,%n", name, &n) != 1 || n == 0) {
                fail(scan, NULL, "malformed element");
                return 1;
            }
            p += n;
            ++named;
            v = key_feature_tbl[i];
            if (v != text_value)
                fail(scan, name, "the compiled value is not the value written");
            if (!in_a_group(v))
                fail(scan, name, "value in no group");
            if (value_of(name, &want_scan) != v)
                fail(scan, name, "value does not match the name");
            if (want_scan != 0 && want_scan != scan)
                fail(scan, name, "not the key's scan code");
        } else if (strncmp(p, "0,", 2) == 0) {
            p += 2;
            if (key_feature_tbl[i] != 0)
                fail(scan, NULL, "unnamed but not 0");
        } else {
            fail(scan, NULL, "malformed element");
            return 1;
        }
    }
    if (i != N_ELEMENTS)
        fail(FIRST_SCAN + i, NULL, "fewer elements in the text than in the array");
    check_labels();
    printf("%d elements, %d named\n", N_ELEMENTS, named);
    return failures != 0;
}
