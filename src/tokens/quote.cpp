/*
 * Appends Rust tokens to the stream behind `out_`, giving the ones it makes itself the span
 * `span_`. The builder methods return `*this`, so calls chain and their order is the token order.
 * Strings are first escaped into a complete quoted literal, then pushed as one token.
 */
#include "tokens/quote.hpp"

namespace tokens {

base::String string_literal(base::Str text) {
    static constexpr char hex[] = "0123456789abcdef";
    base::String out;
    out.reserve(text.size() + 2);
    out += '"';
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        // U+202A..U+202E and U+2066..U+2069 (E2 80 AA..AE, E2 81 A6..A9):
        // the compiler denies text-direction controls written raw in a
        // literal, so they go escaped.
        if (c == 0xE2 && i + 2 < text.size()) {
            auto b1 = static_cast<unsigned char>(text[i + 1]), b2 = static_cast<unsigned char>(text[i + 2]);
            if ((b1 == 0x80 && b2 >= 0xAA && b2 <= 0xAE) || (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9)) {
                out += "\\u{20";
                unsigned low = (b1 & 0x3Fu) << 6 | (b2 & 0x3Fu);  // the code point is 0x20XX
                out += hex[low >> 4];
                out += hex[low & 15];
                out += '}';
                // With the loop's own increment this passes all three bytes.
                i += 2;
                continue;
            }
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            // Rust has no octal escapes, so a digit after `\0` stays a separate character.
            case '\0': out += "\\0"; break;
            default:
                // Other control characters as `\u{..}`; UTF-8 stays as it is,
                // a string literal takes it verbatim.
                if (c < 0x20 || c == 0x7f) {
                    out += "\\u{";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                    out += '}';
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
    return out;
}

Quote& Quote::op(base::Str chars) {
    // `->` becomes a Joint `-` and an Alone `>`, so the two read as one operator; empty input
    // pushes nothing.
    for (size_t i = 0; i < chars.size(); ++i)
        out_->push_punct(chars[i], i + 1 < chars.size() ? Spacing::Joint : Spacing::Alone, span_);
    return *this;
}

Quote& Quote::group(Delimiter delimiter, const TokenStream& inner) {
    // The handle ties the close to this open, so `inner` must be appended between them.
    uint32_t handle = out_->open_group(delimiter, span_);
    out_->append(inner);
    out_->close_group(handle);
    return *this;
}

Quote& Quote::usize(uint64_t value) {
    // The suffix fixes the literal's type: 3 becomes `3usize`.
    out_->push_literal(base::decimal(value) + "usize", span_);
    return *this;
}

Quote& Quote::string(base::Str text) {
    out_->push_literal(string_literal(text), span_);
    return *this;
}

}  // namespace tokens
