// Quasi-quoting: generated code is appended token by token in the order the
// Rust it produces reads, so the builder calls can be checked against that
// Rust by eye:
//
//     Quote q(out);  // `pub(super) type Mask = u8;`
//     q.ident("pub").group(Delimiter::Parenthesis, [](Quote& q) { q.ident("super"); });
//     q.ident("type").ident("Mask").punct('=').ident("u8").punct(';');
//
// Every token takes the builder's span, the call site unless another is
// given; `at(span)` is a builder on the same stream at another span.
#pragma once

#include <cstdint>
#include <type_traits>

#include "base/str.hpp"

#include "tokens/token_stream.hpp"

namespace tokens {

// `text` as a Rust string literal, quotes included, escaped so that the
// literal's value is `text` again.
base::String string_literal(base::Str text);

class Quote {
public:
    explicit Quote(TokenStream& out, Span span = Span::call_site()) : out_(&out), span_(span) {}

    Quote at(Span span) const { return Quote(*out_, span); }
    Span span() const { return span_; }
    TokenStream& stream() const { return *out_; }

    // An identifier or keyword; a text starting with `r#` is a raw identifier.
    Quote& ident(base::Str text) { return ident(text, span_); }
    Quote& ident(base::Str text, Span span) {
        out_->push_ident(text, span);
        return *this;
    }
    // One punctuation character, alone.
    Quote& punct(char c) {
        out_->push_punct(c, Spacing::Alone, span_);
        return *this;
    }
    // A multi-character operator (`::`, `->`, `=>`, `>>`): every character but
    // the last joint to the next.
    Quote& op(base::Str chars);
    // A group around what `body(Quote&)` appends, the group and the body's
    // tokens at this builder's span.
    template <class Body>
        requires std::is_invocable_v<Body&, Quote&>
    Quote& group(Delimiter delimiter, Body&& body) {
        uint32_t handle = out_->open_group(delimiter, span_);
        body(*this);
        out_->close_group(handle);
        return *this;
    }
    // A group around a copy of `inner`, which keeps its spans.
    Quote& group(Delimiter delimiter, const TokenStream& inner);
    // A literal exactly as written (`1`, `"x"`, `b'a'`).
    Quote& literal(base::Str text) {
        out_->push_literal(text, span_);
        return *this;
    }
    // `4usize`.
    Quote& usize(uint64_t value);
    // A string literal whose value is `text`.
    Quote& string(base::Str text);
    // Copies of existing tokens, which keep their spans.
    Quote& stream(const TokenStream& tokens) {
        out_->append(tokens);
        return *this;
    }
    Quote& stream(Cursor range) {
        out_->append(range);
        return *this;
    }
    Quote& tree(TreeRef tree) {
        out_->push_tree(tree);
        return *this;
    }

private:
    TokenStream* out_;
    Span span_;
};

}  // namespace tokens
