// What a scan leaves out: checking and storing patterns, and matching them while a directory
// is listed.
#include "scan/exclude.h"

#include <cstring>

#include "platform/dos.h"
#include "platform/store.h"
#include "scan/scan_private.h"
#include "shell/globals.h"
#include "resources/karu3_dialog.h"
#include "resources/resources.h"

// Turns shell patterns into rules and tests the entries of a walk against them.
// exclude_pattern_error decides which patterns are usable, and the pack, unpack and file functions
// move lists of them in and out. ExcludeScope compiles the usable ones into one Exclusions object
// and publishes it until the scope ends, so it has to be alive during the walk. The walk fetches
// the object through walk_exclusions and asks left_out about an entry, which tries name rules,
// then path rules, then the cache tag. ExcludeRules keeps cheap filters in front of the full
// match.
const char cache_tag_signature[] = "Signature: 8a477f597d28d172789f06886806bc55";

namespace {
// What makes a pattern unusable, asked in this order. The C library takes every pattern, a
// bracket without its end as plain text; such a pattern is almost always a typing error.
struct PatternFault {
    ULONG reason;  // a text id
    bool (*holds)(const std::string& pattern);
};

// Slashes alone count as empty too: add_pattern strips them, so "//" would otherwise become a path
// rule with no text.
bool empty_pattern(const std::string& p)
{
    size_t slashes = 0;
    while (slashes < p.size() && p[slashes] == '/')
        ++slashes;
    return slashes == p.size();
}

// Walks the pattern as fnmatch reads it: a backslash takes the next byte, a bracket runs to
// the first ']' after its first character (and after a leading '!' or '^').
struct Scanned {
    bool trailing_escape = false;
    bool open_bracket = false;
    bool bad_class = false;
    bool nul = false;
};

Scanned scan_pattern(const std::string& p)
{
    static const char* const classes[] = {"alnum", "alpha", "blank", "cntrl", "digit", "graph",
                                          "lower", "print", "punct", "space", "upper", "xdigit"};
    Scanned s;
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i] == 0) s.nul = true;
        if (p[i] == '\\') {
            // The escaped byte is skipped so that "\[" opens no bracket. Running off the end here
            // means that the backslash had nothing to escape.
            if (++i == p.size()) s.trailing_escape = true;
            continue;
        }
        if (p[i] != '[') continue;
        size_t j = i + 1;
        if (j < p.size() && (p[j] == '!' || p[j] == '^')) ++j;
        // A ']' in first place is a member of the set and does not close it: "[]a]" and "[!]a]"
        // are both complete brackets.
        if (j < p.size() && p[j] == ']') ++j;
        for (; j < p.size() && p[j] != ']'; ++j) {
            if (p[j] == '\\') {
                ++j;
                continue;
            }
            if (p.compare(j, 2, "[:") != 0) continue;
            size_t end = p.find(":]", j + 2);
            if (end == std::string::npos) continue;
            std::string name = p.substr(j + 2, end - j - 2);
            bool known = false;
            for (const char* c : classes)
                known = known || name == c;
            if (!known) s.bad_class = true;
            // This lands on the ']' of ":]", and the loop's increment steps past it. In
            // "[[:digit:]]" the class opens at 1, end is 8, the name is the 5 bytes from 3, and
            // the scan resumes at 10, the closing bracket.
            j = end + 1;
        }
        // An escape at the end of the pattern can carry j one beyond the size, hence >= and not
        // ==.
        if (j >= p.size()) {
            s.open_bracket = true;
            return s;
        }
        i = j;
    }
    return s;
}

const PatternFault pattern_faults[] = {
    {IDS_PATTERN_EMPTY, empty_pattern},
    {IDS_PATTERN_NUL, [](const std::string& p) { return scan_pattern(p).nul; }},
    {IDS_PATTERN_ESCAPE, [](const std::string& p) { return scan_pattern(p).trailing_escape; }},
    {IDS_PATTERN_BRACKET, [](const std::string& p) { return scan_pattern(p).open_bracket; }},
    {IDS_PATTERN_CLASS, [](const std::string& p) { return scan_pattern(p).bad_class; }},
    {IDS_PATTERN_FNMATCH,
     [](const std::string& p) {
         // The empty name is only there to make the matcher read the pattern; a mere mismatch is
         // no fault.
         return DosMatchName(p.c_str(), "", MATCH_PATHNAME) == ERROR_INVALID_NAME;
     }},
};
}  // namespace

