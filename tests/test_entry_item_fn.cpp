/*
 * Checks how `ItemFn` takes a function apart and prints it again. The input is source text lexed
 * by `rust`, or a token stream put together by hand where invisible groups or extreme nesting are
 * wanted, and `parse_item` reads it whole. The body comes back as runs of tokens, each closed by a
 * top-level semicolon or by the end of the body, which the helpers copy out for comparison by text
 * or by span. `into_tokens` is called on a moved-from function, so whatever a test still needs
 * from it has to be read before that call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry/entry.hpp"
#include "invisible_groups.hpp"
#include "rust_text.hpp"

using entry::ItemFn;
using syntax::Result;
using testing_support::rust;
using tokens::Delimiter;
using tokens::Spacing;
using tokens::Span;
using tokens::TokenStream;

namespace {

// `parse_all` also requires the input to be used up: `async fn main() {} x` fails with `unexpected
// token` at the `x`, although a complete function stands before it.
Result<ItemFn> parse_item(const TokenStream& item) {
    return syntax::parse_all(item, [](syntax::ParseStream& in) { return ItemFn::parse(in); });
}

// Copies each run into a stream of its own, so entry indices restart at 0 per run: in `a;; b` the
// second `;` is `runs[1].entry(0)`.
base::Vec<TokenStream> runs_of(const ItemFn& f) {
    base::Vec<TokenStream> runs(f.run_count());
    for (size_t i = 0; i < f.run_count(); ++i) runs[i].append(f.run(i));
    return runs;
}

// Text drops the spans, so this suits tests of where the cuts fall; tests of positions go through
// `runs_of` instead.
base::Vec<std::string> printed_runs(const ItemFn& f) {
    base::Vec<std::string> out;
    for (const TokenStream& run : runs_of(f)) out.push_back(testing_support::std_string(run.to_string()));
    return out;
}

// The whole of `text` becomes one identifier token, enough to see where `into_tokens` puts each of
// its arguments.
TokenStream idents(std::string_view text) {
    TokenStream s;
    s.push_ident(text, Span::call_site());
    return s;
}

}  // namespace

TEST(ItemFnParse, CutsTheBodyAtTopLevelSemicolonsOnly) {
    struct Case {
        const char* body;
        base::Vec<std::string> runs;
    };
    // A semicolon belongs to the run it ends, and what follows the last one forms a final run only
    // if it holds a token: `{ a; b }` and `{ a; b; }` both give two runs. Two semicolons in a row
    // give a run that is just `;`. Blocks do not cut, so `loop {} match x { .. }` stays one run.
    const Case cases[] = {
        {"{}", {}},
        {"{ a; b }", {"a ;", "b"}},
        {"{ a; b; }", {"a ;", "b ;"}},
        {"{ a;; b }", {"a ;", ";", "b"}},
        {"{ ; }", {";"}},
        {"{ if x { y; } z; w }", {"if x { y ; } z ;", "w"}},
        {"{ let a = [0; 4]; }", {"let a = [ 0 ; 4 ] ;"}},
        {"{ let f = |x| { x; x }; f(1) }", {"let f = | x | { x ; x } ;", "f ( 1 )"}},
        {"{ loop {} match x { _ => () } }", {"loop { } match x { _ => ( ) }"}},
        // An inner attribute past the start is just tokens of a run.
        {"{ a; #![allow(dead_code)] b }", {"a ;", "#! [ allow ( dead_code ) ] b"}},
        {"{ #![allow(dead_code)] #![deny(x)] a }", {"a"}},
    };
    for (const Case& c : cases) {
        auto src = rust(std::string("async fn f() ") + c.body, 1000);
        auto f = parse_item(src.stream);
        ASSERT_TRUE(f) << c.body << ": " << f.error().message();
        EXPECT_EQ(printed_runs(f.value()), c.runs) << c.body;
    }
}

TEST(ItemFnParse, ReadsOnlyTheInnerAttributesAtTheStart) {
    auto src = rust("#[a] #[b] async fn f() { #![c] #![d] x; #![e] }", 1000);
    auto f = parse_item(src.stream);
    ASSERT_TRUE(f) << f.error().message();
    ASSERT_EQ(f.value().inner_attrs.size(), 2u);
    base::Vec<std::string> names;
    for (const syntax::Attribute* a : f.value().attrs())
        names.push_back(testing_support::std_string(a->meta.path.segments[0].ident.text));
    // `attrs()` yields the outer attributes first, then the inner ones, each in source order.
    // `#![e]` is missing because `x;` stands before it; it shows up in the last run instead.
    EXPECT_EQ(names, (base::Vec<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(printed_runs(f.value()), (base::Vec<std::string>{"x ;", "#! [ e ]"}));
}

TEST(ItemFnParse, RunsKeepTheirSpansAndTheSemicolonIsReemittedAlone) {
    auto src = rust("async fn f() {\n    a;; b\n}", 1000);
    // `;;` lexes with the first `;` joint to the second.
    auto f = parse_item(src.stream);
    ASSERT_TRUE(f);
    const auto runs = runs_of(f.value());
    ASSERT_EQ(runs.size(), 3u);
    // Entry 0 is `a`, entry 1 its `;`. The run carries the semicolon as `Alone` but with its
    // source position, which is why the body below prints `; ;` and not `;;`.
    const tokens::Entry& semi = runs[0].entry(1);
    EXPECT_EQ(semi.ch, ';');
    EXPECT_EQ(static_cast<Spacing>(semi.flag), Spacing::Alone);
    EXPECT_EQ(src.start(semi.span), "2:6");
    EXPECT_EQ(src.start(runs[1].entry(0).span), "2:7");
    EXPECT_EQ(src.start(runs[2].entry(0).span), "2:9");
    // The body's own braces are what the printed body carries.
    TokenStream printed;
    f.value().body().to_tokens(printed);
    EXPECT_EQ(printed.to_string(), "{ a ; ; b }");
    EXPECT_EQ(src.start(printed.entry(0).span), "1:14");
    EXPECT_EQ(src.end(printed.entry(0).span), "3:1");
}

TEST(ItemFnParse, ReportsTheParsersErrorsAtTheirPlace) {
    struct Case {
        const char* item;
        const char* message;
        const char* at;
    };
    // An error points at the token that does not fit. When the input simply ends, as in `fn f()`,
    // there is no such token and the place is the call site.
    const Case cases[] = {
        {"fn f();", "expected curly braces", "1:7"},
        {"fn f() [x]", "expected curly braces", "1:8"},
        {"fn f()", "unexpected end of input, expected curly braces", "call_site"},
        {"struct S;", "expected `fn`", "1:1"},
        {"async fn main() {} x", "unexpected token", "1:20"},
    };
    for (const Case& c : cases) {
        auto src = rust(c.item, 1000);
        auto f = parse_item(src.stream);
        ASSERT_FALSE(f) << c.item;
        EXPECT_EQ(f.error().message(), c.message) << c.item;
        EXPECT_EQ(src.start(f.error().start()), c.at) << c.item;
    }
}

TEST(ItemFnParse, ReadsThroughTheInvisibleGroupOfAForwardedBlock) {
    // `fn f() $body` with `$body:block` = `{ a; b }`.
    auto head = rust("async fn f()", 1000);
    // Head, block and the two wrapping groups use separate index ranges (1000, 2000, 3000 and up),
    // so a span alone tells which of them a token came from.
    auto block = rust("{ a; b }", 2000);
    TokenStream item;
    item.append(head.stream);
    uint32_t outer = item.open_group(Delimiter::None, Span::from_index(3000));
    uint32_t inner = item.open_group(Delimiter::None, Span::from_index(3001));
    item.append(block.stream);
    // Groups are closed in the reverse of the order they were opened, the inner one first.
    item.close_group(inner);
    item.close_group(outer);

    auto f = parse_item(item);
    ASSERT_TRUE(f) << f.error().message();
    EXPECT_EQ(printed_runs(f.value()), (base::Vec<std::string>{"a ;", "b"}));
    // The brace span has to be that of the block's own `{ }`, index 2000, not that of an invisible
    // group around it.
    EXPECT_EQ(f.value().brace_token.span, block.stream.entry(0).span);
    TokenStream out = std::move(f.value()).into_tokens({}, idents("x"), {});
    EXPECT_EQ(out.to_string(), "async fn f ( ) { x }");
    // The invisible groups do not show in the printed text, so the kinds and delimiters of the
    // entries are checked as well.
    for (uint32_t i = 0; i < out.entry_count(); ++i) {
        if (out.entry(i).kind == tokens::TreeKind::Group) {
            EXPECT_NE(static_cast<Delimiter>(out.entry(i).flag), Delimiter::None);
        }
    }

    // After a where clause too.
    TokenStream bounded = testing_support::with_invisible_groups("async fn f() where u8: Copy $[$[{ a; b }]]");
    auto w = parse_item(bounded);
    ASSERT_TRUE(w) << w.error().message();
    EXPECT_EQ(printed_runs(w.value()), (base::Vec<std::string>{"a ;", "b"}));
    ASSERT_TRUE(w.value().sig.where_clause);
    // The where clause has to stop before the invisible group; otherwise the body would be counted
    // among its tokens.
    EXPECT_EQ(w.value().sig.where_clause->tokens.to_string(), "where u8 : Copy");

    // An invisible group holding anything but the block is no body.
    TokenStream bad;
    bad.append(head.stream);
    uint32_t g = bad.open_group(Delimiter::None, Span::from_index(3000));
    bad.append(block.stream);
    bad.push_ident("x", Span::from_index(3002));
    bad.close_group(g);
    auto e = parse_item(bad);
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().message(), "expected curly braces");
    // The error is placed at the invisible group itself (3000), not at the extra `x` inside it
    // (3002).
    EXPECT_EQ(e.error().start(), Span::from_index(3000));
}

TEST(ItemFnIntoTokens, PrintsInnerAttributesAsOuterBeforeTheGeneratedOnes) {
    auto src = rust("#[a] pub fn f() -> u8 {\n    #![c]\n    x\n}", 1000);
    auto f = parse_item(src.stream);
    ASSERT_TRUE(f);
    // Lexed from index 1, far from the 1000 of the source, so generated tokens cannot pass for
    // source tokens.
    auto generated = rust("#[g]", 1);
    Span braces = f.value().brace_token.span;
    TokenStream out = std::move(f.value()).into_tokens(generated.stream, idents("BODY"), idents("LAST"));
    EXPECT_EQ(out.to_string(), "# [ a ] # [ c ] # [ g ] pub fn f ( ) -> u8 { BODY LAST }");
    // `#[c]` keeps the spans of its `#` and brackets.
    EXPECT_EQ(src.start(out.entry(3).span), "2:5");
    // The `!` at 2:6 is left out, so the bracket group follows the `#` directly while keeping its
    // place at 2:7.
    EXPECT_EQ(src.start(out.entry(4).span), "2:7");
    // The braces are the body's as written.
    uint32_t last_group = static_cast<uint32_t>(out.entry_count() - 3);
    // A group is one entry placed before its contents, with no entry for its closing brace. The
    // third entry from the end is therefore the body group, followed by `BODY` and `LAST`.
    EXPECT_EQ(out.entry(last_group).span, braces);
}

TEST(ItemFnParse, HandlesLongAndDeeplyNestedBodies) {
    // Thousands of statements: one run each, nothing parsed.
    std::string text = "async fn f() {";
    for (int i = 0; i < 5000; ++i) text += " let x = [0; 4]; g(x, { y; z });";
    text += " }";
    auto src = rust(text, 1000);
    auto f = parse_item(src.stream);
    ASSERT_TRUE(f);
    // Each round adds two statements, hence 2 * 5000 runs; the semicolons inside `[0; 4]` and `{
    // y; z }` do not count.
    EXPECT_EQ(f.value().run_count(), 10000u);

    // Deep nesting is taken whole as one tree, without recursion.
    auto head = rust("async fn f()", 1000);
    TokenStream item;
    item.append(head.stream);
    uint32_t body = item.open_group(Delimiter::Brace, Span::call_site());
    base::Vec<uint32_t> open;
    for (int i = 0; i < 50000; ++i) open.push_back(item.open_group(Delimiter::Brace, Span::call_site()));
    item.push_ident("x", Span::call_site());
    // `i-- > 0` tests before it decrements, so the unsigned index runs from the last group down to
    // 0 without wrapping.
    for (size_t i = open.size(); i-- > 0;) item.close_group(open[i]);
    item.push_punct(';', Spacing::Alone, Span::call_site());
    item.push_ident("y", Span::call_site());
    item.close_group(body);
    auto deep = parse_item(item);
    ASSERT_TRUE(deep);
    ASSERT_EQ(deep.value().run_count(), 2u);
    // 50000 groups, the `x` in the innermost one and the closing `;`. The `y` is the second run.
    EXPECT_EQ(runs_of(deep.value())[0].entry_count(), 50002u);
}
