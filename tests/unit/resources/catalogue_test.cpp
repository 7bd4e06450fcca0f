// Every text the user reads exists in German and English: the string table by id, the
// templates' texts through the English catalogue; and the language follows the environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "resources/karu3_dialog.h"
#include "resources/resources.h"

namespace {

// Where a template text stands, for the failure message.
struct Use {
    // Ids joined from the outside in: item 7 of a submenu under item 3 of menu 1 stands as "menu
    // 1/3/7".
    std::string where;
    std::string text;
};

// Appends the texts of a menu depth first, each item ahead of its submenu. An item with both a
// text and a submenu gives entries for both; one without text adds none itself, but its submenu is
// still walked.
void collect_menu(const PMMENUTEMPLATE* m, const std::string& where, std::vector<Use>* uses)
{
    // A null menu counts as one without items, because m is tested before its count is read.
    for (ULONG i = 0; m && i < m->count; i++) {
        const PMMENUITEMDEF& d = m->items[i];
        if (d.text) uses->push_back({where + "/" + std::to_string(d.id), d.text});
        if (d.submenu) collect_menu(d.submenu, where + "/" + std::to_string(d.id), uses);
    }
}

std::vector<Use> template_texts()
{
    std::vector<Use> uses;
    for (ULONG i = 0; i < karu3_menu_count; i++)
        collect_menu(&karu3_menus[i], "menu " + std::to_string(karu3_menus[i].id), &uses);
    for (ULONG i = 0; i < karu3_dialog_count; i++) {
        const PMDLGTEMPLATE& t = karu3_dialogs[i];
        // A dialog's own text is filed under the bare dialog id, a control's under dialog id and
        // control id.
        std::string where = "dialog " + std::to_string(t.id);
        if (t.text) uses.push_back({where, t.text});
        for (ULONG c = 0; c < t.ccontrols; c++)
            if (t.controls[c].text)
                uses.push_back(
                    {where + "/" + std::to_string(t.controls[c].id), t.controls[c].text});
    }
    return uses;
}

// Drive letters, figures, file and font names and "Segment n" read the same in English.
bool has_words(const std::string& text)
{
    // The whole text has to match one alternative, and the first takes anything without a
    // lower-case ASCII letter, so "OK", "C:" and the empty text count as wordless. "Segment 12"
    // matches the second; "Segment 12 x" matches none and needs a translation.
    static const std::regex wordless("[^a-z]*|Segment [0-9]+|[0-9]*\\.[A-Za-z ]+|KARU3 V[0-9.]+");
    return !std::regex_match(text, wordless);
}

// Null columns become empty strings. emplace keeps the first of two rows with the same German
// text, so a repeated text makes the map smaller than the table, which the size check in the
// template test relies on.
std::map<std::string, std::string> english_by_german()
{
    std::map<std::string, std::string> m;
    for (ULONG i = 0; i < karu3_english_count; i++)
        m.emplace(karu3_english[i].german ? karu3_english[i].german : "",
                  karu3_english[i].english ? karu3_english[i].english : "");
    return m;
}

// The printf conversions of a text in order ("%c", "%s", "%lu"), so both languages take the
// same arguments.
std::string conversions(const char* text)
{
    // Flags, width and precision belong to the match, so "%5lu" and "%lu" count as different. "%%"
    // is listed as a conversion too. For "%s: %lu" the result is "%s %lu " with a blank after
    // each.
    static const std::regex conv("%[-+ #0-9.]*(hh|h|ll|l|z|j|t)?[a-zA-Z%]");
    std::string s = text, out;
    for (auto it = std::sregex_iterator(s.begin(), s.end(), conv); it != std::sregex_iterator();
         ++it) {
        std::string c = it->str();
        out += c + " ";
    }
    return out;
}

// The mnemonic letter after "~", lower case; 0 without one.
char mnemonic(const std::string& text)
{
    // A "~" at the very end marks no letter and gives 0 like a text without one; "Sp~eichern"
    // gives 'e'.
    size_t t = text.find('~');
    return t == std::string::npos || t + 1 >= text.size() ? 0 : (char)tolower(text[t + 1]);
}

}  // namespace

TEST(Catalogue, EveryStringIdHasAGermanAndAnEnglishTextTakingTheSameArguments)
{
    std::set<ULONG> ids;
    for (ULONG i = 0; i < karu3_string_count; i++) {
        const PMSTRINGDEF& s = karu3_strings[i];
        EXPECT_TRUE(ids.insert(s.id).second) << "id " << s.id << " twice";
        // These two stop the test at the first missing text, since conversions() below builds a
        // string from the pointer and must not get null.
        ASSERT_TRUE(s.text && *s.text) << "id " << s.id << " lacks its German text";
        ASSERT_TRUE(s.english && *s.english)
            << "id " << s.id << " (\"" << s.text << "\") lacks its English text";
        EXPECT_EQ(conversions(s.text), conversions(s.english)) << "id " << s.id;
    }
}

