// The shown and the escaped form of a name.
#include "shell/names.h"

#include <cstdio>

// U+F05C in UTF-8: the stand-in for a backslash inside a Linux name.
static const char kBackslashMark[] = "\xEF\x81\x9C";

static std::string convert(const std::string& name, bool escape_controls)
{
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char c = (unsigned char)name[i];
        if (c == 0xEF && name.compare(i, 3, kBackslashMark) == 0) {
            out += '\\';
            i += 2;
        } else if (escape_controls && (c < 0x20 || c == 0x7F)) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += (char)c;
        }
    }
    return out;
}

std::string shown_name(const std::string& name)
{
    return convert(name, false);
}

std::string escaped_name(const std::string& name)
{
    return convert(name, true);
}
