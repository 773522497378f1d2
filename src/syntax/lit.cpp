// Literals: classification of a literal token's text into its kind, the
// decoded value of a string, the base-10 digits of an integer, and printing.
//
// The text is checked against the lexical grammar as it is read, so text that
// no lexer would produce (a stray backslash, a bad suffix) falls to Verbatim
// instead of being half-decoded.
#include <cstdint>

#include "base/str.hpp"
#include "base/vec.hpp"

#include "syntax/ast.hpp"
#include "tokens/unicode.hpp"

namespace syntax {

namespace {

// Which escapes a quoted literal allows, and which characters it may hold.
enum class Quoted { Str, ByteStr, CStr, Char, Byte };

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// One UTF-8 character at `i` (advancing `i`); false on a malformed sequence.
bool decode_utf8(base::Str s, size_t& i, char32_t& out) {
    size_t len = 0;
    out = tokens::decode_utf8(s, i, len);
    i += len;
    return len != 0;
}

using tokens::append_utf8;

// A literal suffix: empty, or `_` followed by at least one identifier
// character, or an identifier-start character followed by any.
bool valid_suffix(base::Str s) {
    if (s.empty()) return true;
    size_t i = 0;
    char32_t c = 0;
    if (!decode_utf8(s, i, c)) return false;
    if (c == '_') {
        if (i == s.size()) return false;
    } else if (!tokens::is_xid_start(c)) {
        return false;
    }
    while (i < s.size()) {
        if (!decode_utf8(s, i, c) || !tokens::is_xid_continue(c)) return false;
    }
    return true;
}

// The `\u{...}` escape after its `u`, at `i` on the `{`: up to six hex digits
// (underscores between them allowed), a Unicode scalar value.
bool read_unicode_escape(base::Str s, size_t& i, char32_t& out) {
    if (i >= s.size() || s[i] != '{') return false;
    ++i;
    if (i >= s.size() || !is_hex(s[i])) return false;
    uint32_t value = 0;
    int digits = 0;
    while (i < s.size() && s[i] != '}') {
        if (s[i] == '_') {
            ++i;
            continue;
        }
        if (!is_hex(s[i]) || ++digits > 6) return false;
        value = value * 16 + static_cast<uint32_t>(hex_value(s[i]));
        ++i;
    }
    if (i >= s.size()) return false;
    ++i;  // the `}`
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    out = value;
    return true;
}

// Reads the body of a quoted literal from `i` (after the opening quote) up to
// and including the closing `quote`, resolving escapes into `value`. Returns
// false where the grammar refuses the text.
bool read_quoted(base::Str s, size_t& i, char quote, Quoted form, base::String& value, size_t& units) {
    const bool bytes = form == Quoted::ByteStr || form == Quoted::Byte;
    const bool single = form == Quoted::Char || form == Quoted::Byte;
    units = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c == quote) {
            ++i;
            return true;
        }
        if (c == '\r') return false;
        if (single && (c == '\n' || c == '\t')) return false;
        if (c != '\\') {
            size_t before = i;
            char32_t ch = 0;
            if (!decode_utf8(s, i, ch)) return false;
            if (bytes && ch >= 0x80) return false;
            if (form == Quoted::CStr && ch == 0) return false;
            value.append(s.substr(before, i - before));
            ++units;
            continue;
        }
        // An escape.
        if (++i >= s.size()) return false;
        char e = s[i++];
        switch (e) {
            case 'n': value += '\n'; break;
            case 'r': value += '\r'; break;
            case 't': value += '\t'; break;
            case '\\': value += '\\'; break;
            case '\'': value += '\''; break;
            case '"': value += '"'; break;
            case '0':
                if (form == Quoted::CStr) return false;
                value += '\0';
                break;
            case 'x': {
                if (i + 2 > s.size() || !is_hex(s[i]) || !is_hex(s[i + 1])) return false;
                int v = hex_value(s[i]) * 16 + hex_value(s[i + 1]);
                i += 2;
                // Above 0x7F a character literal or string would be ambiguous
                // between a code point and a byte; byte forms take any byte.
                if ((form == Quoted::Str || form == Quoted::Char) && v > 0x7F) return false;
                if (form == Quoted::CStr && v == 0) return false;
                value += static_cast<char>(v);
                break;
            }
            case 'u': {
                if (bytes) return false;
                char32_t ch = 0;
                if (!read_unicode_escape(s, i, ch)) return false;
                if (form == Quoted::CStr && ch == 0) return false;
                append_utf8(value, ch);
                break;
            }
            case '\n':
                // Line continuation: the newline and the whitespace after it
                // are not part of the value.
                if (single) return false;
                while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
                continue;
            default: return false;
        }
        ++units;
    }
    return false;  // no closing quote
}

