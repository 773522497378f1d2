// Parsing infrastructure: SyntaxError, Result, and ParseStream, the cursor
// every syntax node's parser reads from.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "base/str.hpp"
#include "base/vec.hpp"

#include "tokens/token_stream.hpp"

namespace syntax {

using tokens::Cursor;
using tokens::Delimiter;
using tokens::Spacing;
using tokens::Span;
using tokens::TokenStream;
using tokens::TreeRef;

// A user-facing error: a message with the span of the offending tokens.
class SyntaxError {
public:
    SyntaxError(base::String message, Span span) : message_(std::move(message)), start_(span), end_(span) {}
    SyntaxError(base::String message, Span start, Span end)
        : message_(std::move(message)), start_(start), end_(end) {}

    VK_INLINE const base::String& message() const { return message_; }
    VK_INLINE Span start() const { return start_; }
    VK_INLINE Span end() const { return end_; }

    // `::core::compile_error! { "message" }`: the path and `!` at the start
    // span, the braces and the string at the end span.
    TokenStream to_compile_error() const;
    void to_compile_error(TokenStream& out) const;

private:
    base::String message_;
    Span start_;
    Span end_;
};

// Either a value or a SyntaxError. A tagged union rather than std::variant:
// there is one of these per node type, and each instantiation should cost
// the compiler a few members, not a variant's machinery.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : ok_(true) { new (&v_) T(std::move(value)); }
    Result(SyntaxError error) : ok_(false) { new (&e_) SyntaxError(std::move(error)); }
    Result(Result&& o) noexcept : ok_(o.ok_) {
        if (ok_)
            new (&v_) T(std::move(o.v_));
        else
            new (&e_) SyntaxError(std::move(o.e_));
    }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    ~Result() {
        if (ok_)
            v_.~T();
        else
            e_.~SyntaxError();
    }

    explicit operator bool() const { return ok_; }
    VK_INLINE bool ok() const { return ok_; }
    T& value() & { return v_; }
    const T& value() const& { return v_; }
    T&& value() && { return std::move(v_); }
    SyntaxError& error() & { return e_; }
    const SyntaxError& error() const& { return e_; }
    SyntaxError&& error() && { return std::move(e_); }

private:
    union {
        T v_;
        SyntaxError e_;
    };
    bool ok_;
};

// Success with no value.
struct Unit {};
using Status = Result<Unit>;
inline Status ok() { return Unit{}; }

// Propagates an error: `VK_TRY(auto x, parse_thing(in));`
#define VK_CONCAT_(a, b) a##b
#define VK_CONCAT(a, b) VK_CONCAT_(a, b)
#define VK_TRY_IMPL(tmp, decl, expr)               \
    auto tmp = (expr);                             \
    if (!tmp) return std::move(tmp).error();       \
    decl = std::move(tmp).value()
#define VK_TRY(decl, expr) VK_TRY_IMPL(VK_CONCAT(vk_try_, __LINE__), decl, expr)
// For a Status or a Result whose value is not needed.
#define VK_CHECK(expr)                                               \
    do {                                                             \
        auto vk_check_ = (expr);                                     \
        if (!vk_check_) return std::move(vk_check_).error();         \
    } while (0)

