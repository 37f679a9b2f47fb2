// keytab: prints the C tables key_feature_tbl[] (one feature byte per scan code 16 to 132) and
// special_tbl[] (the labels of the ten cursor and editing keys) on standard output.
//
// A feature value is one byte: the top three bits give the group, the low five bits the index
// within the group.
//   0x01-0x0a  F1 to F10 alone          0x80-0x89  cursor or editing key alone
//   0x21-0x2a  Ctrl with F1 to F10      0xa2-0xa7  Ctrl with a cursor or editing key
//   0x41-0x4a  Shift with F1 to F10     0xc0-0xd9  Alt with a letter, A = 0 to Z = 25
//   0x61-0x6a  Alt with F1 to F10       0xe0-0xe9  Alt with a digit 0 to 9
// Editing keys are numbered 0 up, 1 down, 2 left, 3 right, 4 Home, 5 End, 6 PgUp, 7 PgDn,
// 8 Ins, 9 Del; special_tbl[n] is the label of the keys with the values 0x80 + n and 0xa0 + n.
#include "output.h"
#include "program.h"
#include "usage.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

struct key {
    std::int16_t scan;     // PC BIOS scan code, the high byte of the key code
    std::int16_t feature;  // feature value
    const char* name;
};

// Every key that has no character of its own, in ascending scan-code order.
const key keys[] = {
    // Alt with the letters of the top row, then the home row, then the bottom row.
    {0x10, 0xd0, "ALT_Q"}, {0x11, 0xd6, "ALT_W"}, {0x12, 0xc4, "ALT_E"}, {0x13, 0xd1, "ALT_R"},
    {0x14, 0xd3, "ALT_T"}, {0x15, 0xd8, "ALT_Y"}, {0x16, 0xd4, "ALT_U"}, {0x17, 0xc8, "ALT_I"},
    {0x18, 0xce, "ALT_O"}, {0x19, 0xcf, "ALT_P"},
    {0x1e, 0xc0, "ALT_A"}, {0x1f, 0xd2, "ALT_S"}, {0x20, 0xc3, "ALT_D"}, {0x21, 0xc5, "ALT_F"},
    {0x22, 0xc6, "ALT_G"}, {0x23, 0xc7, "ALT_H"}, {0x24, 0xc9, "ALT_J"}, {0x25, 0xca, "ALT_K"},
    {0x26, 0xcb, "ALT_L"},
    {0x2c, 0xd9, "ALT_Z"}, {0x2d, 0xd7, "ALT_X"}, {0x2e, 0xc2, "ALT_C"}, {0x2f, 0xd5, "ALT_V"},
    {0x30, 0xc1, "ALT_B"}, {0x31, 0xcd, "ALT_N"}, {0x32, 0xcc, "ALT_M"},
    // The function keys alone.
    {0x3b, 0x01, "F1"}, {0x3c, 0x02, "F2"}, {0x3d, 0x03, "F3"}, {0x3e, 0x04, "F4"},
    {0x3f, 0x05, "F5"}, {0x40, 0x06, "F6"}, {0x41, 0x07, "F7"}, {0x42, 0x08, "F8"},
    {0x43, 0x09, "F9"}, {0x44, 0x0a, "F10"},
    // The cursor and editing keys of the numeric pad.
    {0x47, 0x84, "HOME"}, {0x48, 0x80, "UP_ARROW"}, {0x49, 0x86, "PGUP"},
    {0x4b, 0x82, "LEFT_ARROW"},
    {0x4d, 0x83, "RIGHT_ARROW"},
    {0x4f, 0x85, "END"}, {0x50, 0x81, "DOWN_ARROW"}, {0x51, 0x87, "PGDN"}, {0x52, 0x88, "INS"},
    {0x53, 0x89, "DEL"},
    // The function keys with Shift, Ctrl and Alt.
    {0x54, 0x41, "SHIFT_F1"}, {0x55, 0x42, "SHIFT_F2"}, {0x56, 0x43, "SHIFT_F3"},
    {0x57, 0x44, "SHIFT_F4"}, {0x58, 0x45, "SHIFT_F5"}, {0x59, 0x46, "SHIFT_F6"},
    {0x5a, 0x47, "SHIFT_F7"}, {0x5b, 0x48, "SHIFT_F8"}, {0x5c, 0x49, "SHIFT_F9"},
    {0x5d, 0x4a, "SHIFT_F10"},
    {0x5e, 0x21, "CTRL_F1"}, {0x5f, 0x22, "CTRL_F2"}, {0x60, 0x23, "CTRL_F3"},
    {0x61, 0x24, "CTRL_F4"}, {0x62, 0x25, "CTRL_F5"}, {0x63, 0x26, "CTRL_F6"},
    {0x64, 0x27, "CTRL_F7"}, {0x65, 0x28, "CTRL_F8"}, {0x66, 0x29, "CTRL_F9"},
    {0x67, 0x2a, "CTRL_F10"},
    {0x68, 0x61, "ALT_F1"}, {0x69, 0x62, "ALT_F2"}, {0x6a, 0x63, "ALT_F3"},
    {0x6b, 0x64, "ALT_F4"}, {0x6c, 0x65, "ALT_F5"}, {0x6d, 0x66, "ALT_F6"},
    {0x6e, 0x67, "ALT_F7"}, {0x6f, 0x68, "ALT_F8"}, {0x70, 0x69, "ALT_F9"},
    {0x71, 0x6a, "ALT_F10"},
    // Six editing keys with Ctrl.
    {0x73, 0xa2, "CTRL_LEFT_ARROW"}, {0x74, 0xa3, "CTRL_RIGHT_ARROW"}, {0x75, 0xa5, "CTRL_END"},
    {0x76, 0xa7, "CTRL_PGDN"}, {0x77, 0xa4, "CTRL_HOME"},
    // Alt with the digits of the top row, 1 to 9 and then 0.
    {0x78, 0xe1, "ALT_1"}, {0x79, 0xe2, "ALT_2"}, {0x7a, 0xe3, "ALT_3"}, {0x7b, 0xe4, "ALT_4"},
    {0x7c, 0xe5, "ALT_5"}, {0x7d, 0xe6, "ALT_6"}, {0x7e, 0xe7, "ALT_7"}, {0x7f, 0xe8, "ALT_8"},
    {0x80, 0xe9, "ALT_9"}, {0x81, 0xe0, "ALT_0"},
    {0x84, 0xa6, "CTRL_PGUP"},
};