const char* exclude_pattern_error(const std::string& pattern)
{
    for (const PatternFault& f : pattern_faults)
        if (f.holds(pattern)) return karu3_text(f.reason);
    return nullptr;
}

std::string pack_patterns(const std::vector<std::string>& patterns)
{
    std::string packed;
    // The extra byte is the string's own terminator, so "a" and "b*" pack into 5 bytes.
    for (const std::string& p : patterns)
        packed.append(p.c_str(), p.size() + 1);
    return packed;
}

std::vector<std::string> unpack_patterns(const char* data, size_t len)
{
    std::vector<std::string> patterns;
    size_t at = 0;
    while (at < len) {
        const void* end = std::memchr(data + at, 0, len - at);
        if (!end) break;
        std::string p(data + at, (const char*)end);
        at = (size_t)((const char*)end - data) + 1;
        if (!exclude_pattern_error(p)) patterns.push_back(p);
    }
    return patterns;
}

unsigned long read_pattern_file(const char* name, std::vector<std::string>* patterns)
{
    HSTOREIN in;
    if (APIRET rc = StoreOpen(name, &in)) return rc;
    std::string text;
    char buffer[16 * 1024];
    APIRET rc;
    for (;;) {
        ULONG got = 0;
        rc = StoreRead(in, buffer, sizeof buffer, &got);
        if (rc != NO_ERROR || got == 0) break;
        text.append(buffer, got);
    }
    StoreInClose(in);
    // Parsing waits until the whole input is read, because a line may cross two buffers. A read
    // error therefore leaves *patterns as it was. Lines are added to what the list already holds
    // and are not checked here.
    if (rc != NO_ERROR) return rc;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (end > at) patterns->push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return NO_ERROR;
}

// ---- Matching while the walk lists --------------------------------------------------------

std::atomic<uint64_t> walk_left_dirs{0};
std::atomic<uint64_t> walk_left_files{0};

namespace {
std::atomic<bool> excluding{false};  // a relaxed look at it is all a scan without exclusions pays
// Readers take a shared_ptr of their own, so rules in use outlive their withdrawal by the scope.
std::atomic<std::shared_ptr<const Exclusions>> in_force;

const char kSpecial[] = "*?[]\\";

// Such a pattern matches only its own text and can be looked up by hash. An escaped one does not
// qualify, since the backslash itself is special.
bool plain_name(const std::string& glob)
{
    return glob.find_first_of(kSpecial) == std::string::npos;
}

// A backslash inside a Linux name reaches the program as U+F05C; patterns see the backslash.
const char kHostBackslash[] = "\xEF\x81\x9C";

void append_host(std::string* out, const char* name, size_t len)
{
    const char* end = name + len;
    while (name < end) {
        const char* at = (const char*)std::memchr(name, '\xEF', (size_t)(end - name));
        if (!at) break;
        out->append(name, at);
        // Other characters begin with the byte EF as well, so all three bytes must agree; if not,
        // this one byte is copied and the search goes on behind it.
        if (end - at >= 3 && std::memcmp(at, kHostBackslash, 3) == 0) {
            *out += '\\';
            name = at + 3;
        } else {
            *out += *at;
            name = at + 1;
        }
    }
    out->append(name, end);
}

void add_pattern(Exclusions* ex, std::string glob)
{
    bool dir_only = false;
    // Trailing slashes restrict the pattern to directories and go before the test for a slash
    // below, so "cache/" stays a name pattern that applies at any depth. A slash after a backslash
    // is left in place.
    while (glob.size() > 1 && glob.back() == '/' && glob[glob.size() - 2] != '\\') {
        glob.pop_back();
        dir_only = true;
    }
    if (glob.find('/') == std::string::npos) {
        ex->names.add(glob, dir_only, ~0u);
        return;
    }
    // Any other slash ties the pattern to the drive's root, with or without a leading one:
    // "/usr/share" and "usr/share" both become "usr/share" with 1 slash, and "/tmp" becomes "tmp"
    // with 0.
    size_t lead = glob.find_first_not_of('/');
    glob.erase(0, lead);
    uint32_t slashes = 0;
    for (char c : glob)
        slashes += c == '/';
    ex->paths.add(glob, dir_only, slashes);
}

// A directory holding a CACHEDIR.TAG that begins with the signature.
bool cache_directory(const char* path, const char* name)
{
    std::string tag = path;
    tag += '\\';
    tag += name;
    tag += "\\CACHEDIR.TAG";
    char head[kCacheTagSignature];
    ULONG got = 0;
    if (DosReadFileHead(tag.c_str(), head, sizeof head, &got) != NO_ERROR) return false;
    // The length is tested first, so a shorter file is rejected without comparing bytes that were
    // never read.
    return got == kCacheTagSignature && std::memcmp(head, cache_tag_signature, got) == 0;
}

// The longest run of plain bytes outside brackets and escapes: every match holds it.
std::string longest_run(const std::string& glob)
{
    // For "a*bcd?ef" the result is "bcd". An escaped byte is left out of the runs, which can only
    // make the filter weaker, not wrong.
    std::string best, run;
    auto end_run = [&] {
        if (run.size() > best.size()) best = run;
        run.clear();
    };
    for (size_t i = 0; i < glob.size(); ++i) {
        char c = glob[i];
        if (c == '*' || c == '?' || c == '\\') {
            end_run();
            if (c == '\\') ++i;
            continue;
        }
        if (c == '[') {
            end_run();
            size_t j = i + 1;
            if (j < glob.size() && (glob[j] == '!' || glob[j] == '^')) ++j;
            if (j < glob.size() && glob[j] == ']') ++j;
            while (j < glob.size() && glob[j] != ']')
                j += glob[j] == '\\' ? 2 : 1;
            i = j;
            continue;
        }
        run += c;
    }
    end_run();
    return best;
}

// Bit n stands for n slashes, so 2 gives 4; 63 and more share the top bit, and ~0u sets every bit.
// Sharing is harmless because match compares the exact count again.
uint64_t depth_bit(uint32_t slashes)
{
    return slashes == ~0u ? ~0ull : 1ull << (slashes < 63 ? slashes : 63);
}
}  // namespace

