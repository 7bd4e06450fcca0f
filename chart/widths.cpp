// Text widths of the chart entries: size and share texts, names, and the widest of each.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "chart/entries.h"
#include "chart/widths.h"
#include "platform/gpi.h"
#include "shell/globals.h"
#include "shell/names.h"
#include "shell/parts.h"

// Where a following text would start: the last character position minus the first.
LONG text_width(HPS ps, const char* text, size_t len)
{
    if (len == 0) return 0;
    POINTL box[TXTBOX_COUNT];
    if (!GpiQueryTextBox(ps, static_cast<LONG>(len), text, TXTBOX_COUNT, box)) return 0;
    return box[TXTBOX_CONCAT].x;
}

// Texts and widths of one drawing. Big directories repeat the same few texts for many
// different counts, so each count key is formatted once and each distinct text measured once.
// The keys sit in an open-addressed table, as the lookups run once per entry.
struct MeasuredText {
    char text[16];
    LONG width;
};
struct TextCache {
    std::vector<uint64_t> keys;  // 0 marks a free slot; a key of 0 is stored as key_zero
    std::vector<LONG> slot_text;
    std::vector<MeasuredText> texts;
    LONG key_zero = -1;
    std::unordered_map<std::string, LONG> widths;
};

// Where a key is in the table, or the free place it would take.
static size_t key_place(const TextCache& cache, uint64_t key)
{
    size_t mask = cache.keys.size() - 1;
    size_t i = (key * 0x9E3779B97F4A7C15ull) >> 20 & mask;
    while (cache.keys[i] != key && cache.keys[i] != 0)
        i = (i + 1) & mask;
    return i;
}

static LONG* find_slot(TextCache& cache, uint64_t key)
{
    if (key == 0) return &cache.key_zero;
    if (cache.keys.empty() || cache.texts.size() * 2 >= cache.keys.size()) {
        std::vector<uint64_t> old_keys(std::max<size_t>(64, cache.keys.size() * 2), 0);
        std::vector<LONG> old_texts(old_keys.size(), -1);
        old_keys.swap(cache.keys);
        old_texts.swap(cache.slot_text);
        for (size_t i = 0; i < old_keys.size(); i++)
            if (old_keys[i]) *find_slot(cache, old_keys[i]) = old_texts[i];
    }
    size_t i = key_place(cache, key);
    if (cache.keys[i] == 0) {
        cache.keys[i] = key;
        cache.slot_text[i] = -1;
    }
    return &cache.slot_text[i];
}

// The text of a key already in the cache, or -1; the cache stays as it is, so parts may look
// up at the same time.
static LONG peek_slot(const TextCache& cache, uint64_t key)
{
    if (key == 0) return cache.key_zero;
    if (cache.keys.empty()) return -1;
    size_t i = key_place(cache, key);
    return cache.keys[i] == key ? cache.slot_text[i] : -1;
}

template <class Format>
static const MeasuredText& cached_text(HPS ps, TextCache& cache, uint64_t key, Format format)
{
    LONG* slot = find_slot(cache, key);
    if (*slot < 0) {
        MeasuredText t;
        format(t.text);
        auto [w, unmeasured] = cache.widths.try_emplace(t.text, 0);
        if (unmeasured) w->second = text_width(ps, t.text, strlen(t.text));
        t.width = w->second;
        *slot = static_cast<LONG>(cache.texts.size());
        cache.texts.push_back(t);
    }
    return cache.texts[*slot];
}

static const MeasuredText& size_text(HPS ps, TextCache& cache, uint64_t bytes)
{
    return cached_text(ps, cache, size_text_key(bytes),
                       [bytes](char* text) { format_size_text(bytes, text); });
}

static const MeasuredText& share_text(HPS ps, TextCache& cache, LONG index, uint64_t part,
                                      uint64_t total)
{
    return cached_text(ps, cache, share_text_key(index, part, total),
                       [&](char* text) { format_share_text(index, part, total, text); });
}

// Advances of single characters of one font, each measured once from a run of it, so a
// name's width can be estimated without laying it out.
struct Advances {
    // In 32nds of a pixel, the width of a run of 32 (-1: not measured; bytes from 0x80 never
    // are): the sum of a name's is exact, in any order.
    LONG ascii[256];
    std::unordered_map<std::string, LONG> other;
};

static const int kRunCopies = 32;

static LONG run_width(HPS ps, const char* ch, size_t len)
{
    std::string run;
    for (int i = 0; i < kRunCopies; i++)
        run.append(ch, len);
    return text_width(ps, run.data(), run.size());
}

