/*
 * Reads token trees for the syntax parsers, builds errors at the stream's current position, and
 * prints operators, lifetimes and errors back as tokens. A read tests the tree first and moves the
 * cursor only on a match, so a failed read leaves the stream where it was. Streams over a group's
 * contents carry their parent's context pointer, which makes the nesting depth common to the whole
 * parse. Invisible groups are peeled level by level, either on a copied cursor for lookahead or
 * through a scope that counts each level and gives the count back when it ends.
 */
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
        // The index is clamped to the last of the three span slots. For `..=` both dots print
        // Joint and only `=` takes `last_spacing`.
        Span s = spans[i < 3 ? i : 2];
        out.push_punct(text[i], i + 1 < text.size() ? Spacing::Joint : last_spacing, s);
    }
}

// ---- ParseStream lookahead

VK_HOT bool ParseStream::peek_punct(char c, size_t n) const {
    TreeRef t;
    return peek(t, n) && t.is_punct(c);
}

// Walks a copied cursor, so nothing is consumed. The last character's spacing is not tested: "="
// also matches the front of `==`, so a caller that must tell the two apart has to try the longer
// operator first. Empty text never matches.
VK_HOT bool ParseStream::peek_op(base::Str text) const {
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

VK_HOT bool ParseStream::peek_ident(base::Str text, size_t n) const {
    TreeRef t;
    return peek(t, n) && t.is_ident(text);
}

VK_HOT bool ParseStream::peek_any_ident(size_t n) const {
    TreeRef t;
    return peek(t, n) && t.is_ident();
}

bool ParseStream::peek_literal(size_t n) const {
    TreeRef t;
    return peek(t, n) && t.is_literal();
}

VK_HOT bool ParseStream::peek_group(Delimiter d, size_t n) const {
    TreeRef t;
    return peek(t, n) && t.is_group(d);
}

namespace {

// A lifetime spans two sibling trees, and the quote must be Joint to belong to the name after it.
bool lifetime_at(const ParseStream& in) {
    TreeRef a, b;
    return in.peek(a, 0) && a.is_punct('\'') && a.spacing() == Spacing::Joint && in.peek(b, 1) && b.is_ident();
}

}  // namespace

bool ParseStream::peek_lifetime() const {
    if (!peek_group(Delimiter::None)) return lifetime_at(*this);
    base::Opt<ParseStream> inner = peek_fragment();
    TreeRef rest;
    // Index 2 is the third tree: the quote and the name must be all the fragment holds.
    return inner && lifetime_at(*inner) && !inner->peek(rest, 2);
}

bool ParseStream::peek_block() const {
    if (!peek_group(Delimiter::None)) return peek_group(Delimiter::Brace);
    base::Opt<ParseStream> inner = peek_fragment();
    TreeRef rest;
    return inner && inner->peek_group(Delimiter::Brace) && !inner->peek(rest, 1);
}

base::Opt<ParseStream> ParseStream::peek_fragment(InvisibleGroups* groups) const {
    if (!peek_group(Delimiter::None)) return base::none;
    // The levels it may enter: as many as read_fragment could before the
    // depth limit, so that lookahead never walks further than a read.
    const uint32_t depth = context_ == nullptr ? 0 : context_->depth;
    // With depth 398 and a limit of 400, room is 2, so the descent stops at the second group. With
    // no room left the outermost group is still entered, because the limit is tested after a level
    // is recorded.
    const uint32_t room = depth < max_nesting ? max_nesting - depth : 0;
    Cursor c = cursor_;
    for (uint32_t levels = 1;; ++levels) {
        TreeRef t = c.tree();
        if (groups != nullptr) groups->push_back(GroupToken{Delimiter::None, t.span()});
        Cursor inside = c.inside();
        // Goes deeper only when the contents are exactly one invisible group. The `eof` test has
        // to come before `tree()`, and an empty or mixed group ends the descent.
        if (levels >= room || inside.eof() || !inside.tree().is_group(Delimiter::None) || !inside.next().eof())
            return ParseStream(inside, t.span(), context_);
        c = inside;
    }
}

Span ParseStream::span() const { return eof() ? end_span_ : cursor_.tree().span(); }

// ---- ParseStream reads

VK_HOT base::Opt<Ident> ParseStream::ident() {
    if (eof() || !cursor_.tree().is_ident()) return base::none;
    TreeRef t = cursor_.tree();
    Ident id{base::String(t.text()), t.span()};
    cursor_ = cursor_.next();
    return id;
}

base::Opt<Ident> ParseStream::keyword(base::Str text) {
    if (!peek_ident(text)) return base::none;
    return ident();
}

VK_HOT base::Opt<Punct> ParseStream::punct(char c) {
    if (!peek_punct(c)) return base::none;
    TreeRef t = cursor_.tree();
    Punct p{t.ch(), t.spacing(), t.span()};
    cursor_ = cursor_.next();
    return p;
}

VK_HOT base::Opt<Op> ParseStream::op(base::Str text) {
    if (!peek_op(text)) return base::none;
    Op o;
    o.text = base::String(text);
    for (size_t i = 0; i < text.size(); ++i) {
        o.spans[i < 3 ? i : 2] = cursor_.tree().span();
        // Overwritten on each pass, so the value left is that of the last character.
        o.last_spacing = cursor_.tree().spacing();
        cursor_ = cursor_.next();
    }
    return o;
}

base::Opt<LitToken> ParseStream::literal() {
    if (!peek_literal()) return base::none;
    TreeRef t = cursor_.tree();
    LitToken l{base::String(t.text()), t.span()};
    cursor_ = cursor_.next();
    return l;
}

base::Opt<Lifetime> ParseStream::lifetime() {
    if (!peek_lifetime()) return base::none;
    Lifetime lt;
    if (peek_group(Delimiter::None)) {
        // `peek_lifetime` has already matched both tokens, so these dereferences hold a value. The
        // reads advance only the local `inner`; `skip` then moves this stream past the outermost
        // group as a single tree.
        ParseStream inner = *peek_fragment(&lt.invisible_groups);
        lt.apostrophe = *inner.punct('\'');
        lt.ident = *inner.ident();
        skip();
        return lt;
    }
    lt.apostrophe = *punct('\'');
    lt.ident = *ident();
    return lt;
}

void Lifetime::to_tokens(TokenStream& out) const {
    base::Vec<uint32_t> groups = open_invisible(out, invisible_groups);
    apostrophe.to_tokens(out);
    ident.to_tokens(out);
    close_invisible(out, groups);
}

base::Vec<uint32_t> open_invisible(TokenStream& out, const InvisibleGroups& groups) {
    base::Vec<uint32_t> handles;
    if (groups.empty()) return handles;
    handles.reserve(groups.size());
    for (const GroupToken& g : groups) handles.push_back(out.open_group(Delimiter::None, g.span));
    return handles;
}

void close_invisible(TokenStream& out, const base::Vec<uint32_t>& handles) {
    // Handles were stored outermost first, so closing runs backwards: the innermost group has to
    // end before the one around it.
    for (size_t i = handles.size(); i-- > 0;) out.close_group(handles[i]);
}

// ---- FragmentScope

FragmentScope::FragmentScope(const ParseStream& in) : inner_(in), after_(in.cursor().next()) {
    // Requires the cursor to be on an invisible group, which `read_fragment` checks beforehand.
    // `after_` is taken from the outermost group, however deep the loop goes.
    Cursor c = in.cursor();
    for (;;) {
        if (!in.enter()) {
            // The refused level is not in `levels_`, so the destructor releases only those that
            // were entered.
            too_deep_ = true;
            return;
        }
        ++levels_;
        TreeRef t = c.tree();
        groups_.push_back(GroupToken{Delimiter::None, t.span()});
        Cursor inside = c.inside();
        if (inside.eof() || !inside.tree().is_group(Delimiter::None) || !inside.next().eof()) {
            inner_ = ParseStream(inside, t.span(), in.context());
            return;
        }
        c = inside;
    }
}

FragmentScope::~FragmentScope() {
    // `inner_` shares the context of the stream it was built from, even when construction stopped
    // early, so the depth returns to the right counter.
    for (uint32_t i = 0; i < levels_; ++i) inner_.leave();
}

Status FragmentScope::finish(ParseStream& in, InvisibleGroups* groups) {
    // On leftover contents `in` is not moved, and the error points at the first unread tree.
    if (!inner_.eof()) return inner_.error_here("unexpected token");
    in = ParseStream(after_, in.end_span(), in.context());
    if (groups != nullptr) {
        // `groups` may already hold what the inner parse recorded. Those lie deeper, so they go
        // behind this scope's own: [B] with [A] here becomes [A, B], outermost first.
        InvisibleGroups all = std::move(groups_);
        for (GroupToken& g : *groups) all.push_back(g);
        *groups = std::move(all);
    }
    return ok();
}

base::Opt<std::pair<GroupToken, ParseStream>> ParseStream::group(Delimiter d) {
    if (!peek_group(d)) return base::none;
    TreeRef t = cursor_.tree();
    GroupToken g{d, t.span()};
    // The group's span becomes the inner stream's end span, so running out of input inside it is
    // reported at the group.
    ParseStream inner(cursor_.inside(), t.span(), context_);
    cursor_ = cursor_.next();
    return std::make_pair(g, inner);
}

VK_HOT bool ParseStream::token_tree(TokenStream& out) {
    if (eof()) return false;
    out.push_tree(cursor_.tree());
    cursor_ = cursor_.next();
    return true;
}

VK_HOT void ParseStream::skip() {
    if (!eof()) cursor_ = cursor_.next();
}

// ---- errors

SyntaxError ParseStream::error(base::Str expected) const {
    base::String msg;
    if (eof()) msg = "unexpected end of input, ";
    msg += "expected ";
    msg += expected;
    return SyntaxError(std::move(msg), span());
}

SyntaxError ParseStream::error_here(base::String message) const { return SyntaxError(std::move(message), span()); }

// Const, yet it changes the depth through the shared pointer, so copies made for lookahead count
// too. At depth 399 it succeeds and leaves 400; the next call fails without counting and must not
// be paired with `leave`. Without a context there is no limit.
bool ParseStream::enter() const {
    if (context_ == nullptr) return true;
    if (context_->depth >= max_nesting) return false;
    ++context_->depth;
    return true;
}

void ParseStream::leave() const {
    // The test for zero keeps the unsigned depth from wrapping around, after which `enter` would
    // refuse everything.
    if (context_ != nullptr && context_->depth > 0) --context_->depth;
}

SyntaxError ParseStream::error_too_deep() const { return error_here("nesting too deep"); }

}  // namespace syntax