// The labels of the editing keys by number, each with its enclosing quotes, ready to print.
// The arrows are escapes of their code page 437 glyphs, with the backslash doubled so that
// the generated literal holds the four characters \x18 and so on.
const char* const special[] = {
    R"("\\x18")", R"("\\x19")", R"("\\x1b")", R"("\\x1a")", R"("Home")",
    R"("End")",   R"("PgUp")",  R"("PgDn")",  R"("Ins")",   R"("Del")",
};

// Indexed by scan code: the feature value and the name, set together; no name, no entry.
std::int16_t key_feature[256];
const char* key_name[256];

} // namespace

// What --help says: the synopsis; the program has no options of its own.
const dos::usage usage = {"keytab", "", ""};

int main(int argc, char** argv)
try {
    const std::vector<std::string> args = dos::program_start(argc, argv);
    if (const auto status = dos::answer_help_or_version(args, usage))
        return *status; // every other argument is ignored

    for (const key& k : keys) {
        key_feature[k.scan] = k.feature;
        key_name[k.scan] = k.name;
    }

    // One element per scan code from 16 to 132. A named code stands on a line of its own;
    // a run of unnamed codes shares one line, which ends where the next named code begins.
    std::printf("static unsigned char key_feature_tbl[] = {\n  ");
    for (int c = 16; c <= 132; ++c) {
        if (key_name[c]) {
            std::printf("0x%02x\t/*%s*/,\n  ", unsigned(std::uint16_t(key_feature[c])), key_name[c]);
        } else {
            std::printf("0,");
            if (key_name[c + 1])
                std::printf("\n  ");
        }
    }
    std::printf("};\n");

    std::printf("static char *special_tbl[] = {\n  ");
    for (const char* label : special)
        std::printf("%s,", label);
    std::printf("\n};\n");

    // The table is only of use whole: a text cut short by a full disk is a failure.
    if (!dos::close_output(stdout)) {
        std::fputs("write error\n", stderr);
        return 1;
    }
    return 0;
} catch (const std::bad_alloc&) {
    // Memory the run cannot have: the table is not written.
    std::fprintf(stderr, "keytab: %s\n", std::strerror(ENOMEM));
    return 1;
}