// What an import, a saved scan or a pattern is refused for: each fault its own words, in
// German, and in English without a German word left in it.
TEST(Catalogue, EachReadingFaultHasItsOwnWordsInBothLanguages)
{
    // Both ends of a range are included and ids are compared as numbers, so a fault whose id lies
    // between two bounds is checked without a change here.
    const ULONG ranges[][2] = {{IDS_READ_AT, IDS_READ_STOPPED},
                               {IDS_JSON_OTHER, IDS_JSON_CUT},
                               {IDS_PATTERN_EMPTY, IDS_PATTERN_FNMATCH}};
    // Case and word ends matter: "Name doppelt" is caught, while the English "name given twice"
    // passes. An English text with a capitalised "Name" as a word of its own would fail.
    static const std::regex german(
        "[äöüÄÖÜß]|\\b(nicht|kein|keine|Fehler|Datei|fehlt|ohne|Zahl|"
        "Name|doppelt|statt|Muster|Laufwerk)\\b");
    // Shared by all three ranges, so a text used for a pattern fault may not reappear among the
    // import faults either.
    std::map<std::string, ULONG> by_german, by_english;
    int seen = 0;
    for (const auto& range : ranges) {
        for (ULONG i = 0; i < karu3_string_count; i++) {
            const PMSTRINGDEF& s = karu3_strings[i];
            if (s.id < range[0] || s.id > range[1]) continue;
            ++seen;
            // A failed emplace leaves the earlier entry alone, so the lookup in the message names
            // the id that had the text first.
            EXPECT_TRUE(by_german.emplace(s.text, s.id).second)
                << s.id << " reads as " << by_german[s.text] << ": " << s.text;
            EXPECT_TRUE(by_english.emplace(s.english, s.id).second)
                << s.id << " reads as " << by_english[s.english] << ": " << s.english;
            EXPECT_FALSE(std::regex_search(s.english, german)) << s.id << ": " << s.english;
        }
    }
    // Without this, ranges that match no id would let the test pass with nothing checked.
    EXPECT_GT(seen, 40);
}

// A text with its arguments put in is whole however long they are, in either language.
TEST(Catalogue, AFormattedTextIsWholeInTheUsersLanguage)
{
    // 5 + 5000 + 5 = 5010 characters, so a result cut to a fixed buffer of a few kilobytes would
    // differ. The offset 12345678901 does not fit in 32 bits and shows a conversion that is too
    // narrow.
    std::string file = "/srv/" + std::string(5000, 'x') + ".json";
    const struct {
        const char* lang;
        std::string line;
    } cases[] = {
        {"de_DE.UTF-8", file + ": Byte 12345678901: Name doppelt"},
        {"C", file + ": Byte 12345678901: Name doppelt"},
        {"en_US.UTF-8", file + ": byte 12345678901: name given twice"},
    };
    for (const auto& c : cases) {
        // LANG decides only while LANGUAGE, LC_ALL and LC_MESSAGES are unset or empty. The
        // language has to be looked up anew for each text, as it changes between rounds.
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(
            karu3_textf(IDS_READ_AT, file.c_str(), 12345678901ull, karu3_text(IDS_READ_DUPLICATE)),
            c.line)
            << c.lang;
    }
    // Leaves a German locale behind instead of the English one of the last case.
    setenv("LANG", "C.UTF-8", 1);
}

TEST(Catalogue, EveryTemplateTextHasItsEnglishAndEveryRowIsUsed)
{
    std::map<std::string, std::string> english = english_by_german();
    EXPECT_EQ(english.size(), karu3_english_count) << "a German text has two rows";
    std::set<std::string> used;
    std::string missing;
    for (const Use& u : template_texts()) {
        // Recorded before the wordless texts are skipped, so a table row for such a text still
        // counts as used.
        used.insert(u.text);
        if (!has_words(u.text)) continue;
        auto it = english.find(u.text);
        // An empty translation counts as none. Misses are gathered so that one failure lists them
        // all with their places.
        if (it == english.end() || it->second.empty()) {
            missing += "  " + u.where + ": \"" + u.text + "\"\n";
            continue;
        }
        // The accelerator text and the mnemonic survive the translation.
        EXPECT_EQ(u.text.find('\t') == std::string::npos,
                  it->second.find('\t') == std::string::npos)
            << u.where << ": " << it->second;
        // Only the presence of a mnemonic is compared; the letter may change with the language, as
        // from "~Datei" to "~File".
        EXPECT_EQ(mnemonic(u.text) != 0, mnemonic(it->second) != 0)
            << u.where << ": " << it->second;
    }
    EXPECT_EQ(missing, "") << "texts without English:\n" << missing;
    // The opposite direction: a row whose German text was reworded in the template no longer
    // matches anything and shows up here.
    for (const auto& [german, en] : english)
        EXPECT_TRUE(used.count(german)) << "no template uses \"" << german << "\"";
}

