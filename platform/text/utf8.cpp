// UTF-8 decoding and cutting, shared by the platform facilities and the program.
#include "platform/text.h"

int utf8_sequence(const unsigned char* t, size_t i, size_t len, char32_t* cp)
{
    unsigned char b = t[i];
    size_t n;
    char32_t c, min;
    if (b < 0x80) {
        if (cp) *cp = b;
        return 1;
    }
    if (b >= 0xC2 && b <= 0xDF)
        n = 2, c = b & 0x1F, min = 0x80;
    else if (b >= 0xE0 && b <= 0xEF)
        n = 3, c = b & 0x0F, min = 0x800;
    else if (b >= 0xF0 && b <= 0xF4)
        n = 4, c = b & 0x07, min = 0x10000;
    else
        return 0;
    if (i + n > len) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((t[i + k] & 0xC0) != 0x80) return 0;
        c = (c << 6) | (t[i + k] & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    if (cp) *cp = c;
    return (int)n;
}

size_t utf8_cut(const char* s, size_t len, size_t max)
{
    size_t n = len < max ? len : max;
    // Back over continuation bytes to the start of the sequence that the limit splits.
    while (n > 0 && n < len && ((unsigned char)s[n] & 0xC0) == 0x80)
        n--;
    return n;
}
