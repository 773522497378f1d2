// Visibility, generic parameters, where clauses and signatures: their parts,
// printing with input spans, `async` removal, errors at their positions,
// invisible groups, deep nesting, and the signatures of real crates.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "real_rust.hpp"
#include "rust_text.hpp"
#include "syntax/ast.hpp"

namespace {

using namespace syntax;
using testing_support::rust;
using tokens::Cursor;
using tokens::same_tokens;

// Prints tokens as to_string() spaces them, which is why the expected texts below read `Result < (
// ) , E >` and not the source spelling.
std::string text_of(const TokenStream& t) { return testing_support::std_string(t.to_string()); }

// Works for any node with a to_tokens method. The signature describer uses it for patterns, which
// it prints from the node, while types are printed from their stored tokens.
template <class Node>
std::string printed(const Node& node) {
    TokenStream out;
    node.to_tokens(out);
    return testing_support::std_string(out.to_string());
}

// "message @ line:column".
std::string located(const testing_support::Source& src, const SyntaxError& e) {
    // Positions count from 1: in `<T U>` the `U` is reported at 1:4. A span with no place in the
    // source comes out as the word `call_site`, so an expected text can name either.
    return testing_support::std_string(e.message()) + " @ " + src.start(e.start());
}

// Runs `parse` at the start of `src` and checks that printing the node gives
// back exactly the tokens it consumed, spans included.
template <class F>
auto parse_and_check_print(const testing_support::Source& src, F parse, std::string* rest = nullptr) {
    ParseContext ctx;
    // The call_site span stands in for the end of the input. That is why an error at the end of
    // the outermost tokens reads `@ call_site`, while one at the end of a group points at the
    // group's opening, as in `fn f(x:)`, where it is 1:5.
    ParseStream in(src.stream.cursor(), Span::call_site(), &ctx);
    auto r = parse(in);
    if (r) {
        TokenStream out;
        r.value().to_tokens(out);
        // The cursor's position after the parse marks how much was consumed, so the slice from 0
        // to there is what printing must reproduce. If the parser consumed nothing, the slice is
        // empty and the node must print nothing.
        EXPECT_TRUE(same_tokens(out.cursor(), Cursor(&src.stream, 0, in.cursor().pos())))
            << "printed " << out.to_string();
        // Set on success alone. After a refused parse the caller's string keeps whatever it held
        // before.
        if (rest) *rest = testing_support::std_string(TokenStream::to_string(in.cursor()));
    }
    // A refused parse is no test failure here. The result goes back as it is, and the caller
    // decides whether an error was expected.
    return r;
}

// Anything that is neither Inherited nor Public reads as "restricted", so `pub(crate)` and `pub(in
// a::b)` get the same word. The print check tells them apart, since it compares the tokens
// themselves.
const char* vis_kind(VisibilityKind k) {
    return k == VisibilityKind::Inherited ? "inherited" : k == VisibilityKind::Public ? "pub" : "restricted";
}

TEST(SyntaxItem, Visibility) {
    struct Case {
        const char* text;
        const char* kind;
        const char* rest;
    } cases[] = {
        {"fn", "inherited", "fn"},
        {"", "inherited", ""},
        {"pub fn", "pub", "fn"},
        {"pub(crate) fn", "restricted", "fn"},
        {"pub(self) fn", "restricted", "fn"},
        {"pub(super) fn", "restricted", "fn"},
        {"pub(in a::b) fn", "restricted", "fn"},
        {"pub(in crate::x) fn", "restricted", "fn"},
        {"pub(in ::a) fn", "restricted", "fn"},
        // a group that is none of these is a tuple struct's field, not ours
        {"pub (x) y", "pub", "( x ) y"},
        {"pub(crate::a)", "pub", "( crate :: a )"},
        {"pub(in)", "pub", "( in )"},
        {"pub(in a b)", "pub", "( in a b )"},
        {"pub(crate, x)", "pub", "( crate , x )"},
        {"crate fn", "inherited", "crate fn"},
    };
    // No text in this table is an error. Where the group after `pub` is not a visibility, the
    // parse still succeeds and must leave the group unread: `pub(in a b)` gives kind "pub" with `(
    // in a b )` as the rest.
    for (const Case& c : cases) {
        auto src = rust(c.text);
        std::string rest;
        auto v = parse_and_check_print(src, parse_visibility, &rest);
        ASSERT_TRUE(v) << c.text;
        EXPECT_STREQ(vis_kind(v.value().kind), c.kind) << c.text;
        EXPECT_EQ(rest, c.rest) << c.text;
    }
}

// `$vis` forwarded by a declarative macro: an invisible group holding a
// visibility or nothing. It prints as the group around what it holds.
TEST(SyntaxItem, VisibilityInInvisibleGroup) {
    struct Case {
        const char* inside;
        const char* kind;
        bool consumed;
    } cases[] = {
        {"pub(crate)", "restricted", true},
        {"pub", "pub", true},
        {"", "inherited", true},
        {"u8", "inherited", false},
        {"pub u8", "inherited", false},
    };
    for (const Case& c : cases) {
        auto inner = rust(c.inside, 10);
        TokenStream input;
        // The group is built by hand because Rust source has no spelling for an invisible
        // delimiter. open_group returns the handle that close_group needs, and whatever is
        // appended between the two calls becomes the group's content.
        uint32_t g = input.open_group(Delimiter::None, Span::from_index(1));
        input.append(inner.stream);
        input.close_group(g);
        // A marker behind the group. Seeing `fn` next after the parse shows that the whole group
        // was passed, not just part of it.
        input.push_ident("fn", Span::from_index(2));
        ParseContext ctx;
        ParseStream in(input.cursor(), Span::call_site(), &ctx);
        auto v = parse_visibility(in);
        ASSERT_TRUE(v) << c.inside;
        EXPECT_STREQ(vis_kind(v.value().kind), c.kind) << c.inside;
        EXPECT_EQ(in.peek_ident("fn"), c.consumed) << c.inside;
        if (c.consumed) {
            // One step of next() passes a whole group, so this slice is the group with both its
            // delimiters. For the empty group the kind is "inherited", yet the stored tokens are
            // not empty: they hold the group itself, so that it prints back.
            EXPECT_TRUE(same_tokens(v.value().tokens.cursor(), Cursor(&input, 0, input.cursor().next().pos())));
        } else {
            // With `pub u8` inside, the `pub` must not be taken on its own. The visibility is
            // inherited, holds no tokens, and the group stays for the next parser.
            EXPECT_TRUE(v.value().tokens.empty());
        }
    }
}

// Writes one entry per parameter, joined by " | ": attribute count, kind and name, then bound
// count. For example `<'a, 'b: 'a + 'c +, T: 'a>` gives "'a | 'b bounds 2 | type T bounds 1".
// Defaults are left out, so those are covered by the print comparison instead.
std::string describe(const Generics& g) {
    std::string out;
    for (const GenericParam& p : g.params.items) {
        if (!out.empty()) out += " | ";
        if (!p.attrs.empty()) out += "#" + std::to_string(p.attrs.size()) + " ";
        // The kind decides which fields may be read: lifetime for a lifetime parameter, ident for
        // the other two, and const_ty for a const parameter, whose type is its first element.
        switch (p.kind) {
            case GenericParamKind::Lifetime: out += "'" + p.lifetime->ident.text; break;
            case GenericParamKind::Type: out += "type " + p.ident->text; break;
            case GenericParamKind::Const: out += "const " + p.ident->text + ": " + text_of(p.const_ty[0].tokens); break;
        }
        // A colon with nothing after it leaves no trace here, so `<T:>` would read like `<T>`.
        // That the colon survives is checked by printing.
        if (!p.bounds.empty()) out += " bounds " + std::to_string(p.bounds.size());
    }
    return out;
}

TEST(SyntaxItem, GenericParameters) {
    struct Case {
        const char* text;
        const char* expected;  // the parameters, or the error "message @ position"
    } cases[] = {
        {"<>", ""},
        {"<T>", "type T"},
        {"<T,>", "type T"},
        {"<T: Clone + Send, U = u8>", "type T bounds 2 | type U"},
        {"<T: Iterator<Item = Vec<u8>>>", "type T bounds 1"},
        {"<T: ?Sized + for<'a> Fn(&'a u8) -> u8>", "type T bounds 2"},
        {"<T:, U: = u8>", "type T | type U"},
        {"<'a, 'b: 'a + 'c +, T: 'a>", "'a | 'b bounds 2 | type T bounds 1"},
        {"<'a:>", "'a"},
        {"<const N: usize>", "const N: usize"},
        {"<const N: usize = 3>", "const N: usize"},
        {"<const N: i32 = -1, const B: bool = true>", "const N: i32 | const B: bool"},
        {"<const N: usize = { 1 + 2 }>", "const N: usize"},
        {"<const N: usize = M>", "const N: usize"},
        {"<#[cfg(x)] T, #[a] #[b] 'a, #[c] const C: u8>", "#1 type T | #2 'a | #1 const C: u8"},
        {"<r#T>", "type r#T"},
        // refused
        {"<T", "unexpected end of input, expected `,` or `>` @ call_site"},
        {"<T U>", "expected `,` or `>` @ 1:4"},
        {"<1>", "expected a lifetime, type or const parameter @ 1:2"},
        {"<fn>", "expected a lifetime, type or const parameter @ 1:2"},
        {"<const N>", "expected `:` @ 1:9"},
        {"<const fn: u8>", "expected identifier @ 1:8"},
        {"<const N: u8 = x y>", "expected `,` or `>` @ 1:18"},
        {"<const N: u8 = ->", "expected literal @ 1:17"},
    };
    // Parsed and refused texts share one table: the result is turned into either a description or
    // a located error before comparing. In `<const N: u8 = ->` the minus is accepted as the start
    // of a negative literal, so the error stands on the `>` at column 17.
    for (const Case& c : cases) {
        auto src = rust(c.text);
        std::string rest;
        auto g = parse_and_check_print(src, parse_generics, &rest);
        std::string got = g ? describe(g.value()) : located(src, g.error());
        EXPECT_EQ(got, c.expected) << c.text;
        if (g) {
            EXPECT_EQ(rest, "") << c.text;
            // The brackets are recorded even for `<>`, which has no parameters. They are what
            // separates an empty list from no list at all, as in the case after this loop.
            EXPECT_TRUE(g.value().lt && g.value().gt) << c.text;
        }
    }
    // No `<`: no generics, nothing consumed.
    auto none = rust("(x)");
    std::string rest;
    auto g = parse_and_check_print(none, parse_generics, &rest);
    ASSERT_TRUE(g);
    EXPECT_TRUE(g.value().params.empty() && !g.value().lt && g.value().tokens.empty());
    EXPECT_EQ(rest, "( x )");
}

TEST(SyntaxItem, WhereClauses) {
    struct Case {
        const char* text;
        const char* expected;  // predicate count and what is left, or the error
    } cases[] = {
        {"where T: A + B, 'a: 'b, for<'a> F: Fn(&'a u8), { body }", "3 | { body }"},
        {"where T: Clone;", "1 | ;"},
        {"where", "0 | "},
        {"where {}", "0 | { }"},
        {"where T:, U: Send", "2 | "},
        {"where Vec<T>: Debug, <T as Tr>::X: Y + 'static", "2 | "},
        {"where 'a: 'b + 'c +", "1 | "},
        {"where for<'a> fn(&'a u8): Copy", "1 | "},
        {"where T: Iterator<Item = u8>>", "expected `,` @ 1:29"},
        {"where T", "unexpected end of input, expected `:` @ call_site"},
        {"where T: A B", "expected `,` @ 1:12"},
        {"where 'a 'b", "expected `:` @ 1:10"},
    };
    // The helper above does not fit here: this parser returns an optional clause, and the clause
    // has to be unwrapped before it can print. The loop therefore repeats the same print check by
    // hand.
    for (const Case& c : cases) {
        auto src = rust(c.text);
        ParseContext ctx;
        ParseStream in(src.stream.cursor(), Span::call_site(), &ctx);
        auto w = parse_where_clause(in);
        std::string got;
        if (!w) {
            got = located(src, w.error());
        } else {
            // The keyword alone makes a clause. `where {}` yields a clause with 0 predicates, not
            // an absent one, so that the `where` is printed back.
            ASSERT_TRUE(w.value()) << c.text;
            const WhereClause& clause = *w.value();
            // The clause must stop in front of `{` or `;` and leave it to the caller. In the first
            // case the trailing comma belongs to the clause and the rest is `{ body }`.
            got = std::to_string(clause.predicates.size()) + " | " + TokenStream::to_string(in.cursor());
            TokenStream out;
            clause.to_tokens(out);
            EXPECT_TRUE(same_tokens(out.cursor(), Cursor(&src.stream, 0, in.cursor().pos()))) << c.text;
            EXPECT_EQ(clause.where_token.text, "where");
        }
        EXPECT_EQ(got, c.expected) << c.text;
    }
    // Without the keyword the parse succeeds with an empty optional, so callers must check for an
    // error first and for presence second.
    auto none = rust("{ }");
    ParseContext ctx;
    ParseStream in(none.stream.cursor(), Span::call_site(), &ctx);
    auto w = parse_where_clause(in);
    ASSERT_TRUE(w);
    EXPECT_FALSE(w.value().has_value());
}

// Lists the parts in source order: qualifiers, name, counts of generics and predicates, arguments,
// return type. It drops whether a receiver is `&`, `mut` or has a lifetime, so `&self` and `mut
// self` both read "receiver". Those differences are left to the print comparison.
std::string describe(const Signature& sig) {
    std::string out;
    if (sig.constness) out += "const ";
    if (sig.asyncness) out += "async ";
    if (sig.unsafety) out += sig.unsafety->text + " ";
    // The ABI has two levels of absence: no `extern` at all, and `extern` without a string. They
    // read as nothing and "extern ", while `extern "C"` reads `extern("C")` with its quotes kept.
    if (sig.abi) out += sig.abi->name ? "extern(" + sig.abi->name->text + ") " : "extern ";
    out += "fn " + sig.ident.text;
    if (!sig.generics.params.empty()) out += "<" + std::to_string(sig.generics.params.size()) + ">";
    out += " (";
    for (size_t i = 0; i < sig.inputs.items.size(); ++i) {
        const FnArg& a = sig.inputs.items[i];
        if (i) out += ", ";
        if (!a.attrs.empty()) out += "#" + std::to_string(a.attrs.size()) + " ";
        if (a.kind == FnArgKind::Receiver) {
            out += "receiver";
            // A receiver has a type here when one was written out: `self: Box<Self>` fills ty,
            // `&self` leaves it empty. Other arguments are read below without this check, since
            // they need both a pattern and a type.
            if (!a.ty.empty()) out += ": " + text_of(a.ty[0].tokens);
        } else {
            out += printed(a.pat[0]) + ": " + text_of(a.ty[0].tokens);
        }
    }
    // The variadic part is kept apart from the inputs. `(x: u8, ...)` has one input plus the
    // variadic, hence no comma in the expected "x: u8 variadic ...".
    if (sig.variadic) out += " variadic " + text_of(sig.variadic->tokens);
    out += ")";
    if (sig.output) out += " -> " + text_of(sig.output->ty->tokens);
    if (sig.where_clause) out += " where " + std::to_string(sig.where_clause->predicates.size());
    return out;
}

TEST(SyntaxItem, SignaturesParseToTheirPartsAndPrintAsWritten) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"fn f() {}", "fn f ()"},
        {"async fn main() {}", "async fn main ()"},
        {"const unsafe extern \"C\" fn f(x: u8, ...);", "const unsafe extern(\"C\") fn f (x: u8 variadic ...)"},
        {"unsafe extern \"C\" fn f(fmt: *const u8, mut args: ...,)",
         "unsafe extern(\"C\") fn f (fmt: * const u8 variadic mut args : ...)"},
        {"extern fn f()", "extern fn f ()"},
        {"extern r\"C\" fn f()", "extern(r\"C\") fn f ()"},
        {"safe fn f()", "safe fn f ()"},
        {"const async unsafe fn f()", "const async unsafe fn f ()"},
        {"async unsafe fn f<'a, T: Send>(&'a mut self, x: T) -> Result<(), E> where T: 'a {}",
         "async unsafe fn f<2> (receiver, x: T) -> Result < ( ) , E > where 1"},
        // receivers
        {"fn f(self)", "fn f (receiver)"},
        {"fn f(mut self)", "fn f (receiver)"},
        {"fn f(&self, x: u8)", "fn f (receiver, x: u8)"},
        {"fn f(&mut self,)", "fn f (receiver)"},
        {"fn f(&'a self)", "fn f (receiver)"},
        {"fn f(&'a mut self)", "fn f (receiver)"},
        {"fn f(self: Box<Self>)", "fn f (receiver: Box < Self >)"},
        {"fn f(mut self: Pin<&mut Self>)", "fn f (receiver: Pin <& mut Self >)"},
        {"fn f(#[attr] self, #[a] #[b] x: u8)", "fn f (#1 receiver, #2 x: u8)"},
        // typed patterns
        {"fn f(mut x: u8, (a, b): (u8, u8), _: T, S { a, .. }: S, &y: &u8, [z, ..]: [u8; 2])",
         "fn f (mut x: u8, ( a , b ): ( u8 , u8 ), _: T, S { a , .. }: S, & y: & u8, [ z , .. ]: [ u8 ; 2 ])"},
        {"fn f(self_: u8, selfish: Self)", "fn f (self_: u8, selfish: Self)"},
        {"fn r#match(r#in: u8)", "fn r#match (r#in: u8)"},
        {"fn f() -> impl Future<Output = ()> + Send", "fn f () -> impl Future < Output = ( ) > + Send"},
        {"fn f(g: impl Fn(u8) -> u8) -> !", "fn f (g: impl Fn ( u8 ) -> u8) -> !"},
        {"fn f<const N: usize>(a: [u8; N]) where [u8; N]: Sized", "fn f<1> (a: [ u8 ; N ]) where 1"},
    };
    for (const Case& c : cases) {
        auto src = rust(c.text);
        // Some texts go on with a body or `;`. The signature parser stops before it, and the print
        // check covers just the consumed tokens, so these need no special handling.
        auto sig = parse_and_check_print(src, parse_signature);
        // The streamed message is evaluated when the assertion fails and not otherwise, so error()
        // is called on a failed result alone.
        ASSERT_TRUE(sig) << c.text << ": " << located(src, sig.error());
        EXPECT_EQ(describe(sig.value()), c.expected) << c.text;
    }
}