// A table for one measuring of names, on the measuring call's own stack: a table kept per
// thread would need memory to register its destructor at the thread's first drawing, and
// that may come when there is none.
static void reset_advances(Advances* table)
{
    for (int c = 0; c < 256; c++)
        table->ascii[c] = -1;
}

// How names are shown: as they are, or in the display form of the full paths they hold.
struct NameForm {
    bool from_path;
    ULONG max_len;
};

static std::string shown(const std::string& name, const NameForm& form)
{
    return form.from_path ? display_name(name, form.max_len) : name;
}

// The advance of one character, in 32nds of a pixel.
static LONG char_advance(HPS ps, Advances& adv, const char* ch, size_t len)
{
    unsigned char c = static_cast<unsigned char>(*ch);
    if (len == 1 && c < 0x80) {
        if (adv.ascii[c] < 0) adv.ascii[c] = run_width(ps, ch, 1);
        return adv.ascii[c];
    }
    auto [it, fresh] = adv.other.try_emplace(std::string(ch, len));
    if (fresh) it->second = run_width(ps, ch, len);
    return it->second;
}

// The width of the shown name from the advances of its characters, without building it.
static double estimated_width(HPS ps, Advances& adv, const std::string& name, const NameForm& form)
{
    size_t from = 0;
    size_t chars = SIZE_MAX;  // characters shown before "..."
    int64_t sum = 0;
    if (form.from_path) {
        const void* slash = memrchr(name.data(), '\\', name.size());
        if (slash) from = static_cast<size_t>(static_cast<const char*>(slash) - name.data()) + 1;
        if (form.max_len > 4) {
            size_t counted = 0;
            for (size_t i = from; i < name.size() && counted <= form.max_len; counted++)
                i += utf8_char_bytes(name, i);
            if (counted > form.max_len) {
                chars = form.max_len - 3;
                sum = 3 * char_advance(ps, adv, ".", 1);
            }
        }
    }
    // A backslash inside a name is shown as a sign that usually comes from a fallback font,
    // whose advance in a run of its own is no good guide: such rare names are measured.
    const char* mark =
        static_cast<const char*>(memchr(name.data() + from, '\xEF', name.size() - from));
    if (form.from_path && mark &&
        name.find(backslash_mark, mark - name.data()) != std::string::npos) {
        std::string text = shown(name, form);
        return text_width(ps, text.data(), text.size());
    }
    size_t i = from;
    // Plain ASCII of measured characters is the rule: added up without further ado.
    if (chars == SIZE_MAX) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(name.data());
        size_t end = name.size();
        for (LONG a; i < end && (a = adv.ascii[p[i]]) >= 0; i++)
            sum += a;
        if (i == end) return static_cast<double>(sum) / kRunCopies;
    }
    for (; i < name.size() && chars > 0; chars--) {
        size_t len = static_cast<unsigned char>(name[i]) < 0x80 ? 1 : utf8_char_bytes(name, i);
        sum += char_advance(ps, adv, &name[i], len);
        i += len;
    }
    return static_cast<double>(sum) / kRunCopies;
}

