/* Prints the cursor, the key feature table and the version string of its own build, in the
 * form of consumer. */
#include <stdio.h>

#include "bitmap/hand.c"
#include "keytab.c"

extern char version[];

#define COUNT(a) (sizeof(a) / sizeof(a)[0])

int main(void)
{
    printf("hand_bits:");
    for (size_t i = 0; i < COUNT(hand_bits); ++i)
        printf(" %u", hand_bits[i]);
    printf("\nhand_width %d\nhand_height %d\nhand_hot_x %d\nhand_hot_y %d\n", hand_width,
           hand_height, hand_hot_x, hand_hot_y);
    printf("key_feature_tbl:");
    for (size_t i = 0; i < COUNT(key_feature_tbl); ++i)
        printf(" %u", key_feature_tbl[i]);
    printf("\nversion %s\n", version);
    return 0;
}
