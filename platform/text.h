// UTF-8 text as the platform and the program cut and decode it; plain code, no Qt.
#pragma once

#include <cstddef>
#include <string>

// The length of the valid UTF-8 sequence at t[i] (of len bytes), or 0 when the byte starts
// none: overlong forms, surrogates and values past U+10FFFF start none. *cp, when given,
// receives the character.
int utf8_sequence(const unsigned char* t, size_t i, size_t len, char32_t* cp);

// The most bytes of s (len bytes) up to `max` that do not end inside a UTF-8 sequence.
size_t utf8_cut(const char* s, size_t len, size_t max);
// s cut to at most `max` bytes in the same way.
inline std::string utf8_cut(const std::string& s, size_t max)
{
    return s.substr(0, utf8_cut(s.data(), s.size(), max));
}
