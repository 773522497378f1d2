#include "syntax/parse.hpp"

#include "tokens/quote.hpp"

namespace syntax {


// ---- SyntaxError

void SyntaxError::to_compile_error(TokenStream& out) const {
    out.push_punct(':', Spacing::Joint, start_);
    out.push_punct(':', Spacing::Alone, start_);
    out.push_ident("core", start_);
    out.push_punct(':', Spacing::Joint, start_);
    out.push_punct(':', Spacing::Alone, start_);
    out.push_ident("compile_error", start_);
    out.push_punct('!', Spacing::Alone, start_);
    uint32_t g = out.open_group(Delimiter::Brace, end_);
    out.push_literal(tokens::string_literal(message_), end_);
    out.close_group(g);
}

TokenStream SyntaxError::to_compile_error() const {
    TokenStream out;
    to_compile_error(out);
    return out;
}

// ---- Op

void Op::to_tokens(TokenStream& out) const {
    for (size_t i = 0; i < text.size(); ++i) {
        Span s = i < spans.size() ? spans[i] : (spans.empty() ? Span{} : spans.back());
        out.push_punct(text[i], i + 1 < text.size() ? Spacing::Joint : last_spacing, s);
    }
}

// ---- ParseStream lookahead

bool ParseStream::peek_punct(char c, size_t n) const {
    TreeRef t;
    return peek(t, n) && t.is_punct(c);
}

bool ParseStream::peek_op(std::string_view text) const {
    Cursor c = cursor_;
    for (size_t i = 0; i < text.size(); ++i) {
        if (c.eof()) return false;
        TreeRef t = c.tree();
        if (!t.is_punct(text[i])) return false;
        // Every character but the last must be glued to the next one.
        if (i + 1 < text.size() && t.spacing() != Spacing::Joint) return false;
        c = c.next();
    }
    return !text.empty();
}

bool ParseStream::peek_ident(std::string_view text, size_t n) const {
    TreeRef t;
    return peek(t, n) && t.is_ident(text);
}

bool ParseStream::peek_any_ident(size_t n) const {
    TreeRef t;
    return peek(t, n) && t.is_ident();
}

bool ParseStream::peek_literal(size_t n) const {
    TreeRef t;
    return peek(t, n) && t.is_literal();
}

bool ParseStream::peek_group(Delimiter d, size_t n) const {
    TreeRef t;
    return peek(t, n) && t.is_group(d);
}

bool ParseStream::peek_lifetime() const {
    TreeRef a, b;
    return peek(a, 0) && a.is_punct('\'') && a.spacing() == Spacing::Joint && peek(b, 1) && b.is_ident();
}

Span ParseStream::span() const { return eof() ? end_span_ : cursor_.tree().span(); }

// ---- ParseStream reads

base::Opt<Ident> ParseStream::ident() {
    if (eof() || !cursor_.tree().is_ident()) return base::none;
    TreeRef t = cursor_.tree();
    Ident id{std::string(t.text()), t.span()};
    cursor_ = cursor_.next();
    return id;
}

base::Opt<Ident> ParseStream::keyword(std::string_view text) {
    if (!peek_ident(text)) return base::none;
    return ident();
}

base::Opt<Punct> ParseStream::punct(char c) {
    if (!peek_punct(c)) return base::none;
    TreeRef t = cursor_.tree();
    Punct p{t.ch(), t.spacing(), t.span()};
    cursor_ = cursor_.next();
    return p;
}

base::Opt<Op> ParseStream::op(std::string_view text) {
    if (!peek_op(text)) return base::none;
    Op o;
    o.text = std::string(text);
    for (size_t i = 0; i < text.size(); ++i) {
        o.spans.push_back(cursor_.tree().span());
        o.last_spacing = cursor_.tree().spacing();
        cursor_ = cursor_.next();
    }
    return o;
}

base::Opt<LitToken> ParseStream::literal() {
    if (!peek_literal()) return base::none;
    TreeRef t = cursor_.tree();
    LitToken l{std::string(t.text()), t.span()};
    cursor_ = cursor_.next();
    return l;
}

base::Opt<Lifetime> ParseStream::lifetime() {
    if (!peek_lifetime()) return base::none;
    Lifetime lt;
    lt.apostrophe = *punct('\'');
    lt.ident = *ident();
    return lt;
}

base::Opt<std::pair<GroupToken, ParseStream>> ParseStream::group(Delimiter d) {
    if (!peek_group(d)) return base::none;
    TreeRef t = cursor_.tree();
    GroupToken g{d, t.span()};
    ParseStream inner(cursor_.inside(), t.span(), context_);
    cursor_ = cursor_.next();
    return std::make_pair(g, inner);
}

bool ParseStream::token_tree(TokenStream& out) {
    if (eof()) return false;
    out.push_tree(cursor_.tree());
    cursor_ = cursor_.next();
    return true;
}

void ParseStream::skip() {
    if (!eof()) cursor_ = cursor_.next();
}

// ---- errors

SyntaxError ParseStream::error(std::string_view expected) const {
    std::string msg;
    if (eof()) msg = "unexpected end of input, ";
    msg += "expected ";
    msg += expected;
    return SyntaxError(std::move(msg), span());
}

SyntaxError ParseStream::error_here(std::string message) const { return SyntaxError(std::move(message), span()); }

bool ParseStream::enter() const {
    if (context_ == nullptr) return true;
    if (context_->depth >= max_nesting) return false;
    ++context_->depth;
    return true;
}

void ParseStream::leave() const {
    if (context_ != nullptr && context_->depth > 0) --context_->depth;
}

SyntaxError ParseStream::error_too_deep() const { return error_here("nesting too deep"); }

}  // namespace syntax