// A raw string body from `i` (on the first `#` or the `"`): content taken as
// written up to `"` followed by as many `#` as opened it.
bool read_raw(base::Str s, size_t& i, Quoted form, base::String& value) {
    size_t hashes = 0;
    while (i < s.size() && s[i] == '#') ++hashes, ++i;
    if (hashes > 255 || i >= s.size() || s[i] != '"') return false;
    ++i;
    size_t start = i;
    for (; i < s.size(); ++i) {
        if (s[i] != '"') continue;
        size_t k = 0;
        while (k < hashes && i + 1 + k < s.size() && s[i + 1 + k] == '#') ++k;
        if (k != hashes) continue;
        base::Str content = s.substr(start, i - start);
        for (size_t j = 0; j < content.size();) {
            char32_t ch = 0;
            if (content[j] == '\r' || !decode_utf8(content, j, ch)) return false;
            if (form == Quoted::ByteStr && ch >= 0x80) return false;
            if (form == Quoted::CStr && ch == 0) return false;
        }
        value = base::String(content);
        i += 1 + hashes;
        return true;
    }
    return false;
}

// Digits of `text` in `base` (underscores skipped) as base-10 digits, by
// schoolbook multiplication on limbs of 10^9: integers of any length.
base::String to_base10(base::Str digits, int base) {
    constexpr uint32_t limb = 1000000000;
    base::Vec<uint32_t> limbs;  // least significant first
    for (char c : digits) {
        if (c == '_') continue;
        uint64_t carry = static_cast<uint64_t>(hex_value(c));
        for (uint32_t& l : limbs) {
            uint64_t v = static_cast<uint64_t>(l) * static_cast<uint64_t>(base) + carry;
            l = static_cast<uint32_t>(v % limb);
            carry = v / limb;
        }
        if (carry != 0) limbs.push_back(static_cast<uint32_t>(carry));
    }
    if (limbs.empty()) return "0";
    base::String out = base::decimal(limbs.back());
    for (size_t k = limbs.size() - 1; k-- > 0;) {
        base::String part = base::decimal(limbs[k]);
        for (size_t z = part.size(); z < 9; z++) out += '0';
        out += part;
    }
    return out;
}

bool is_digit_in(char c, int base) {
    switch (base) {
        case 2: return c == '0' || c == '1';
        case 8: return c >= '0' && c <= '7';
        case 10: return c >= '0' && c <= '9';
        default: return is_hex(c);
    }
}

// Whether the character at `i` starts an identifier (for the float rule that
// `1.` is a float only when no `.`, `_` or identifier follows).
bool starts_ident_at(base::Str s, size_t i) {
    if (i >= s.size()) return false;
    if (s[i] == '_') return true;
    char32_t c = 0;
    return decode_utf8(s, i, c) && tokens::is_xid_start(c);
}

// A number literal: Int (with its base-10 digits) or Float, or Verbatim.
void classify_number(base::Str s, Lit& lit) {
    int base = 10;
    size_t i = 0;
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'o' || s[1] == 'b')) {
        base = s[1] == 'x' ? 16 : s[1] == 'o' ? 8 : 2;
        i = 2;
    }
    size_t digits_start = i;
    bool any_digit = false;
    while (i < s.size() && (s[i] == '_' || is_digit_in(s[i], base))) {
        any_digit = any_digit || s[i] != '_';
        ++i;
    }
    if (!any_digit) return;
    base::Str digits = s.substr(digits_start, i - digits_start);

    if (base != 10) {
        // No decimal digit beyond the radix, no exponent and no fraction may
        // stick to a binary or octal literal; hex digits already took `e`.
        if (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == '.' || s[i] == 'e' || s[i] == 'E')) return;
        base::Str suffix = s.substr(i);
        if (!valid_suffix(suffix)) return;
        lit.kind = LitKind::Int;
        lit.int_digits = to_base10(digits, base);
        lit.suffix = base::String(suffix);
        return;
    }

    bool is_float = false;
    bool ends_in_dot = false;
    if (i < s.size() && s[i] == '.') {
        // `1.` followed by `.`, `_` or an identifier is no float token.
        if (i + 1 < s.size() && (s[i + 1] == '.' || starts_ident_at(s, i + 1))) return;
        is_float = true;
        ++i;
        if (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            while (i < s.size() && (s[i] == '_' || (s[i] >= '0' && s[i] <= '9'))) ++i;
        } else {
            ends_in_dot = true;
        }
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E') && !ends_in_dot) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        while (j < s.size() && s[j] == '_') ++j;
        // An `e` that starts no exponent would be a suffix, which may not
        // begin with `e`.
        if (j >= s.size() || s[j] < '0' || s[j] > '9') return;
        while (j < s.size() && (s[j] == '_' || (s[j] >= '0' && s[j] <= '9'))) ++j;
        is_float = true;
        i = j;
    }
    base::Str suffix = s.substr(i);
    if (!valid_suffix(suffix)) return;
    if (ends_in_dot && !suffix.empty()) return;
    // `1f32` is an integer token that stands for a float.
    if (!is_float && (suffix == "f32" || suffix == "f64")) is_float = true;
    lit.suffix = base::String(suffix);
    if (is_float) {
        lit.kind = LitKind::Float;
        return;
    }
    lit.kind = LitKind::Int;
    lit.int_digits = to_base10(digits, 10);
}

