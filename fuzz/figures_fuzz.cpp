// Size texts, share texts and report lines for any figures and names: the texts fit their
// buffers and say the figure, a report line is one line of 40 name columns with the figures
// in full.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "chart/entries.h"
#include "fuzz/fuzz_support.h"
#include "shell/names.h"
#include "window/report.h"

// Works out the unit a second time from the raw byte count, so that suffix, number and rounding
// are each tested against the figure itself.
static void check_size_text(uint64_t bytes)
{
    char text[32];
    // Filled with a non-zero byte so that a missing terminator shows: strnlen then runs past 15
    // and the length check fails.
    memset(text, 'x', sizeof text);
    FUZZ_CHECK(format_size_text(bytes, text) == text);
    size_t len = strnlen(text, sizeof text);
    FUZZ_CHECK(len < 16 && len >= 3 && text[0] == ' ' && text[len - 1] == 'B');
    struct Unit {
        const char* suffix;
        double scale, step;  // step: the last digit's worth
    };
    static const Unit units[] = {{"B", 1, 1},
                                 {"KB", 1024.0, 1},
                                 {"MB", 1048576.0, 0.1},
                                 {"GB", 1073741824.0, 0.1},
                                 {"TB", 1099511627776.0, 0.1}};
    // The steps are uneven: 1024 bytes stay in B and 1025 turn to KB, but MB lasts until 4 GB and
    // GB until 4 TB, so 3 GB must read as 3072 MB.
    int u = bytes >= (4ull << 40)   ? 4
            : bytes >= (4ull << 30) ? 3
            : bytes > 1048576       ? 2
            : bytes > 1024          ? 1
                                    : 0;
    size_t sl = strlen(units[u].suffix);
    FUZZ_CHECK(strcmp(text + len - sl, units[u].suffix) == 0);
    // The larger units end in B too, so for plain bytes the character before it must not be a
    // letter.
    FUZZ_CHECK(u != 0 || !std::isalpha((unsigned char)text[len - 2]));
    char* end = nullptr;
    double shown = strtod(text, &end);
    FUZZ_CHECK(end == text + len - sl);
    double exact = (double)bytes / units[u].scale;
    // Allows half of the last digit for rounding, plus a relative error of about single precision.
    // 1536 bytes are exactly 1.5 KB, so 1 and 2 both pass.
    FUZZ_CHECK(std::fabs(shown - exact) <= exact * 1.2e-7 + units[u].step * 0.5 + 1e-9);
}

static void check_share(uint64_t part, uint64_t total, LONG index)
{
    // The larger figure becomes the total, which is then zero only when both are; in that case
    // just the range 0 to 100 is tested.
    if (part > total) std::swap(part, total);
    char text[32];
    format_share_text(index, part, total, text);
    size_t len = strnlen(text, sizeof text);
    FUZZ_CHECK(len < 16 && len >= 3 && text[len - 1] == '%');
    double shown = strtod(text, nullptr);
    FUZZ_CHECK(shown >= 0 && shown <= 100);
    if (total) FUZZ_CHECK(std::fabs(shown - 100.0 * (double)part / (double)total) <= 0.5 + 1e-9);
}

// The number after `label` in a report line, and the columns it fills.
static uint64_t field(const std::string& line, size_t* at, const char* label, size_t* columns)
{
    size_t p = line.find(label, *at);
    FUZZ_CHECK(p != std::string::npos);
    p += strlen(label);
    size_t start = p;
    while (p < line.size() && line[p] == ' ')
        p++;
    char* end = nullptr;
    uint64_t v = strtoull(line.c_str() + p, &end, 10);
    FUZZ_CHECK(end > line.c_str() + p);
    *at = (size_t)(end - line.c_str());
    *columns = *at - start;
    return v;
}

static void check_report_line(char mark, const std::string& path, const uint64_t* n)
{
    std::string out = "before";
    append_report_line(out, mark, path, n[0], n[1], n[2], n[3]);
    FUZZ_CHECK(out.compare(0, 6, "before") == 0);
    std::string line = out.substr(6);
    FUZZ_CHECK(line.size() > 4 && line.compare(line.size() - 2, 2, "\r\n") == 0);
    FUZZ_CHECK(fuzz_no_control_bytes(line.substr(0, line.size() - 2)));  // one line, whole
    FUZZ_CHECK(line[0] == mark && line.compare(1, 2, " [") == 0);
    // Searched from the end, because the name itself may contain this label; behind the real one
    // only figures follow.
    size_t close = line.rfind("]  Alloc ");
    FUZZ_CHECK(close != std::string::npos && close >= 3);
    std::string column = line.substr(3, close - 3);
    size_t counted = 0;
    FUZZ_CHECK(utf8_prefix_bytes(column, 1u << 20, &counted) == column.size());
    FUZZ_CHECK(counted == 40);
    // The name's beginning, never a character cut in two, then blanks.
    std::string escaped = escaped_name(path);
    size_t keep = 0;
    while (keep < column.size() && keep < escaped.size() && column[keep] == escaped[keep])
        keep++;
    FUZZ_CHECK(column.find_first_not_of(' ', keep) == std::string::npos);
    // Steps through the escaped name by whole characters; a cut inside one makes boundary jump
    // past keep. After 39 single bytes and half of a two-byte character, keep is 40 but boundary
    // 41.
    size_t boundary = 0;
    while (boundary < keep)
        boundary += utf8_char_bytes(escaped, boundary);
    FUZZ_CHECK(boundary == keep);
    size_t at = close, cols = 0;
    static const char* const labels[] = {"]  Alloc ", "  File ", "  al ", "  fi "};
    static const size_t widths[] = {9, 9, 4, 4};
    for (int i = 0; i < 4; i++) {
        FUZZ_CHECK(field(line, &at, labels[i], &cols) == n[i]);
        // The widths are minimums: short figures are padded, long ones widen the line instead of
        // losing digits.
        FUZZ_CHECK(cols >= widths[i]);
    }
    FUZZ_CHECK(at == line.size() - 2);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    uint64_t a = in.ConsumeIntegral<uint64_t>();
    uint64_t b = in.ConsumeIntegral<uint64_t>();
    // Figures near the unit boundaries are the interesting ones.
    int shift = in.ConsumeIntegralInRange(0, 63);
    // Shift 10 gives 1021 to 1027. With shift 0 a negative offset can wrap round to the top of the
    // range, which is a valid figure too.
    uint64_t near = (uint64_t(1) << shift) + (uint64_t)in.ConsumeIntegralInRange<int>(-3, 3);
    for (uint64_t v : {a, b, near, a >> shift})
        check_size_text(v);
    // Two buffers, as format_size_text returns the one it is given; a shared one would be compared
    // with itself.
    char ta[32], tb[32];
    if (size_text_key(a) == size_text_key(near))
        FUZZ_CHECK(strcmp(format_size_text(a, ta), format_size_text(near, tb)) == 0);
    check_share(a, b, in.ConsumeIntegralInRange<LONG>(0, 3));
    check_share(a >> shift, a, 0);
    uint64_t n[4] = {a, b, near, in.ConsumeIntegral<uint64_t>()};
    char mark = in.ConsumeBool() ? '#' : '*';
    check_report_line(mark, in.ConsumeRemainingBytesAsString(), n);
    return 0;
}
