#include "tokens/unicode.hpp"

#include <cstdint>

#include "base/vec.hpp"

namespace tokens {
namespace {

struct CodeRange {
    uint32_t lo;
    uint32_t hi;  // inclusive
};

// One character's lowercase form: one or two characters (0 ends it).
struct LowerMapping {
    uint32_t from;
    uint32_t to;
    uint32_t to_second;
};

// A run of characters of one canonical combining class.
struct ClassRange {
    uint32_t lo;
    uint32_t hi;
    uint8_t ccc;
};

// A character's full canonical decomposition: `length` code points of
// kDecompositionPool from `offset`, already in canonical order.
struct Decomposition {
    uint32_t cp;
    uint16_t offset;
    uint8_t length;
};

// A primary composite and the pair it composes from.
struct Composition {
    uint32_t first;
    uint32_t second;
    uint32_t composite;
};

#include "tokens/unicode_tables.inc"

// The first entry of a table sorted by `key_of` whose key is not below `key`.
// One past a table's last entry.
template <class T, size_t N>
const T* end_of(const T (&table)[N]) {
    return table + N;
}

// The first entry of a table sorted by `key_of` whose key is not below `key`.
template <class T, size_t N, class Key, class KeyOf>
const T* first_not_below(const T (&table)[N], Key key, KeyOf key_of) {
    size_t lo = 0, hi = N;
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (key_of(table[mid]) < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return table + lo;
}

template <size_t N>
bool in_table(const CodeRange (&table)[N], char32_t c) {
    const CodeRange* r = first_not_below(table, c, [](const CodeRange& e) { return e.hi; });
    return r != end_of(table) && r->lo <= c;
}

const LowerMapping* find_lower(char32_t c) {
    const LowerMapping* m = first_not_below(kLowercase, c, [](const LowerMapping& e) { return e.from; });
    return m != end_of(kLowercase) && m->from == c ? m : nullptr;
}

}  // namespace

char32_t decode_utf8(base::Str s, size_t i, size_t& len) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    len = 0;
    if (c < 0x80) {
        len = 1;
        return c;
    }
    size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (n == 0 || c > 0xF4 || i + n > s.size()) return 0;
    char32_t cp = c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    len = n;
    return cp;
}

namespace {

// Decodes the character that ends just before s[end].
char32_t decode_before(base::Str s, size_t end, size_t& len) {
    size_t i = end;
    while (i > 0 && end - i < 4) {
        --i;
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) break;
    }
    char32_t c = decode_utf8(s, i, len);
    if (len == 0 || i + len != end) {
        len = 1;  // a stray byte: neither ignorable nor cased
        return 0xFFFD;
    }
    return c;
}

}  // namespace

