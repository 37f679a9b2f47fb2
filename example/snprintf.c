/* snprintf for the DOS build of show: the C library of the DOS compiler has none. It knows what
 * show asks of it: the conversions %d, %u, %x, %c, %s and %%, the flags '-' and '0' and a field
 * width, written out or given as '*'. The text is cut to size - 1 characters and a null; the
 * result is the length of the whole text, as the standard function returns it. */
#include <stdarg.h>
#include <stddef.h>
#include <string.h>

struct text_out {
    char *buf;
    size_t size, len;
};

static void put(struct text_out *o, int c)
{
    if (o->len + 1 < o->size)
        o->buf[o->len] = (char)c;
    o->len++;
}

static void pad(struct text_out *o, int c, size_t n)
{
    while (n--)
        put(o, c);
}

int snprintf(char *buf, size_t size, const char *format, ...)
{
    static const char hex[] = "0123456789abcdef";
    struct text_out o;
    const char *f;
    va_list ap;

    o.buf = buf;
    o.size = size;
    o.len = 0;
    va_start(ap, format);
    for (f = format; *f; f++) {
        char digits[24];
        const char *text;
        size_t n, width = 0, fill;
        int left = 0, zero = 0, negative = 0;

        if (*f != '%') {
            put(&o, *f);
            continue;
        }
        for (f++; *f == '-' || *f == '0'; f++)
            if (*f == '-')
                left = 1;
            else
                zero = 1;
        if (*f == '*') {
            int w = va_arg(ap, int);
            if (w < 0) {
                left = 1;
                w = -w;
            }
            width = (size_t)w;
            f++;
        } else {
            for (; *f >= '0' && *f <= '9'; f++)
                width = width * 10 + (size_t)(*f - '0');
        }
        switch (*f) {
        case 'd':
        case 'u':
        case 'x': {
            unsigned v, base = *f == 'x' ? 16 : 10;
            if (*f == 'd') {
                int d = va_arg(ap, int);
                negative = d < 0;
                v = negative ? 0u - (unsigned)d : (unsigned)d;
            } else {
                v = va_arg(ap, unsigned);
            }
            n = sizeof digits;
            do {
                digits[--n] = hex[v % base];
                v /= base;
            } while (v);
            text = digits + n;
            n = sizeof digits - n;
            break;
        }
        case 'c':
            digits[0] = (char)va_arg(ap, int);
            text = digits;
            n = 1;
            break;
        case 's':
            text = va_arg(ap, const char *);
            n = strlen(text);
            break;
        case '\0': /* a lone '%' at the end */
            f--;
            text = "%";
            n = 1;
            break;
        default: /* %% and what show never asks for: the character itself */
            text = f;
            n = 1;
            break;
        }
        fill = width > n + (size_t)negative ? width - n - (size_t)negative : 0;
        if (!left && !zero)
            pad(&o, ' ', fill);
        if (negative)
            put(&o, '-');
        if (!left && zero)
            pad(&o, '0', fill);
        while (n--)
            put(&o, *text++);
        if (left)
            pad(&o, ' ', fill);
    }
    va_end(ap);
    if (size)
        buf[o.len < size ? o.len : size - 1] = '\0';
    return (int)o.len;
}
