// Texts dropped on a window and font names from the profile: a colour is six hex digits and
// nothing more, a font name keeps PM's "size.face" form, and any text gives a usable font.
#include <QGuiApplication>

#include <cctype>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/gpi/gpi_surface.h"
#include "platform/win/win_private.h"

static std::string trimmed(const std::string& s)
{
    size_t a = 0, b = s.size();
    while (a < b && std::isspace((unsigned char)s[a]))
        a++;
    while (b > a && std::isspace((unsigned char)s[b - 1]))
        b--;
    return s.substr(a, b - a);
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz_home();
    static QGuiApplication app(*argc, *argv);  // fonts come from the desktop's font set
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text((const char*)data, size);
    WinDropKind kind = WD_FONT;
    ULONG rgb = 0xDEADBEEF;
    std::string font = "unchanged";
    bool taken = win_drop_parse_text(text, &kind, &rgb, &font);
    std::string t = trimmed(text);
    if (taken && kind == WD_COLOR) {
        FUZZ_CHECK(t.size() == 7 && t[0] == '#');
        FUZZ_CHECK(rgb <= 0xFFFFFF && rgb == std::strtoul(t.c_str() + 1, nullptr, 16));
        FUZZ_CHECK(font == "unchanged");
    } else if (taken) {
        FUZZ_CHECK(kind == WD_FONT && font == t && !font.empty() && font.size() <= 36);
        size_t dot = font.find('.');
        FUZZ_CHECK(dot != std::string::npos && dot > 0 && dot + 1 < font.size());
        for (size_t i = 0; i < dot; i++)
            FUZZ_CHECK(std::isdigit((unsigned char)font[i]));
        FUZZ_CHECK(rgb == 0xDEADBEEF);
    } else {
        FUZZ_CHECK(rgb == 0xDEADBEEF && font == "unchanged");
    }
    // Whatever the name, the font has a size a painter can use.
    std::string name = text.substr(0, text.find('\0'));
    QFont f = gpi_font_from_name(name.c_str());
    FUZZ_CHECK(f.pointSize() > 0);
    if (taken && kind == WD_FONT) {
        QFont dropped = gpi_font_from_name(font.c_str());
        // The size's digits, read no further than a size can go (atoi overflows on many).
        int points = 0;
        for (size_t i = 0; std::isdigit((unsigned char)font[i]) && points < 1000; i++)
            points = points * 10 + (font[i] - '0');
        if (points > 0 && points < 1000) FUZZ_CHECK(dropped.pointSize() == points);
    }
    return 0;
}
