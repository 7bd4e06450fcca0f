// The shown and the escaped form of a name.
#include "shell/names.h"

#include <cstdio>

#include "platform/text.h"

const char backslash_mark[] = "\xEF\x81\x9C";
// U+29F5 REVERSE SOLIDUS OPERATOR: how a screen shows that backslash, which a path's own
// backslashes never look like.
static const char shown_backslash[] = "\xE2\xA7\xB5";

static std::string convert(const std::string& name, bool escape_controls)
{
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char c = (unsigned char)name[i];
        if (c == 0xEF && name.compare(i, 3, backslash_mark) == 0) {
            if (escape_controls)
                out += '\\';
            else
                out += shown_backslash;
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

// Bytes of the character that starts at s[i]: a whole UTF-8 sequence, or 1 for a byte that
// does not begin one (the screen shows it as one replacement character).
size_t utf8_char_bytes(const std::string& s, size_t i)
{
    int n = utf8_sequence(reinterpret_cast<const unsigned char*>(s.data()), i, s.size(), nullptr);
    return n > 0 ? size_t(n) : 1;
}

size_t utf8_prefix_bytes(const std::string& s, size_t chars, size_t* counted)
{
    size_t i = 0;
    size_t n = 0;
    while (i < s.size() && n < chars) {
        i += utf8_char_bytes(s, i);
        n++;
    }
    if (counted) *counted = n;
    return i;
}

std::string display_name(const std::string& path, ULONG max_len)
{
    size_t slash = path.rfind('\\');
    size_t from = slash == std::string::npos ? 0 : slash + 1;
    std::string name = path.substr(from);
    // Only a name with a U+F05C in it looks different when shown.
    if (name.find('\xEF') != std::string::npos) name = shown_name(name);
    if (max_len <= 4) return name;
    size_t counted = 0;
    utf8_prefix_bytes(name, size_t(max_len) + 1, &counted);
    if (counted <= max_len) return name;
    name.resize(utf8_prefix_bytes(name, max_len - 3, nullptr));
    name += "...";
    return name;
}

std::string program_name(const std::string& name)
{
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        if (c == '\\')
            out += backslash_mark;
        else
            out += c;
    }
    return out;
}
