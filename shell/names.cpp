// The shown and the escaped form of a name.
#include "shell/names.h"

#include "platform/text.h"

const char backslash_mark[] = "\xEF\x81\x9C";
// U+29F5 REVERSE SOLIDUS OPERATOR: how a screen shows that backslash, which a path's own
// backslashes never look like.
static const char shown_backslash[] = "\xE2\xA7\xB5";

std::string hex_escaped(const std::string& text, const char* prefix,
                        bool (*escaped)(unsigned char c))
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (escaped(c)) {
            out += prefix;
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += (char)c;
        }
    }
    return out;
}

// The name with each U+F05C written as `as`.
static std::string marks_as(const std::string& name, const char* as)
{
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        if ((unsigned char)name[i] == 0xEF && name.compare(i, 3, backslash_mark) == 0) {
            out += as;
            i += 2;
        } else {
            out += name[i];
        }
    }
    return out;
}

std::string shown_name(const std::string& name)
{
    return marks_as(name, shown_backslash);
}

std::string escaped_name(const std::string& name)
{
    return hex_escaped(marks_as(name, "\\"), "\\x",
                       [](unsigned char c) { return c < 0x20 || c == 0x7F; });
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

bool path_within(const std::string& path, const std::string& dir)
{
    return path.compare(0, dir.size(), dir) == 0 &&
           (path.size() == dir.size() || path[dir.size()] == '\\');
}