TEST(Catalogue, MnemonicsAreUniqueWithinEachMenuInBothLanguages)
{
    std::map<std::string, std::string> english = english_by_german();
    std::vector<const PMMENUTEMPLATE*> menus;
    for (ULONG i = 0; i < karu3_menu_count; i++)
        menus.push_back(&karu3_menus[i]);
    // Submenus are appended while the list is walked, which reaches every depth. The index and the
    // size read anew each round are needed, because push_back may move the elements and invalidate
    // iterators.
    for (size_t k = 0; k < menus.size(); k++)
        for (ULONG i = 0; i < menus[k]->count; i++)
            if (menus[k]->items[i].submenu) menus.push_back(menus[k]->items[i].submenu);
    for (const PMMENUTEMPLATE* m : menus)
        for (int language = 0; language < LANGUAGE_COUNT; language++) {
            // Fresh for each menu and language, so a letter may recur in another menu or in the
            // other language.
            std::map<char, std::string> seen;
            for (ULONG i = 0; i < m->count; i++) {
                if (!m->items[i].text) continue;
                std::string text = m->items[i].text;
                // Texts without a row stay German. Testing with count first keeps operator[] from
                // adding an empty translation.
                if (language == LANGUAGE_ENGLISH && english.count(text)) text = english[text];
                char c = mnemonic(text);
                if (!c) continue;
                EXPECT_TRUE(seen.emplace(c, text).second)
                    << "\"" << text << "\" and \"" << seen[c] << "\" share ~" << c;
            }
        }
}

TEST(Language, GermanForDeCAndPosixEnglishForEveryOtherLocale)
{
    // A matching start is not enough: "dsb_DE.UTF-8" and "Cyrl" begin like "de" and "C" but are
    // English. In a list such as "en:de" the first entry decides.
    const struct {
        const char* locale;
        ULONG language;
    } cases[] = {
        {"de_DE.UTF-8", LANGUAGE_GERMAN},
        {"de", LANGUAGE_GERMAN},
        {"de_AT@euro", LANGUAGE_GERMAN},
        {"de:en", LANGUAGE_GERMAN},
        {"C", LANGUAGE_GERMAN},
        {"C.UTF-8", LANGUAGE_GERMAN},
        {"POSIX", LANGUAGE_GERMAN},
        {"", LANGUAGE_GERMAN},
        {"en_US.UTF-8", LANGUAGE_ENGLISH},
        {"en:de", LANGUAGE_ENGLISH},
        {"fr_FR.UTF-8", LANGUAGE_ENGLISH},
        {"dsb_DE.UTF-8", LANGUAGE_ENGLISH},
        {"Cyrl", LANGUAGE_ENGLISH},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DosLanguageOf(c.locale), c.language) << c.locale;
}

TEST(Language, TheFirstVariableSetDecidesInGettextsOrder)
{
    // In order of precedence; values[i] of a case belongs to vars[i], with null for a variable
    // that is not set at all.
    const char* const vars[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    const struct {
        const char* values[4];
        ULONG language;
    } cases[] = {
        {{nullptr, nullptr, nullptr, nullptr}, LANGUAGE_GERMAN},
        {{nullptr, nullptr, nullptr, "en_US.UTF-8"}, LANGUAGE_ENGLISH},
        {{nullptr, nullptr, "de_DE.UTF-8", "en_US.UTF-8"}, LANGUAGE_GERMAN},
        {{nullptr, "en_GB.UTF-8", "de_DE.UTF-8", "C"}, LANGUAGE_ENGLISH},
        {{"de", "en_GB.UTF-8", nullptr, nullptr}, LANGUAGE_GERMAN},
        {{"", "", "", "fr_FR.UTF-8"}, LANGUAGE_ENGLISH},  // empty counts as not set
        {{nullptr, "C", nullptr, "en_US.UTF-8"}, LANGUAGE_GERMAN},
    };
    for (const auto& c : cases) {
        // All four are set or removed in every case, so neither the caller's environment nor the
        // previous case shows through.
        for (int i = 0; i < 4; i++)
            if (c.values[i])
                setenv(vars[i], c.values[i], 1);
            else
                unsetenv(vars[i]);
        // In the fourth case LC_ALL is the first one set, so en_GB gives English although
        // LC_MESSAGES says German. The message prints "-" for null, which must not be streamed as
        // a string.
        EXPECT_EQ(DosQueryLanguage(), c.language)
            << (c.values[0] ? c.values[0] : "-") << " " << (c.values[1] ? c.values[1] : "-") << " "
            << (c.values[2] ? c.values[2] : "-") << " " << (c.values[3] ? c.values[3] : "-");
    }
}