TEST(SyntaxItem, AsyncCanBeRemovedBeforePrinting) {
    auto src = rust("pub async unsafe fn f(x: u8) -> u8");
    ParseContext ctx;
    ParseStream in(src.stream.cursor(), Span::call_site(), &ctx);
    // The signature parser starts at the qualifiers and refuses `pub`, so the visibility has to be
    // read from the same stream first.
    ASSERT_TRUE(parse_visibility(in));
    auto sig = parse_signature(in);
    ASSERT_TRUE(sig);
    ASSERT_TRUE(sig.value().asyncness);
    EXPECT_EQ(src.start(sig.value().asyncness->span), "1:5");
    // This relies on to_tokens printing from the individual fields. If the node printed a stored
    // copy of its tokens, clearing the field would have no effect.
    sig.value().asyncness.reset();
    TokenStream out;
    sig.value().to_tokens(out);
    // Everything else as it was, with its spans.
    TokenStream expected;
    // Two steps pass `pub` and `async`. The text has no body, so all that remains, from `unsafe`
    // on, is exactly what the changed signature must print.
    Cursor rest = src.stream.cursor().next().next();
    expected.append(rest);
    EXPECT_TRUE(same_tokens(out.cursor(), expected.cursor())) << out.to_string();
    EXPECT_EQ(src.start(sig.value().fn_token.span), "1:18");
}

