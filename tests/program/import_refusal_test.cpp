// Input that is not an export ends the run with exit 1 and one line naming the file, the
// byte and what is wrong, quickly, and without a report.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>

#include "tests/support/batch_run.h"
#include "tests/program/transfer_run.h"
#include "tests/support/env.h"

namespace fs = std::filesystem;

namespace {

// Leaves two arrays open, the export and its root directory, and ends in a comma: whatever is
// appended must bring at least one entry and the closing "]]".
const std::string kHead = "[1,2,{\"progname\":\"x\"},[{\"name\":\"/srv\"},";

// Puts depth directories inside one another below the root, with one file in the innermost.
// nested(1) appends [{"name":"d"},{"name":"f","asize":1}] and then "]]".
std::string nested(size_t depth)
{
    std::string text = kHead;
    for (size_t i = 0; i < depth; ++i)
        text += "[{\"name\":\"d\"},";
    text += "{\"name\":\"f\",\"asize\":1}";
    for (size_t i = 0; i < depth; ++i)
        text += "]";
    return text + "]]";
}

// The fields go in as raw JSON text, unescaped, so a caller can pass bytes and escapes that a
// proper writer would not produce.
std::string file_entry(const std::string& fields)
{
    return kHead + "{" + fields + "}]]";
}

struct Refusal {
    const char* what;
    std::string input;
    // Both texts are searched for within the line, so they need not cover the position or the rest
    // of the wording.
    const char* german;   // part of the line under a German or the C locale
    const char* english;  // the same under an English one
};

// Each input under LANG=de_DE, C and en_US: the line names file, byte and fault in the
// user's language.
TEST(ImportRefusal, BadInputEndsWithOneLineNamingFileByteAndFault)
{
    std::string good = file_entry("\"name\":\"a\",\"asize\":5");
    std::string binary(4096, '\0');
    // 131 is odd, so the low byte takes each of the 256 values once in every 256 steps, and the
    // content is the same on every run.
    for (size_t i = 0; i < binary.size(); ++i)
        binary[i] = (char)(i * 131 + 7);
    // The literal is split because E is a hex digit: written in one piece, "\x7fE" would be read
    // as a single, too large escape.
    binary.replace(0, 4,
                   "\x7f"
                   "ELF");
    const Refusal cases[] = {
        {"truncated", good.substr(0, good.size() - 9), "endet mitten im Export",
         "ends in the middle of the export"},
        {"empty", "", "Datei ist leer", "the file is empty"},
        {"malformed", kHead + "{\"name\":\"a\" \"asize\":1}]]", "fehlt", "missing"},
        {"data behind the end", good + " [1]", "Daten hinter dem Ende", "data behind the end"},
        {"nesting 200000 deep", nested(200000), "zu tief verschachtelt", "nested too deeply"},
        {"number past 64 bits", file_entry("\"name\":\"a\",\"asize\":18446744073709551616"),
         "Zahl über 64 Bit", "number over 64 bits"},
        {"negative size", file_entry("\"name\":\"a\",\"dsize\":-1"), "nicht ganz", "not whole"},
        {"fraction", file_entry("\"name\":\"a\",\"dsize\":1.5"), "nicht ganz", "not whole"},
        {"name not UTF-8", file_entry("\"name\":\"a\xff\""), "kein UTF-8", "not UTF-8"},
        {"name with a slash", file_entry("\"name\":\"a/b\""), "unzulässiger Name",
         "name not allowed"},
        {"name with NUL", file_entry("\"name\":\"a\\u0000b\""), "unzulässiger Name",
         "name not allowed"},
        {"name ..", file_entry("\"name\":\"..\""), "unzulässiger Name", "name not allowed"},
        {"empty name", file_entry("\"name\":\"\""), "unzulässiger Name", "name not allowed"},
        {"no name", file_entry("\"asize\":1"), "ohne Namen", "without a name"},
        {"duplicate files", kHead + "{\"name\":\"a\"},{\"name\":\"a\"}]]", "Name doppelt",
         "name given twice"},
        {"directory beside a file of its name", kHead + "{\"name\":\"a\"},[{\"name\":\"a\"}]]]",
         "Name doppelt", "name given twice"},
        {"wrong major version", "[2,0,{},[{\"name\":\"/\"}]]", "falsche Hauptversion",
         "wrong major version"},
        {"directory without info", "[1,2,{},[]]", "Verzeichnis ohne Angaben",
         "directory without its info"},
        {"size as text", file_entry("\"name\":\"a\",\"asize\":\"5\""), "Text statt Zahl",
         "text instead of a number"},
        {"binary file", binary, "Byte 0: ", "byte 0: "},
    };
    const struct {
        const char* lang;
        bool english;
    } langs[] = {{"de_DE.UTF-8", false}, {"C", false}, {"en_US.UTF-8", true}};
    // One fixture serves all runs: in.json is overwritten for each case, while a karu3.dat left by
    // any of them would fail the check at the end of the loop body.
    BatchFixture f = make_batch_fixture(karu3_test_home() + "/refusal");
    for (const auto& l : langs) {
        auto env = batch_env(f);
        env["LANG"] = l.lang;
        std::string byte = l.english ? "byte" : "Byte";
        for (const Refusal& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " under " + l.lang);
            std::string file = f.work + "/in.json";
            write_text(file, c.input);
            // Started after the input is written, so only the run itself counts against the limit.
            auto start = std::chrono::steady_clock::now();
            RunResult r = run_karu3(f, {"--import", file, "-E", "-I" + f.ini}, env);
            double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            EXPECT_EQ(r.exit_code, 1);
            EXPECT_LT(seconds, 5 * karu3_test_slowdown);
            std::vector<std::string> lines = lines_of(r.err);
            // Qt's own warnings about its standard paths depend on the environment and are not
            // counted as the program's line.
            std::erase_if(lines,
                          [](const std::string& l) { return l.rfind("QStandardPaths", 0) == 0; });
            // Must be an ASSERT, since lines[0] is read right below.
            ASSERT_EQ(lines.size(), 1u) << r.err;
            // Any position will do here; only the binary case fixes it, through its expected text
            // "Byte 0: ".
            EXPECT_TRUE(std::regex_search(
                lines[0], std::regex("^karu3: " + file + ": " + byte + " [0-9]+: ")))
                << lines[0];
            EXPECT_NE(lines[0].find(l.english ? c.english : c.german), std::string::npos)
                << lines[0];
            EXPECT_FALSE(fs::exists(f.work + "/karu3.dat"));
        }
    }
    // The good input beside them is taken.
    write_text(f.work + "/in.json", good);
    // Shows that the shared head and entry frame are accepted, so the refusals above come from
    // what each case changes.
    EXPECT_EQ(
        run_karu3(f, {"--import", f.work + "/in.json", "-E", "-I" + f.ini}, batch_env(f)).exit_code,
        0);
}