// A value that owns a T on the heap and copies deeply: recursive syntax
// nodes hold their children through it. Null only once moved from.
template <class T>
class Box {
public:
    Box() : p_(new T()) {}
    Box(T value) : p_(new T(std::move(value))) {}
    Box(const Box& o) : p_(new T(*o.p_)) {}
    // A moved-from Box is only destroyed or assigned to.
    Box(Box&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    Box& operator=(const Box& o) {
        if (this == &o) return *this;
        if (p_)
            *p_ = *o.p_;
        else
            p_ = new T(*o.p_);
        return *this;
    }
    Box& operator=(Box&& o) noexcept {
        T* old = p_;
        p_ = o.p_;
        o.p_ = old;
        return *this;
    }
    ~Box() { delete p_; }
    T& operator*() { return *p_; }
    const T& operator*() const { return *p_; }
    T* operator->() { return p_; }
    const T* operator->() const { return p_; }

private:
    T* p_;
};

// ---- single tokens as syntax nodes keep them

// An identifier token; `text` keeps a raw identifier's `r#`.
struct Ident {
    base::String text;
    Span span;
    VK_INLINE bool is_raw() const { return text.size() > 2 && text[0] == 'r' && text[1] == '#'; }
    void to_tokens(TokenStream& out) const { out.push_ident(text, span); }
};

// One punctuation character.
struct Punct {
    char ch = 0;
    Spacing spacing = Spacing::Alone;
    Span span;
    void to_tokens(TokenStream& out) const { out.push_punct(ch, spacing, span); }
};

// A multi-character operator such as `::`, `->`, `..=`: one span per character.
struct Op {
    base::String text;
    // One per character (operators are at most 3 long): kept in place, as
    // every path separator of every input is one.
    Span spans[3];
    // Spacing of the last character as read: joint when another punct
    // follows directly (`::<`, `->&`), which printing must keep.
    Spacing last_spacing = Spacing::Alone;
    Span span() const { return spans[0]; }
    Span last_span() const { return text.empty() ? Span{} : spans[(text.size() < 3 ? text.size() : 3) - 1]; }
    void to_tokens(TokenStream& out) const;
};

// A literal token.
struct LitToken {
    base::String text;
    Span span;
    void to_tokens(TokenStream& out) const { out.push_literal(text, span); }
};

// The delimiters of a group as written.
struct GroupToken {
    Delimiter delimiter = Delimiter::Parenthesis;
    Span span;  // the whole group
};

// Invisible-delimiter groups that wrapped a node in the input (a fragment
// forwarded by a declarative macro), outermost first. Printing re-forms them
// around the node: they carry the fragment's precedence.
using InvisibleGroups = base::Vec<GroupToken>;

// Opens `groups` on `out`, outermost first; close_invisible closes them.
base::Vec<uint32_t> open_invisible(TokenStream& out, const InvisibleGroups& groups);
void close_invisible(TokenStream& out, const base::Vec<uint32_t>& handles);

// A lifetime `'a`: the quote (a joint `'` punct) and the name.
struct Lifetime {
    Punct apostrophe;
    Ident ident;
    InvisibleGroups invisible_groups;  // a `$l:lifetime`
    void to_tokens(TokenStream& out) const;
};

// Items separated by a punctuation character, a trailing one allowed:
// `seps.size()` is `items.size()` or one less.
template <class T>
struct Punctuated {
    base::Vec<T> items;
    base::Vec<Punct> seps;
    VK_INLINE bool empty() const { return items.empty(); }
    VK_INLINE size_t size() const { return items.size(); }
    VK_INLINE bool trailing() const { return !items.empty() && seps.size() == items.size(); }
};

// State shared by every ParseStream of one whole-input parse.
struct ParseContext {
    // Current nesting of recursive parses; see ParseStream::enter.
    uint32_t depth = 0;
};

// Deepest nesting a recursive parse follows before it gives up with an
// ordinary error. Far beyond real code, far below what the stack can take.
inline constexpr uint32_t max_nesting = 400;

// A cursor over sibling token trees with what it takes to report errors.
// Copying it is lookahead; assigning a copy back commits it.
class ParseStream {
public:
    ParseStream(Cursor cursor, Span end_span, ParseContext* context)
        : cursor_(cursor), end_span_(end_span), context_(context) {}

    VK_INLINE bool eof() const { return cursor_.eof(); }
    VK_INLINE Cursor cursor() const { return cursor_; }
    // Where errors at the end of this input point: the call site at top
    // level, the enclosing group's span inside a group.
    VK_INLINE Span end_span() const { return end_span_; }
    VK_INLINE ParseContext* context() const { return context_; }

    // Lookahead, n trees ahead. Never consumes.
    VK_INLINE bool peek(TreeRef& out, size_t n = 0) const { return cursor_.peek(n, out); }
    bool peek_punct(char c, size_t n = 0) const;
    // `text` as joint punctuation at the cursor (`::`, `->`, `..=`).
    bool peek_op(base::Str text) const;
    bool peek_ident(base::Str text, size_t n = 0) const;
    bool peek_any_ident(size_t n = 0) const;
    bool peek_literal(size_t n = 0) const;
    bool peek_group(Delimiter d, size_t n = 0) const;
    // A `'` followed by an identifier, or a lifetime fragment: invisible
    // groups holding exactly that.
    bool peek_lifetime() const;
    // A brace group, or a block fragment: invisible groups holding exactly one.
    bool peek_block() const;
    // For lookahead into a fragment: a stream over the contents of the
    // invisible groups at the cursor, entered as read_fragment enters them
    // (each level that holds nothing but the next group); `groups` (if
    // given) receives them. nullopt when the cursor is at no invisible group.
    base::Opt<ParseStream> peek_fragment(InvisibleGroups* groups = nullptr) const;
    // Span of the current tree, or end_span() at the end.
    Span span() const;

