/*
 * Turns builder calls into entries on the token stream the builder points at, and escapes text
 * into Rust string literals. Each builder method returns the same builder, so calls chain and
 * tokens land in call order.
 */
#include "tokens/quote.hpp"

namespace tokens {

std::string string_literal(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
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

Quote& Quote::op(std::string_view chars) {
    for (size_t i = 0; i < chars.size(); ++i)
        out_->push_punct(chars[i], i + 1 < chars.size() ? Spacing::Joint : Spacing::Alone, span_);
    return *this;
}

Quote& Quote::group(Delimiter delimiter, const TokenStream& inner) {
    uint32_t handle = out_->open_group(delimiter, span_);
    // The append must sit between open and close, because close_group takes the group's size from
    // what was pushed since its handle was issued.
    out_->append(inner);
    out_->close_group(handle);
    return *this;
}

Quote& Quote::usize(uint64_t value) {
    out_->push_literal(std::to_string(value) + "usize", span_);
    return *this;
}

Quote& Quote::string(std::string_view text) {
    out_->push_literal(string_literal(text), span_);
    return *this;
}

}  // namespace tokens