// A quoted literal `"..."`, `'...'` with its prefix already skipped to `i`
// (on the quote): sets the kind when the whole text is well formed.
void classify_quoted(base::Str s, size_t i, Quoted form, LitKind kind, Lit& lit) {
    char quote = s[i++];
    base::String value;
    size_t units = 0;
    if (!read_quoted(s, i, quote, form, value, units)) return;
    if ((form == Quoted::Char || form == Quoted::Byte) && units != 1) return;
    base::Str suffix = s.substr(i);
    if (!valid_suffix(suffix)) return;
    lit.kind = kind;
    lit.suffix = base::String(suffix);
    if (kind == LitKind::Str) lit.str_value = std::move(value);
}

void classify_raw(base::Str s, size_t i, Quoted form, LitKind kind, Lit& lit) {
    base::String value;
    if (!read_raw(s, i, form, value)) return;
    base::Str suffix = s.substr(i);
    if (!valid_suffix(suffix)) return;
    lit.kind = kind;
    lit.suffix = base::String(suffix);
    if (kind == LitKind::Str) lit.str_value = std::move(value);
}

}  // namespace

Lit classify_literal(base::Str text, Span span) {
    Lit lit;
    lit.text = base::String(text);
    lit.span = span;
    if (text.empty()) return lit;
    if (text == "true" || text == "false") {
        lit.kind = LitKind::Bool;
        lit.bool_value = text == "true";
        return lit;
    }
    auto at = [&](size_t k) { return k < text.size() ? text[k] : '\0'; };
    switch (text[0]) {
        case '"': classify_quoted(text, 0, Quoted::Str, LitKind::Str, lit); break;
        case '\'': classify_quoted(text, 0, Quoted::Char, LitKind::Char, lit); break;
        case 'r':
            if (at(1) == '"' || at(1) == '#') classify_raw(text, 1, Quoted::Str, LitKind::Str, lit);
            break;
        case 'b':
            if (at(1) == '"') classify_quoted(text, 1, Quoted::ByteStr, LitKind::ByteStr, lit);
            else if (at(1) == '\'') classify_quoted(text, 1, Quoted::Byte, LitKind::Byte, lit);
            else if (at(1) == 'r' && (at(2) == '"' || at(2) == '#')) classify_raw(text, 2, Quoted::ByteStr, LitKind::ByteStr, lit);
            break;
        case 'c':
            if (at(1) == '"') classify_quoted(text, 1, Quoted::CStr, LitKind::CStr, lit);
            else if (at(1) == 'r' && (at(2) == '"' || at(2) == '#')) classify_raw(text, 2, Quoted::CStr, LitKind::CStr, lit);
            break;
        default:
            if (text[0] >= '0' && text[0] <= '9') classify_number(text, lit);
            break;
    }
    if (lit.kind == LitKind::Verbatim) {
        // Nothing half-read survives into an unclassified literal.
        lit.suffix.clear();
        lit.str_value.clear();
        lit.int_digits.clear();
    }
    return lit;
}

Result<Lit> parse_lit(ParseStream& in) {
    TreeRef t;
    if (in.peek(t) && (t.is_literal() || t.is_ident("true") || t.is_ident("false"))) {
        Lit lit = classify_literal(t.text(), t.span());
        in.skip();
        return lit;
    }
    return in.error("literal");
}

Result<uint64_t> base10_parse_u64(base::Str digits, Span span) {
    if (digits.empty()) return SyntaxError("cannot parse integer from empty string", span);
    uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return SyntaxError("invalid digit found in string", span);
        auto d = static_cast<uint64_t>(c - '0');
        if (value > (UINT64_MAX - d) / 10) return SyntaxError("number too large to fit in target type", span);
        value = value * 10 + d;
    }
    return value;
}

void Lit::to_tokens(TokenStream& out) const {
    if (kind == LitKind::Bool) {
        out.push_ident(text, span);
    } else {
        out.push_literal(text, span);
    }
}

}  // namespace syntax