TEST(SyntaxItem, SignatureErrorsStandWhereTheFaultIs) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"struct S;", "expected `fn` @ 1:1"},
        {"pub struct S;", "expected `fn` @ 1:5"},
        {"async", "unexpected end of input, expected `fn` @ call_site"},
        {"", "unexpected end of input, expected `fn` @ call_site"},
        {"async move {}", "expected `fn` @ 1:7"},
        {"unsafe safe fn f()", "expected `fn` @ 1:8"},
        {"safe f()", "expected `fn` @ 1:1"},
        {"extern 1 fn f()", "expected `fn` @ 1:8"},
        {"extern crate x;", "expected `fn` @ 1:8"},
        {"fn", "unexpected end of input, expected identifier @ call_site"},
        {"fn 1()", "expected identifier @ 1:4"},
        {"fn match()", "expected identifier @ 1:4"},
        {"fn _()", "expected identifier @ 1:4"},
        {"fn f", "unexpected end of input, expected parentheses @ call_site"},
        {"fn f[]", "expected parentheses @ 1:5"},
        {"fn f(a b)", "expected `:` @ 1:8"},
        {"fn f(a: u8 b: u8)", "expected `,` @ 1:12"},
        {"fn f(a: u8,, b: u8)", "expected pattern @ 1:12"},
        {"fn f(..., x: u8)", "`...` must be the last parameter of a C-variadic function @ 1:11"},
        {"fn f(x:)", "unexpected end of input, expected type @ 1:5"},
        {"fn f<T>(x: T) where T", "unexpected end of input, expected `:` @ call_site"},
        {"fn f(&'a x)", "expected pattern @ 1:7"},
    };
    // The column shows which words were taken before the fault. `async move {}` fails at 1:7,
    // after `async`, but `safe f()` fails at 1:1: `safe` is not taken as a qualifier there, though
    // it is in `safe fn f()`.
    for (const Case& c : cases) {
        auto src = rust(c.text);
        auto r = parse_all(src.stream, [](ParseStream& in) -> Result<Signature> {
            // Reading a visibility first lets one parser serve all the texts. Without `pub` it
            // consumes nothing, and with it the error moves behind the keyword, to 1:5 for `pub
            // struct S;`.
            VK_TRY(Visibility vis, parse_visibility(in));
            (void)vis;
            return parse_signature(in);
        });
        ASSERT_FALSE(r) << c.text;
        EXPECT_EQ(located(src, r.error()), c.error) << c.text;
    }
    // Leftovers after a whole item are the whole-input parse's to refuse.
    auto src = rust("fn f() {} x");
    // This parser itself succeeds: it reads the signature and the braces and stops before `x` at
    // column 11. The error can therefore come from parse_all alone, which demands that nothing is
    // left.
    auto r = parse_all(src.stream, [](ParseStream& in) -> Result<Signature> {
        VK_TRY(Signature sig, parse_signature(in));
        if (!in.group(Delimiter::Brace)) return in.error("curly braces");
        return sig;
    });
    ASSERT_FALSE(r);
    EXPECT_EQ(located(src, r.error()), "unexpected token @ 1:11");
}