// A file that cannot be opened at all says so in the user's language too.
TEST(ImportRefusal, MissingFileIsNamedInTheUsersLanguage)
{
    BatchFixture f = make_batch_fixture(karu3_test_home() + "/missing");
    std::string file = f.work + "/none.json";
    // German is expected for de_DE and C, English for any other language tried, French included.
    // The texts stop before the error number, which is left open.
    const struct {
        const char* lang;
        const char* says;
    } cases[] = {
        {"de_DE.UTF-8", ": nicht lesbar (Fehler "},
        {"C", ": nicht lesbar (Fehler "},
        {"en_US.UTF-8", ": unreadable (error "},
        {"fr_FR.UTF-8", ": unreadable (error "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        auto env = batch_env(f);
        env["LANG"] = c.lang;
        RunResult r = run_karu3(f, {"--import", file, "-E", "-I" + f.ini}, env);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.err.find("karu3: " + file + c.says), std::string::npos) << r.err;
    }
}

TEST(ImportRefusal, TruncatedFileNamesItsLastByte)
{
    BatchFixture f = make_batch_fixture(karu3_test_home() + "/cut");
    std::string text = file_entry("\"name\":\"a\",\"asize\":5");
    // Takes off "}]]", so the text stops right after the digit 5 and nothing before the end is
    // wrong.
    text.resize(text.size() - 3);
    write_text(f.work + "/cut.json", text);
    RunResult r =
        run_karu3(f, {"--import", f.work + "/cut.json", "-E", "-I" + f.ini}, batch_env(f));
    EXPECT_EQ(r.exit_code, 1);
    // Positions count from 0, so the size of the text is the place just behind its last byte. The
    // capital B expects the German wording, as LANG stays as batch_env leaves it.
    EXPECT_NE(r.err.find("Byte " + std::to_string(text.size()) + ":"), std::string::npos) << r.err;
}

}  // namespace
