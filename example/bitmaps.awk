# Writes bitmaps.inc from bitmap.dep. For every rule "<name>.c<tabs>: <drawing>" it includes
# bitmap/<name>.c and defines <name>_hot, the hot spot as "1, x, y" or "0, 0, 0" when the
# drawing has none; at the end it defines BITMAPS, one BITMAP(<name>, "<drawing>") per rule,
# for show's table of bitmaps.
/^[^#]/ {
    name = $1
    sub(/\.c$/, "", name)
    printf "#include \"bitmap/%s.c\"\n", name
    printf "#ifdef %s_hot_x\n", name
    printf "#define %s_hot 1, %s_hot_x, %s_hot_y\n", name, name, name
    printf "#else\n#define %s_hot 0, 0, 0\n#endif\n", name
    list = list " \\\n  BITMAP(" name ", \"" $3 "\")"
}
END { print "#define BITMAPS" list }
