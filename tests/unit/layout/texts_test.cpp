// Every text the program puts in a message box or on stderr comes from the catalogue, where it
// has its German and its English: a literal with words there would be one language only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

static const fs::path source_dir = KARU3_SOURCE_DIR;

namespace {

// The calls whose texts a user reads.
const char* const kCalls[] = {"WinMessageBox(", "fprintf(stderr,", "fputs("};

// The program's name, the window system's call names that the debugging boxes show, and
// printf conversions are no words of a language.
bool has_words(std::string literal)
{
    static const std::regex no_words(
        R"(%[-+ #0-9.]*(hh|h|ll|l|z)?[a-zA-Z]|\\[nt]|\bkaru3\b|\bKARU3\b|\b(null|false|loadmenu|popup|DosSetDefaultDisk|DosQueryCurrentDisk)\b)");
    literal = std::regex_replace(literal, no_words, " ");
    static const std::regex word("[A-Za-z\xC3\x80-\xC3\xBF]{2,}");
    return std::regex_search(literal, word);
}

// The arguments of the call that starts at `at` (just behind its '('), up to its ')'.
std::string arguments(const std::string& text, size_t at)
{
    int depth = 1;
    bool quoted = false;
    size_t i = at;
    for (; i < text.size() && depth > 0; ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        }
    }
    return text.substr(at, i - at);
}

// "file:line: literal" for each literal with words among the arguments of a user-facing call.
std::vector<std::string> one_language_texts(const std::string& name, const std::string& text)
{
    static const std::regex literal(R"("(?:[^"\\]|\\.)*")");
    std::vector<std::string> found;
    for (const char* call : kCalls) {
        for (size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
            std::string args = arguments(text, at + std::strlen(call));
            // fputs writes to stderr only when its last argument says so.
            if (std::string(call) == "fputs(" && args.find("stderr") == std::string::npos) continue;
            for (auto it = std::sregex_iterator(args.begin(), args.end(), literal);
                 it != std::sregex_iterator(); ++it) {
                if (!has_words(it->str())) continue;
                int line = 1 + (int)std::count(text.begin(), text.begin() + (long)at, '\n');
                found.push_back(name + ":" + std::to_string(line) + ": " + it->str());
            }
        }
    }
    return found;
}

}  // namespace

TEST(Texts, NoMessageBoxOrStderrLineOfTheProgramIsALiteralInOneLanguage)
{
    std::vector<std::string> found;
    for (const char* dir : {"shell", "scan", "chart", "settings", "window", "resources", "tools"}) {
        for (const auto& entry : fs::recursive_directory_iterator(source_dir / dir)) {
            if (entry.path().extension() != ".cpp") continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            auto more =
                one_language_texts(fs::relative(entry.path(), source_dir).string(), text.str());
            found.insert(found.end(), more.begin(), more.end());
        }
    }
    std::string all;
    for (const std::string& f : found)
        all += f + "\n";
    EXPECT_TRUE(found.empty()) << "give these an IDS_ id with German and English:\n" << all;
}

TEST(Texts, TheRuleItselfCatchesLiteralsWithWords)
{
    const struct {
        const char* code;
        bool caught;
    } cases[] = {
        {R"(WinMessageBox(HWND_DESKTOP, owner, "Nicht gestartet", caption, 0, MB_OK);)", true},
        {R"(WinMessageBox(HWND_DESKTOP, o, karu3_text(IDS_X), "Drive not changed", 0, f(1));)",
         true},
        {R"(std::fprintf(stderr, "karu3: %s: kein Speicher\n", name);)", true},
        {R"(std::fputs("out of memory\n", stderr);)", true},
        {R"(WinMessageBox(HWND_DESKTOP, o, karu3_text(IDS_X), karu3_text(IDS_Y), 0, MB_OK);)",
         false},
        {R"(std::fprintf(stderr, "karu3: %s\n", error.c_str());)", false},
        {R"(std::fprintf(stderr, "%s: %s (%s)\n", a, b, c);)", false},
        {R"(std::fputs("Wörter", stdout);)", false},
        {R"(WinMessageBox(HWND_DESKTOP, client, "null", "loadmenu", 0, MB_OK);)", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(!one_language_texts("x.cpp", c.code).empty(), c.caught) << c.code;
}