// The estimate of a name of printable ASCII whose characters are all measured, shown whole,
// as estimated_width gives it; false for any other name (one that may be cut, other bytes),
// which estimated_width is left to. Only reads the table, so parts may run at the same time.
static bool plain_estimate(const Advances& adv, const std::string& name, const NameForm& form,
                           double* width)
{
    size_t from = 0;
    if (form.from_path) {
        const void* slash = memrchr(name.data(), '\\', name.size());
        if (slash) from = static_cast<size_t>(static_cast<const char*>(slash) - name.data()) + 1;
        if (form.max_len > 4 && name.size() - from > form.max_len) return false;
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(name.data());
    int64_t sum = 0;
    for (size_t i = from; i < name.size(); i++) {
        LONG a = adv.ascii[p[i]];
        if (a < 0) return false;
        sum += a;
    }
    *width = static_cast<double>(sum) / kRunCopies;
    return true;
}

// The estimates of a huge directory's names, made in parts at the same time; the names that
// plain_estimate leaves are marked.
struct Estimates {
    const DirEntry* entries;
    LONG n;
    const Advances* adv;
    NameForm form;
    int parts;
    std::pair<double, LONG>* guess;
    char* left;
};

static void estimate_part(void* arg, int part)
{
    Estimates* e = static_cast<Estimates*>(arg);
    LONG from, to;
    part_range(e->n, e->parts, part, &from, &to);
    for (LONG i = from; i < to; i++) {
        double w = 0;
        e->left[i] = !plain_estimate(*e->adv, e->entries[i].name, e->form, &w);
        e->guess[i] = {w, i};
    }
}

// From this many names on, the printable ASCII is measured first and the names are estimated
// in parts.
const LONG kEstimatesInParts = 1 << 16;

// Measures the names that can be the widest; returns the widest width.
static LONG measure_names(HPS ps, LONG n, DirEntry* entries, const NameForm& form)
{
    LONG widest = 0;
    if (n <= MEASURED_NAMES) {
        for (LONG i = 0; i < n; i++) {
            DirEntry& e = entries[i];
            std::string name = shown(e.name, form);
            e.name_width = text_width(ps, name.data(), name.size());
            widest = std::max(widest, e.name_width);
        }
        return widest;
    }
    Advances adv;
    reset_advances(&adv);
    std::vector<std::pair<double, LONG>> guess(n);
    std::vector<char> left(n, 1);
    if (n >= kEstimatesInParts) {
        for (char c = 0x20; c < 0x7F; c++)
            char_advance(ps, adv, &c, 1);
        Estimates parts{entries, n, &adv, form, 4, guess.data(), left.data()};
        run_in_parts(parts.parts, estimate_part, &parts);
    }
    for (LONG i = 0; i < n; i++) {
        if (left[i]) guess[i] = {estimated_width(ps, adv, entries[i].name, form), i};
        entries[i].name_width = static_cast<LONG>(std::lround(guess[i].first));
    }
    auto by_width = [](const auto& a, const auto& b) { return a.first > b.first; };
    std::nth_element(guess.begin(), guess.begin() + MEASURED_NAMES, guess.end(), by_width);
    for (LONG k = 0; k < MEASURED_NAMES; k++) {
        DirEntry& e = entries[guess[k].second];
        std::string name = shown(e.name, form);
        e.name_width = text_width(ps, name.data(), name.size());
        widest = std::max(widest, e.name_width);
    }
    // Only kerning can make an unmeasured name wider than its estimate; the widest of them
    // still counts with its estimate, so no column ever runs into another.
    return std::max(widest, static_cast<LONG>(std::lround(guess[MEASURED_NAMES].first)));
}

// The size and share texts of a huge directory in three steps: its parts find the distinct
// keys at the same time, each distinct text is formatted and measured once here, and the parts
// copy the texts to their entries at the same time.
struct TextParts {
    DirEntry* entries;
    LONG n;
    uint64_t total;
    bool shares;
    int parts;
    TextCache sizes, percents;  // filled between the two steps of the parts
    TextCache seen_sizes[4], seen_percents[4];
    std::vector<LONG> firsts[4];  // an entry of each distinct key a part found
    LONG wS[4], wP[4];
};

// The entry takes its texts and their widths; no share text without `share`.
static void put_texts(DirEntry& e, const MeasuredText& size, const MeasuredText* share)
{
    memcpy(e.size_text, size.text, sizeof e.size_text);
    e.size_width = size.width;
    if (share) {
        memcpy(e.percent_text, share->text, sizeof e.percent_text);
        e.percent_width = share->width;
    } else {
        e.percent_text[0] = '\0';
        e.percent_width = 0;
    }
}

static uint64_t own_part(const DirEntry* entries, LONG i)
{
    return i == 0 ? entries[i].own_alloc : entries[i].tree_alloc;
}

// Notes an entry for each key the part has not seen yet.
static void note_keys(void* arg, int part)
{
    TextParts* t = static_cast<TextParts*>(arg);
    LONG from, to;
    part_range(t->n, t->parts, part, &from, &to);
    TextCache& sizes = t->seen_sizes[part];
    TextCache& percents = t->seen_percents[part];
    for (LONG i = from; i < to; i++) {
        uint64_t v = own_part(t->entries, i);
        bool fresh = false;
        for (auto [cache, key] : {std::pair<TextCache*, uint64_t>{&sizes, size_text_key(v)},
                                  {&percents, share_text_key(i, v, t->total)}}) {
            if (cache == &percents && !t->shares) continue;
            LONG* slot = find_slot(*cache, key);
            if (*slot >= 0) continue;
            *slot = static_cast<LONG>(cache->texts.size());
            cache->texts.push_back(MeasuredText{});
            fresh = true;
        }
        if (fresh) t->firsts[part].push_back(i);
    }
}

static void copy_texts(void* arg, int part)
{
    TextParts* t = static_cast<TextParts*>(arg);
    LONG from, to;
    part_range(t->n, t->parts, part, &from, &to);
    LONG wS = 0, wP = 0;
    for (LONG i = from; i < to; i++) {
        DirEntry& e = t->entries[i];
        uint64_t v = own_part(t->entries, i);
        const MeasuredText& size = t->sizes.texts[peek_slot(t->sizes, size_text_key(v))];
        put_texts(e, size,
                  t->shares
                      ? &t->percents.texts[peek_slot(t->percents, share_text_key(i, v, t->total))]
                      : nullptr);
        wS = std::max(wS, e.size_width);
        wP = std::max(wP, e.percent_width);
    }
    t->wS[part] = wS;
    t->wP[part] = wP;
}

// From this many entries on, the texts are found in parts.
const LONG kTextsInParts = 1 << 16;

static LONG measure_texts(HPS ps, LONG n, DirEntry* entries, const NameForm& form,
                          LONG* max_name_width, LONG* max_size_width, LONG* max_percent_width)
{
    uint64_t total = entries[0].tree_alloc;
    bool shares = WindowSettings.Prozent.load() != 0;
    LONG wS = 0;
    LONG wP = 0;
    if (n >= kTextsInParts) {
        auto t = std::make_unique<TextParts>();
        *t = TextParts{entries, n, total, shares, 4, {}, {}, {}, {}, {}, {}, {}};
        run_in_parts(t->parts, note_keys, t.get());
        for (int p = 0; p < t->parts; p++)
            for (LONG i : t->firsts[p]) {
                size_text(ps, t->sizes, own_part(entries, i));
                if (shares) share_text(ps, t->percents, i, own_part(entries, i), total);
            }
        run_in_parts(t->parts, copy_texts, t.get());
        for (int p = 0; p < t->parts; p++) {
            wS = std::max(wS, t->wS[p]);
            wP = std::max(wP, t->wP[p]);
        }
    } else {
        TextCache sizes;
        TextCache percents;
        for (LONG i = 0; i < n; i++) {
            DirEntry& e = entries[i];
            uint64_t part = own_part(entries, i);
            const MeasuredText& size = size_text(ps, sizes, part);
            put_texts(e, size, shares ? &share_text(ps, percents, i, part, total) : nullptr);
            wS = std::max(wS, e.size_width);
            wP = std::max(wP, e.percent_width);
        }
    }
    *max_name_width = measure_names(ps, n, entries, form);
    *max_size_width = wS;
    *max_percent_width = wP;
    return n;
}

LONG measure_entry_texts(HPS ps, LONG n, DirEntry* entries, LONG* max_name_width,
                         LONG* max_size_width, LONG* max_percent_width)
{
    return measure_texts(ps, n, entries, NameForm{false, 0}, max_name_width, max_size_width,
                         max_percent_width);
}

LONG measure_chart_texts(HPS ps, LONG n, DirEntry* entries, ULONG max_len, LONG* max_name_width,
                         LONG* max_size_width, LONG* max_percent_width)
{
    return measure_texts(ps, n, entries, NameForm{true, max_len}, max_name_width, max_size_width,
                         max_percent_width);
}

std::string fit_name(HPS ps, const std::string& name, LONG max_width)
{
    if (text_width(ps, name.data(), name.size()) <= max_width) return name;
    // The longest prefix, whole characters only, that leaves room for the dots.
    size_t chars = 0, counted = 0;
    utf8_prefix_bytes(name, name.size(), &counted);
    size_t lo = 0, hi = counted;
    while (lo < hi) {
        size_t mid = (lo + hi + 1) / 2;
        std::string cut = name.substr(0, utf8_prefix_bytes(name, mid, nullptr)) + "...";
        if (text_width(ps, cut.data(), cut.size()) <= max_width)
            lo = mid;
        else
            hi = mid - 1;
    }
    chars = lo;
    return name.substr(0, utf8_prefix_bytes(name, chars, nullptr)) + "...";
}

LONG measure_change_texts(HPS ps, LONG n, DirEntry* entries)
{
    // Few distinct texts in a big directory, mostly none: each measured once.
    std::unordered_map<std::string, LONG> widths;
    LONG widest = 0;
    for (LONG i = 0; i < n; i++) {
        DirEntry& e = entries[i];
        if (!e.change_text[0]) {
            e.change_width = 0;
            continue;
        }
        auto [it, added] = widths.try_emplace(e.change_text, 0);
        if (added) it->second = text_width(ps, e.change_text, strlen(e.change_text));
        e.change_width = it->second;
        widest = std::max(widest, e.change_width);
    }
    return widest;
}
