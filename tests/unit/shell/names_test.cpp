// The shown and the escaped form of names.
#include <gtest/gtest.h>

#include <string>

#include "shell/names.h"

struct NameCase {
    std::string name;
    std::string shown;
    std::string escaped;
};

TEST(Names, ShownAndEscapedForms)
{
    const std::string mark = "\xEF\x81\x9C";  // U+F05C
    const NameCase cases[] = {
        {"C:\\usr\\share", "C:\\usr\\share", "C:\\usr\\share"},
        // On screens a backslash sign no separator looks like; in files the backslash.
        {"a" + mark + "b",
         "a\xE2\xA7\xB5"
         "b",
         "a\\b"},
        {mark + mark, "\xE2\xA7\xB5\xE2\xA7\xB5", "\\\\"},
        {"line\nforged", "line\nforged", "line\\x0Aforged"},
        {"cr\r tab\t esc\x1b del\x7f", "cr\r tab\t esc\x1b del\x7f",
         "cr\\x0D tab\\x09 esc\\x1B del\\x7F"},
        {"100% s%s", "100% s%s", "100% s%s"},
        {"caf\xC3\xA9", "caf\xC3\xA9", "caf\xC3\xA9"},
        // Invalid UTF-8 and a lone lead byte of the mark stay bytes.
        {"\xFF\xFE", "\xFF\xFE", "\xFF\xFE"},
        {"x\xEF\x81", "x\xEF\x81", "x\xEF\x81"},
        {"\xEF\x81\x9D", "\xEF\x81\x9D", "\xEF\x81\x9D"},
        {"", "", ""},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(shown_name(c.name), c.shown) << c.name;
        EXPECT_EQ(escaped_name(c.name), c.escaped) << c.name;
    }
}

TEST(Names, EscapedNameNeverHoldsAControlByte)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += (char)b;
    for (unsigned char c : escaped_name(all))
        EXPECT_TRUE(c >= 0x20 && c != 0x7F) << (int)c;
}