void ExcludeRules::add(const std::string& glob, bool dir_only, uint32_t slashes)
{
    empty = false;
    depths |= depth_bit(slashes);
    if (plain_name(glob)) {
        auto [it, added] = plain.emplace(glob, dir_only);
        // When a pattern comes twice the wider one wins: "cache/" together with "cache" leaves out
        // files of that name too.
        if (!added) it->second = it->second && dir_only;
        return;
    }
    // The text after the last special character must end every match. "*.o" has the tail ".o" and
    // is filed under 'o'; "*" has none and goes to the list that is tried for every entry.
    size_t special = glob.find_last_of(kSpecial);
    ExcludeRule rule = {glob, glob.substr(special + 1), longest_run(glob), slashes, dir_only};
    if (rule.tail.empty())
        any.push_back(rule);
    else
        by_last[(unsigned char)rule.tail.back()].push_back(rule);
}

bool ExcludeRules::match(const char* text, size_t len, uint32_t slashes, bool dir) const
{
    if (!plain.empty()) {
        auto it = plain.find(std::string_view(text, len));
        if (it != plain.end() && (dir || !it->second)) return true;
    }
    auto fits = [&](const ExcludeRule& r) {
        if (r.dir_only && !dir) return false;
        if (r.slashes != ~0u && r.slashes != slashes) return false;
        size_t n = r.tail.size();
        if (n > len || std::memcmp(text + len - n, r.tail.data(), n) != 0) return false;
        // A short run is found faster by find's memchr than by memmem's setup.
        if (r.run.size() > r.tail.size() &&
            std::string_view(text, len).find(r.run) == std::string_view::npos)
            return false;
        // The matcher is given no length, so text must have its NUL at len.
        return DosMatchName(r.glob.c_str(), text, MATCH_PATHNAME) == NO_ERROR;
    };
    if (len > 0)
        for (const ExcludeRule& r : by_last[(unsigned char)text[len - 1]])
            if (fits(r)) return true;
    for (const ExcludeRule& r : any)
        if (fits(r)) return true;
    return false;
}

// A quick filter: false rules out a match, true only means that match has to be asked. Plain rules
// are not filed by last byte, so one of them is enough for true at a fitting depth.
bool ExcludeRules::could(unsigned char last, uint32_t slashes) const
{
    if (!(depths & depth_bit(slashes))) return false;
    return !plain.empty() || !by_last[last].empty() || !any.empty();
}

std::shared_ptr<const Exclusions> walk_exclusions(void)
{
    if (!excluding.load(std::memory_order_relaxed)) return nullptr;
    return in_force.load();
}

