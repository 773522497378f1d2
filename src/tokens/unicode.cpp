#include "tokens/unicode.hpp"

#include <cstdint>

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

#include "tokens/unicode_tables.inc"

template <size_t N>
bool in_table(const CodeRange (&table)[N], char32_t c) {
    size_t lo = 0, hi = N;
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (c < table[mid].lo) {
            hi = mid;
        } else if (c > table[mid].hi) {
            lo = mid + 1;
        } else {
            return true;
        }
    }
    return false;
}

const LowerMapping* find_lower(char32_t c) {
    constexpr size_t n = sizeof(kLowercase) / sizeof(kLowercase[0]);
    size_t lo = 0, hi = n;
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (c < kLowercase[mid].from) {
            hi = mid;
        } else if (c > kLowercase[mid].from) {
            lo = mid + 1;
        } else {
            return &kLowercase[mid];
        }
    }
    return nullptr;
}

// Decodes the UTF-8 character at s[i]; `len` is 0 for an invalid sequence.
char32_t decode(std::string_view s, size_t i, size_t& len) {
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

// Decodes the character that ends just before s[end].
char32_t decode_before(std::string_view s, size_t end, size_t& len) {
    size_t i = end;
    while (i > 0 && end - i < 4) {
        --i;
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) break;
    }
    char32_t c = decode(s, i, len);
    if (len == 0 || i + len != end) {
        len = 1;  // a stray byte: neither ignorable nor cased
        return 0xFFFD;
    }
    return c;
}

void put_utf8(std::string& out, char32_t c) {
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

bool is_case_ignorable(char32_t c) { return in_table(kCaseIgnorable, c); }
bool is_cased(char32_t c) { return in_table(kCased, c); }

// Final_Sigma: a cased letter before (skipping case-ignorable ones) and none
// after. `at` is the sigma's offset; it is two bytes long.
bool is_word_final_sigma(std::string_view s, size_t at) {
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
        char32_t c = decode(s, i, len);
        if (len == 0) return true;  // a stray byte ends the word
        i += len;
        if (is_case_ignorable(c)) continue;
        return !is_cased(c);
    }
    return true;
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

std::string to_lowercase(std::string_view s) {
    std::string out;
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
        char32_t c = decode(s, i, len);
        if (len == 0) {
            out += s[i];
            ++i;
            continue;
        }
        if (c == 0x3A3) {
            put_utf8(out, is_word_final_sigma(s, i) ? 0x3C2 : 0x3C3);
        } else if (const LowerMapping* m = find_lower(c)) {
            put_utf8(out, m->to);
            if (m->to_second != 0) put_utf8(out, m->to_second);
        } else {
            out.append(s.substr(i, len));
        }
        i += len;
    }
    return out;
}

}  // namespace tokens