    // Consuming reads: the token, or nullopt with nothing consumed. Only
    // lifetime() reads through a fragment's invisible groups; every other
    // kind of fragment is read by read_fragment where the grammar expects it.
    base::Opt<Ident> ident();  // any identifier, keywords included
    base::Opt<Ident> keyword(base::Str text);
    base::Opt<Punct> punct(char c);
    base::Opt<Op> op(base::Str text);
    base::Opt<LitToken> literal();
    base::Opt<Lifetime> lifetime();
    // A group with the given delimiter: its token and a stream over its contents.
    base::Opt<std::pair<GroupToken, ParseStream>> group(Delimiter d);
    // One whole token tree, appended to `out`; false at the end.
    bool token_tree(TokenStream& out);
    // Skips one tree.
    void skip();

    // "expected X" at the current tree, or "unexpected end of input, expected X"
    // at end_span() when the input is exhausted.
    SyntaxError error(base::Str expected) const;
    // A message at the current tree (or end_span()) as it stands.
    SyntaxError error_here(base::String message) const;

    // Guards recursion: returns false (and the caller should fail with
    // error_too_deep()) past max_nesting. Pair with leave().
    bool enter() const;
    void leave() const;
    SyntaxError error_too_deep() const;

private:
    Cursor cursor_;
    Span end_span_;
    ParseContext* context_;
};

// RAII form of enter/leave.
class DepthGuard {
public:
    explicit DepthGuard(const ParseStream& in) : in_(in), ok_(in.enter()) {}
    ~DepthGuard() {
        if (ok_) in_.leave();
    }
    explicit operator bool() const { return ok_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    const ParseStream& in_;
    bool ok_;
};

// The invisible groups at a stream's cursor, entered for read_fragment:
// each level counts as one level of nesting while the scope lives.
class FragmentScope {
public:
    explicit FragmentScope(const ParseStream& in);
    ~FragmentScope();
    FragmentScope(const FragmentScope&) = delete;
    FragmentScope& operator=(const FragmentScope&) = delete;

    // False past max_nesting: the caller fails with error_too_deep().
    explicit operator bool() const { return !too_deep_; }
    VK_INLINE ParseStream& inner() { return inner_; }
    // Requires the contents consumed; then steps `in` past the groups and
    // puts them in front of `groups` (if given).
    Status finish(ParseStream& in, InvisibleGroups* groups);

private:
    ParseStream inner_;
    Cursor after_;
    InvisibleGroups groups_;
    uint32_t levels_ = 0;
    bool too_deep_ = false;
};

// Where the grammar reads one thing that a declarative macro may have
// forwarded as a fragment (`$p:path`, `$t:ty`, `$m:meta`, `$x:literal`,
// `$b:block`, ...): rustc hands those over wrapped in invisible groups. At
// such groups `parse(ParseStream&) -> Status` reads their innermost contents,
// which it must consume whole, and `in` steps past them (recorded in `groups`
// when given); elsewhere it reads at the cursor.
template <class F>
Status read_fragment(ParseStream& in, InvisibleGroups* groups, F&& parse) {
    if (!in.peek_group(Delimiter::None)) return parse(in);
    FragmentScope scope(in);
    if (!scope) return in.error_too_deep();
    VK_CHECK(parse(scope.inner()));
    return scope.finish(in, groups);
}

// Runs `parser(ParseStream&)` over all of `input` and requires that it
// consumed everything: a leftover tree gives "unexpected token" at that tree.
template <class F>
auto parse_all(const TokenStream& input, F&& parser) -> decltype(parser(std::declval<ParseStream&>())) {
    ParseContext context;
    ParseStream in(input.cursor(), Span::call_site(), &context);
    auto result = parser(in);
    if (result && !in.eof()) return SyntaxError("unexpected token", in.span());
    return result;
}

}  // namespace syntax