ExcludeScope::ExcludeScope()
{
    // The counters start again with each scope, so they cover one walk.
    walk_left_dirs = 0;
    walk_left_files = 0;
    auto ex = std::make_shared<Exclusions>();
    {
        // The lock guards the pattern lists while they are read; the new object is not shared yet
        // and needs none.
        std::lock_guard<std::mutex> hold(exclude_lock);
        for (const std::vector<std::string>* list : {&Exclude_Patterns, &Exclude_Run})
            for (const std::string& p : *list)
                if (!exclude_pattern_error(p)) add_pattern(ex.get(), p);
    }
    ex->caches = Exclude_Caches || Exclude_Caches_Run;
    bool any = ex->caches || !ex->names.empty || !ex->paths.empty;
    // With nothing to leave out a null is published, which spares the walk all tests. The rules
    // are stored before the flag is raised, and the destructor lowers the flag before removing
    // them.
    in_force.store(any ? std::shared_ptr<const Exclusions>(ex) : nullptr);
    excluding = any;
}

ExcludeScope::~ExcludeScope()
{
    excluding = false;
    in_force.store(nullptr);
}

// The last byte of a program-form name as patterns see it.
static unsigned char last_host_byte(const char* name, size_t len)
{
    // This must agree with append_host, because could is asked before the name is converted. The
    // length must not be 0, which left_out ensures.
    if (len >= 3 && std::memcmp(name + len - 3, kHostBackslash, 3) == 0) return '\\';
    return (unsigned char)name[len - 1];
}

// The entry's path below the drive's root against the path patterns.
static bool path_left_out(ExcludeProbe* probe, const char* name, size_t len, bool dir)
{
    const ExcludeRules& paths = probe->ex->paths;
    // The directory's part is built for the first entry that needs it and kept in the probe for
    // the others.
    if (!probe->have_rel) {
        // "C:\usr\share" -> "usr/share/": the part below the drive's root.
        const char* below = probe->path;
        if (below[0] && below[1] == ':') below += 2;
        while (*below == '\\')
            ++below;
        probe->rel.clear();
        for (const char* c = below; *c;) {
            const char* sep = std::strchr(c, '\\');
            size_t n = sep ? (size_t)(sep - c) : std::strlen(c);
            append_host(&probe->rel, c, n);
            probe->rel += '/';
            // Each component brings one slash and the entry's name adds none, so an entry in
            // "usr/share/" has 2, the count add_pattern gives "/usr/share/x".
            ++probe->rel_slashes;
            if (!sep) break;
            c = sep + 1;
        }
        probe->have_rel = true;
    }
    // Most entries end in a byte or lie at a depth that no path pattern has.
    if (!paths.could(last_host_byte(name, len), probe->rel_slashes)) return false;
    probe->text = probe->rel;
    append_host(&probe->text, name, len);
    return paths.match(probe->text.c_str(), probe->text.size(), probe->rel_slashes, dir);
}

std::string exclusion_for(const std::string& path)
{
    size_t at = path.size() >= 2 && path[1] == ':' ? 2 : 0;
    std::string pattern, host;
    while (at < path.size()) {
        size_t end = path.find('\\', at);
        if (end == std::string::npos) end = path.size();
        if (end > at) {
            host.clear();
            append_host(&host, path.data() + at, end - at);
            // The leading slash makes add_pattern treat even a single component as a path:
            // "T:\tmp" gives "/tmp", which does not match a "tmp" further down.
            pattern += '/';
            for (char c : host) {
                // Escaping follows the conversion by append_host, so a backslash that was part of
                // the name gets escaped as well.
                if (std::strchr(kSpecial, c)) pattern += '\\';
                pattern += c;
            }
        }
        at = end + 1;
    }
    return pattern;
}

bool left_out(ExcludeProbe* probe, const char* name, size_t len, bool dir)
{
    const Exclusions& ex = *probe->ex;
    if (len == 0) return false;
    if (!ex.names.empty) {
        const char* text = name;
        size_t n = len;
        // Only a name with this byte can hold a converted backslash; the others are matched in
        // place without a copy.
        if (std::memchr(name, '\xEF', len)) {
            probe->text.clear();
            append_host(&probe->text, name, len);
            text = probe->text.c_str();
            n = probe->text.size();
        }
        if (ex.names.match(text, n, 0, dir)) return true;
    }
    if (!ex.paths.empty && path_left_out(probe, name, len, dir)) return true;
    // The tag comes last because it means reading a file, and only for directories that no pattern
    // has already left out.
    return dir && ex.caches && cache_directory(probe->path, name);
}