void append_utf8(base::String& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

namespace {

bool is_case_ignorable(char32_t c) { return in_table(kCaseIgnorable, c); }
bool is_cased(char32_t c) { return in_table(kCased, c); }

// Final_Sigma: a cased letter before (skipping case-ignorable ones) and none
// after. `at` is the sigma's offset; it is two bytes long.
bool is_word_final_sigma(base::Str s, size_t at) {
    bool cased_before = false;
    for (size_t i = at; i > 0;) {
        size_t len = 0;
        char32_t c = decode_before(s, i, len);
        i -= len;
        if (is_case_ignorable(c)) continue;
        cased_before = is_cased(c);
        break;
    }
    if (!cased_before) return false;
    for (size_t i = at + 2; i < s.size();) {
        size_t len = 0;
        char32_t c = decode_utf8(s, i, len);
        if (len == 0) return true;  // a stray byte ends the word
        i += len;
        if (is_case_ignorable(c)) continue;
        return !is_cased(c);
    }
    return true;
}

uint8_t combining_class(char32_t c) {
    if (c < 0x300) return 0;
    const ClassRange* r = first_not_below(kCombiningClass, c, [](const ClassRange& e) { return e.hi; });
    return r != end_of(kCombiningClass) && r->lo <= c ? r->ccc : 0;
}

// Hangul syllables decompose and compose by arithmetic, not by table.
constexpr char32_t kSBase = 0xAC00, kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
constexpr char32_t kLCount = 19, kVCount = 21, kTCount = 28, kNCount = kVCount * kTCount, kSCount = kLCount * kNCount;

void decompose(char32_t c, base::Vec<char32_t>& out) {
    if (c >= kSBase && c < kSBase + kSCount) {
        char32_t index = c - kSBase;
        out.push_back(kLBase + index / kNCount);
        out.push_back(kVBase + (index % kNCount) / kTCount);
        if (index % kTCount != 0) out.push_back(kTBase + index % kTCount);
        return;
    }
    const Decomposition* d = first_not_below(kDecomposition, c, [](const Decomposition& e) { return e.cp; });
    if (d != end_of(kDecomposition) && d->cp == c) {
        for (uint8_t i = 0; i < d->length; i++) out.push_back(kDecompositionPool[d->offset + i]);
        return;
    }
    out.push_back(c);
}

// The primary composite of a pair, or 0.
char32_t compose(char32_t a, char32_t b) {
    if (a >= kLBase && a < kLBase + kLCount && b >= kVBase && b < kVBase + kVCount)
        return kSBase + ((a - kLBase) * kVCount + (b - kVBase)) * kTCount;
    if (a >= kSBase && a < kSBase + kSCount && (a - kSBase) % kTCount == 0 && b > kTBase && b < kTBase + kTCount)
        return a + (b - kTBase);
    auto pair = [](uint64_t first, uint64_t second) { return first << 32 | second; };
    const Composition* m =
        first_not_below(kComposition, pair(a, b), [&](const Composition& e) { return pair(e.first, e.second); });
    if (m != end_of(kComposition) && m->first == a && m->second == b) return m->composite;
    return 0;
}

}  // namespace

bool is_xid_start(char32_t c) {
    if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    return in_table(kXidStart, c);
}

bool is_xid_continue(char32_t c) {
    if (c < 0x80) return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || (c >= '0' && c <= '9') || c == '_';
    return in_table(kXidContinue, c);
}

bool is_debug_escaped(char32_t c) { return in_table(kDebugEscaped, c); }

base::String to_nfc(base::Str s) {
    base::Vec<char32_t> chars;
    chars.reserve(s.size() + 8);
    for (size_t i = 0; i < s.size();) {
        size_t len = 0;
        char32_t c = decode_utf8(s, i, len);
        if (len == 0) return base::String(s);
        decompose(c, chars);
        i += len;
    }
    // Canonical order: each run of marks sorted by class, stably.
    for (size_t i = 1; i < chars.size(); ++i) {
        uint8_t k = combining_class(chars[i]);
        if (k == 0) continue;
        size_t j = i;
        while (j > 0) {
            uint8_t before = combining_class(chars[j - 1]);
            if (before <= k) break;
            std::swap(chars[j - 1], chars[j]);
            --j;
        }
    }
    // Canonical composition: a character joins the last starter unless a
    // character of the same or a higher class stands between them.
    size_t starter = SIZE_MAX;
    int last_class = -1;  // class of the last character kept after the starter; -1: none
    size_t kept = 0;
    for (size_t i = 0; i < chars.size(); ++i) {
        char32_t c = chars[i];
        int k = combining_class(c);
        if (starter != SIZE_MAX && (last_class == -1 || last_class < k)) {
            if (char32_t composite = compose(chars[starter], c)) {
                chars[starter] = composite;
                continue;
            }
        }
        if (k == 0) {
            starter = kept;
            last_class = -1;
        } else {
            last_class = k;
        }
        chars[kept++] = c;
    }
    base::String out;
    out.reserve(s.size());
    for (size_t i = 0; i < kept; ++i) append_utf8(out, chars[i]);
    return out;
}

base::String to_lowercase(base::Str s) {
    base::String out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            out += static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
            ++i;
            continue;
        }
        size_t len = 0;
        char32_t c = decode_utf8(s, i, len);
        if (len == 0) {
            out += s[i];
            ++i;
            continue;
        }
        if (c == 0x3A3) {
            append_utf8(out, is_word_final_sigma(s, i) ? 0x3C2 : 0x3C3);
        } else if (const LowerMapping* m = find_lower(c)) {
            append_utf8(out, m->to);
            if (m->to_second != 0) append_utf8(out, m->to_second);
        } else {
            out.append(s.substr(i, len));
        }
        i += len;
    }
    return out;
}

}  // namespace tokens
