// UTF-8 sequences as the screen decodes them, and cuts that never split one.
#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"

TEST(Utf8Sequence, ValidFormsDecodeAndInvalidOnesStartNone)
{
    struct Case {
        const char* bytes;
        int length;
        char32_t cp;
    } cases[] = {
        {"A", 1, U'A'},
        {"\xC3\xA4", 2, 0xE4},
        {"\xE2\x82\xAC", 3, 0x20AC},
        {"\xF0\x9F\x98\x80", 4, 0x1F600},
        {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
        {"\xC0\x80", 0, 0},          // overlong NUL
        {"\xE0\x80\xAF", 0, 0},      // overlong '/'
        {"\xED\xA0\x80", 0, 0},      // surrogate
        {"\xF4\x90\x80\x80", 0, 0},  // past U+10FFFF
        {"\xF5\x80\x80\x80", 0, 0},
        {"\x80", 0, 0},       // lone continuation byte
        {"\xE2\x82", 0, 0},   // cut short by the end
        {"\xE2(\xAC", 0, 0},  // cut short by a plain byte
    };
    for (const Case& c : cases) {
        std::string s = c.bytes;
        char32_t cp = 0;
        int n = utf8_sequence(reinterpret_cast<const unsigned char*>(s.data()), 0, s.size(), &cp);
        EXPECT_EQ(n, c.length) << s;
        if (c.length) {
            EXPECT_EQ(cp, c.cp) << s;
        }
    }
}

TEST(Utf8Cut, BacksOffToTheStartOfTheSplitSequence)
{
    const std::string s =
        "a\xE2\x82\xAC"  // a, euro sign
        "b";
    struct Case {
        size_t max;
        size_t kept;
    } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 4}, {5, 5}, {99, 5}};
    for (const Case& c : cases) {
        EXPECT_EQ(utf8_cut(s.data(), s.size(), c.max), c.kept) << c.max;
        EXPECT_EQ(utf8_cut(s, c.max), s.substr(0, c.kept)) << c.max;
    }
    // Only continuation bytes: nothing can be kept whole.
    EXPECT_EQ(utf8_cut("\x80\x80\x80", 3, 2), 0u);
}