std::string repeat(std::string_view s, size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

TEST(SyntaxItem, DeepNestingEndsInAnOrdinaryError) {
    // Large enough that a parser recursing once per level without a limit would be likely to run
    // out of stack.
    constexpr size_t n = 100000;
    // Each text nests a different construct: references, parenthesised types, patterns, generic
    // arguments, slices, and last a const default together with an array length. A new recursive
    // construct needs its own line here to be covered.
    const std::string texts[] = {
        "fn f(x: " + repeat("&", n) + "u8)",
        "fn f(x: " + repeat("(", n) + "u8" + repeat(")", n) + ")",
        "fn f(" + repeat("(", n) + "x" + repeat(")", n) + ": u8)",
        "fn f<T: " + repeat("A<", n) + "u8" + repeat(">", n) + ">()",
        "fn f() -> " + repeat("[", n) + "u8" + repeat("]", n),
        "fn f<const N: u8 = {" + repeat("{", n) + repeat("}", n) + "}>(x: [u8; " + repeat("(", n) + "1" +
            repeat(")", n) + "])",
    };
    for (const std::string& text : texts) {
        auto src = rust(text);
        auto r = parse_all(src.stream, parse_signature);
        // Group contents that no parser needs to enter cost nothing; anything
        // that is parsed ends in an error instead of a crash.
        if (!r) {
            // The text is cut to 30 characters because a whole one runs to more than 100000.
            EXPECT_EQ(r.error().message(), "nesting too deep") << text.substr(0, 30);
        } else {
            // rfind with position 0 can match at the very start alone, so this is a prefix test.
            // The const text is the one allowed to parse, as its nesting sits in a default block
            // and an array length. It may also be refused, provided the message is the one above.
            EXPECT_EQ(text.rfind("fn f<const", 0), 0u) << text.substr(0, 30);
        }
    }
    TokenStream vis;
    std::vector<uint32_t> open;
    // The handles are kept because all the groups are open at once and each needs its own to be
    // closed.
    for (size_t i = 0; i < n; ++i) open.push_back(vis.open_group(Delimiter::None, Span::from_index(1)));
    vis.push_ident("pub", Span::from_index(2));
    // Groups close innermost first, so the handles are used in reverse. Testing before
    // decrementing runs i from n - 1 down to 0 and ends without the unsigned index being used
    // after it wraps.
    for (size_t i = n; i-- > 0;) vis.close_group(open[i]);
    auto v = parse_all(vis, parse_visibility);
    ASSERT_FALSE(v);
    EXPECT_EQ(v.error().message(), "nesting too deep");
}

bool is_qualifier(const tokens::TreeRef& t) {
    return t.is_ident("const") || t.is_ident("async") || t.is_ident("unsafe") || t.is_ident("safe") ||
           t.is_ident("extern");
}

// Whether the trees from `c` are qualifiers, an optional ABI string, `fn` and
// a name: the start of a function signature.
bool starts_signature(Cursor c) {
    while (!c.eof() && (is_qualifier(c.tree()) || c.tree().is_literal())) c = c.next();
    // The name after `fn` separates a function from a function pointer type: in `fn(u8)` a group
    // follows, so it is not taken for a signature.
    if (c.eof() || !c.tree().is_ident("fn")) return false;
    c = c.next();
    return !c.eof() && c.tree().is_ident();
}

// Every function signature, visibility and item generics of the packaged
// crates parses and prints back as written.
TEST(SyntaxItem, SignaturesOfRealCratesRoundTrip) {
    size_t signatures = 0, visibilities = 0, generics = 0;
    std::vector<std::string> failures;
    // Parses from `at` and compares the printout with the tokens consumed. Problems are collected,
    // not asserted, so one bad item does not hide those in later files.
    auto check = [&](const std::string& path, const TokenStream& stream, Cursor at, auto parse, size_t& count) {
        ParseContext ctx;
        ParseStream in(at, Span::call_site(), &ctx);
        auto r = parse(in);
        // Counted before the result is looked at, so the totals are items tried, including refused
        // ones.
        ++count;
        Cursor shown = at;
        // Takes up to 16 trees as an excerpt for the failure message. A group counts as one tree,
        // so a function body can still make the excerpt long.
        for (int k = 0; k < 16 && !shown.eof(); ++k) shown = shown.next();
        std::string where = path + ": " + TokenStream::to_string(Cursor(&stream, at.pos(), shown.pos()));
        if (!r) {
            failures.push_back(testing_support::std_string(r.error().message()) + " in " + where);
            return;
        }
        TokenStream out;
        r.value().to_tokens(out);
        if (!same_tokens(out.cursor(), Cursor(&stream, at.pos(), in.cursor().pos())))
            failures.push_back("printed " + testing_support::std_string(out.to_string()) + " in " + where);
    };
    bool present = testing_support::for_each_registry_file([&](const std::string& path, const TokenStream& stream) {
        for (Cursor range : testing_support::sibling_ranges_outside_macros(stream)) {
            // These start afresh for every range, so the last tree of one range is not mistaken
            // for the neighbour of the first tree of the next.
            tokens::TreeRef prev, prev2;
            // Says how far prev and prev2 can be relied on: prev is set once seen is above 0,
            // prev2 once it is above 1. The conditions below test it before reading either.
            int seen = 0;
            // next() steps over a group as one tree, so this loop does not enter groups. Their
            // contents are scanned when they come as ranges of their own.
            for (Cursor c = range; !c.eof(); c = c.next()) {
                tokens::TreeRef t = c.tree();
                // A signature with qualifiers matches at each of its leading words. In `const
                // unsafe fn f` the scan parses at `const` and skips `unsafe` and `fn`, because a
                // qualifier stands before them, so the item is counted once.
                bool after_qualifier = seen > 0 && (is_qualifier(prev) || prev.is_literal());
                if (!after_qualifier && starts_signature(c)) check(path, stream, c, parse_signature, signatures);
                if (t.is_ident("pub")) check(path, stream, c, parse_visibility, visibilities);
                // `impl<...>`, `struct S<...>`, `enum`, `trait`, `union`
                bool item_name = seen > 0 && prev.is_ident() && t.is_punct('<') && seen > 1 &&
                                 (prev2.is_ident("struct") || prev2.is_ident("enum") || prev2.is_ident("trait") ||
                                  prev2.is_ident("union"));
                // The generics parser is started on the `<` itself. For `struct S<T>` that is
                // where prev is `S` and prev2 is `struct`; for `impl<T>` there is no name, so prev
                // alone decides.
                if ((seen > 0 && prev.is_ident("impl") && t.is_punct('<')) || item_name)
                    check(path, stream, c, parse_generics, generics);
                // prev2 has to take the old value before prev is overwritten, or both would hold
                // the same tree.
                prev2 = prev;
                prev = t;
                ++seen;
            }
        }
    });
    if (!present) return;  // failed already, naming the missing crates
    EXPECT_GT(signatures, 10000u);  // the scan found what it looks for
    // The minimum counts guard against an empty pass: if the scan matched nothing, there would be
    // no failures to report either.
    EXPECT_GT(visibilities, 10000u);
    EXPECT_GT(generics, 1000u);
    // Up to 20 failures are shown in full to keep the log readable. The check after the loop gives
    // the total.
    for (size_t i = 0; i < failures.size() && i < 20; ++i) ADD_FAILURE() << failures[i];
    EXPECT_TRUE(failures.empty()) << failures.size() << " failures";
    std::printf("checked %zu signatures, %zu visibilities, %zu generic parameter lists\n", signatures, visibilities,
                generics);
}

}  // namespace
