/*
 * Checks the removal of `ref` and `mut` from patterns at three levels: the macro function fed with
 * a decoded wire buffer, the tree function on hand-built nodes, and the C entry point with its
 * statuses. Most cases are pairs of Rust text, where `$[ ... ]` stands for an invisible group. The
 * macro function answers with an optional stream, and an empty one means that the caller keeps its
 * input. Span checks compare against the input as decoded from the wire, because encoding
 * renumbers the spans.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "invisible_groups.hpp"
#include "lib.hpp"
#include "rust_text.hpp"
#include "select/clean_pattern.hpp"

using testing_support::rust;
using testing_support::with_invisible_groups;
using tokens::Delimiter;
using tokens::Span;
using tokens::TokenStream;
using velkor_macros::select::clean_pattern;
using velkor_macros::select::clean_pattern_macro;

namespace {

// The pattern helper over `input` as the adapter hands it over.
struct Cleaning {
    TokenStream input;  // as the core reads it, spans numbered by the wire
    // Empty when the input was not accepted as one pattern. A pattern with nothing to remove still
    // gives a stream.
    base::Opt<TokenStream> output;
};

// Encodes a single stream, then reads it twice: once into r.input for the test to compare with,
// once inside the macro. Both start from the same raw stream, so their spans agree.
Cleaning run(const TokenStream& s) {
    base::Vec<uint8_t> buf = wire::encode_input({&s});
    base::Vec<wire::RawStream> streams;
    EXPECT_TRUE(wire::split_input(buf.data(), buf.size(), streams));
    Cleaning r;
    EXPECT_TRUE(wire::decode(streams[0], r.input));
    r.output = clean_pattern_macro(streams[0]);
    return r;
}

struct Case {
    const char* input;
    const char* cleaned;
};

void expect_cleaned(const Case& c) {
    Cleaning r = run(with_invisible_groups(c.input));
    // The assertion leaves only this helper, so the remaining rows of the table still run.
    ASSERT_TRUE(r.output) << c.input << ": came back unchanged";
    TokenStream expected = with_invisible_groups(c.cleaned);
    // Spans cannot agree here: the expected text is lexed on its own, while the output keeps spans
    // of the longer input. KeepsTheInputSpans covers them.
    EXPECT_TRUE(tokens::same_tokens(r.output->cursor(), expected.cursor(), false))
        << c.input << "\n  gave " << r.output->to_string() << "\n  want " << expected.to_string();
}

}  // namespace

TEST(CleanPattern, EveryKind) {
    // A comma separates two similar rows: `(mut x,)` is a one-element tuple and its element is
    // cleaned, while `(mut x)` is a parenthesised pattern and stays as written. Rows whose two
    // texts are equal are not idle, since expect_cleaned also demands that an output exists.
    const Case cases[] = {
        // identifier: both markers, then the sub-pattern
        {"ref mut x", "x"},
        {"ref x", "x"},
        {"mut x", "x"},
        {"x", "x"},
        {"ref x @ Some(mut y)", "x @ Some(y)"},
        {"mut all @ ref mut part @ 1..=5", "all @ part @ 1..=5"},
        // reference: `mut` goes, `&` stays
        {"&mut x", "&x"},
        {"&x", "&x"},
        {"&mut (a, mut b)", "&(a, b)"},
        {"&&mut x", "&&x"},
        {"&mut &mut ref x", "& &x"},
        // or-patterns, where the grammar has them: every alternative
        {"(Ok(mut x) | Err(mut x),)", "(Ok(x) | Err(x),)"},
        {"[| ref a | mut b]", "[| a | b]"},
        // slice, tuple, tuple-struct: every element
        {"[first, ref mut rest @ ..]", "[first, rest @ ..]"},
        {"[mut a, .., ref b,]", "[a, .., b,]"},
        {"(mut x,)", "(x,)"},
        {"(&mut x,)", "(&x,)"},
        {"(ref a, mut b, ..)", "(a, b, ..)"},
        {"Some(mut v)", "Some(v)"},
        {"E::V(ref a, &mut b)", "E::V(a, &b)"},
        {"<T as Tr>::V(mut a)", "<T as Tr>::V(a)"},
        // struct: every field's pattern; members, colons, attributes, `..` stay
        {"S { f: ref y, .. }", "S { f: y, .. }"},
        {"S { ref mut f }", "S { f }"},
        {"S { #[cfg(x)] g: mut h }", "S { #[cfg(x)] g: h }"},
        {"S { 0: mut a, ref b, c: &mut d, }", "S { 0: a, b, c: &d, }"},
        {"E::V { a: A(mut x) | B(mut x), #[cfg(y)] .. }", "E::V { a: A(x) | B(x), #[cfg(y)] .. }"},
        // not entered: parenthesised, constant block, macro, verbatim
        {"(mut x)", "(mut x)"},
        {"(&mut x)", "(&mut x)"},
        {"ref x @ (mut y)", "x @ (mut y)"},
        {"Some((ref mut a), (mut b,))", "Some((ref mut a), (b,))"},
        {"const { let mut x = 1; x }", "const { let mut x = 1; x }"},
        {"m!(mut x)", "m!(mut x)"},
        {"Some(m![ref x])", "Some(m![ref x])"},
        {"box mut x", "box mut x"},
        {"(box ref x, mut y)", "(box ref x, y)"},
        // nothing to remove
        {"1", "1"},
        {"-1", "-1"},
        {"true", "true"},
        {"E::A", "E::A"},
        {"0..=9", "0..=9"},
        {"..", ".."},
        {"_", "_"},
        // every level that cleaning may enter
        {"Some(&mut [S { f: (ref a, mut b), .. }])", "Some(&[S { f: (a, b), .. }])"},
        // invisible groups around a pattern are that pattern
        {"$[ref mut x]", "$[x]"},
        {"Some($[mut x], $[(mut y)])", "Some($[x], $[(mut y)])"},
        {"$[Ok(mut x) | Err(mut x)]", "$[Ok(x) | Err(x)]"},
        {"&mut $[&mut $[mut x]]", "& $[& $[x]]"},
        // a path fragment in front of the fields is that pattern's path
        {"$[E::B](mut x, ref y)", "$[E::B](x, y)"},
        {"$[$[E::C]] { f: mut x, g: (ref mut y), .. }", "$[$[E::C]] { f: x, g: (ref mut y), .. }"},
        {"Some($[E::B](mut x))", "Some($[E::B](x))"},
    };
    for (const Case& c : cases) expect_cleaned(c);
}

// Alternatives are refused only at the top level: `Ok(mut x) | Err(mut x)` fails here, yet the
// same text inside `$[ ... ]` is accepted in EveryKind. `$[a] | b` fails because its `|` stands
// outside the group.
TEST(CleanPattern, InputThatIsNotOnePatternComesBackUnchanged) {
    const char* cases[] = {
        "",       "Ok(mut x) | Err(mut x)", "| x",       "| mut x", "x,",        "mut x,",
        "x if c", "x y",                    "ref mut",   "S { .., }", "&",       "+",
        "mut x: u8", "$[a] | b",
    };
    for (const char* text : cases) {
        Cleaning r = run(with_invisible_groups(text));
        EXPECT_FALSE(r.output) << text << " gave " << r.output->to_string();
    }
    // Nested 100,000 deep: no stack overflow, just the input back.
    TokenStream deep;
    // Each opened group needs its handle again to be closed, so the handles are kept in opening
    // order.
    base::Vec<uint32_t> handles;
    for (int i = 0; i < 100000; ++i) {
        deep.push_ident("Some", Span::call_site());
        // Even levels are invisible groups and odd levels are parentheses, 50,000 of each, so the
        // depth is reached through both kinds.
        handles.push_back(deep.open_group(i % 2 ? Delimiter::Parenthesis : Delimiter::None, Span::call_site()));
    }
    deep.push_ident("mut", Span::call_site());
    deep.push_ident("x", Span::call_site());
    // Closes the innermost group first. Counting from size down to 1 and indexing i - 1 keeps the
    // unsigned counter from wrapping below zero.
    for (size_t i = handles.size(); i > 0; --i) deep.close_group(handles[i - 1]);
    EXPECT_FALSE(run(deep).output);
}

TEST(CleanPattern, KeepsTheInputSpans) {
    // `Some ( ref mut x )`: the wire numbers the spans 1 to 5 in pre-order.
    Cleaning r = run(rust("Some(ref mut x)").stream);
    ASSERT_TRUE(r.output);
    const TokenStream& out = *r.output;
    // Entries lie flat in pre-order, a group's contents right after the group. The input is `Some`
    // 0, group 1, `ref` 2, `mut` 3, `x` 4; with two entries gone, output entry 2 must carry the
    // span of input entry 4.
    ASSERT_EQ(out.entry_count(), 3u);
    EXPECT_EQ(out.entry(0).span, r.input.entry(0).span);  // Some
    EXPECT_EQ(out.entry(1).span, r.input.entry(1).span);  // the group
    EXPECT_EQ(out.entry(2).span, r.input.entry(4).span);  // x

    // With nothing to remove, the printout is the input, token for token.
    for (const char* text : {"Some(x)", "_", "0..=9", "S { a, b: [c, ..] }", "&(a, b)"}) {
        Cleaning same = run(rust(text).stream);
        ASSERT_TRUE(same.output) << text;
        // Compared with same.input rather than the lexed text, because the output's spans come
        // from the wire's numbering.
        EXPECT_TRUE(tokens::same_tokens(same.output->cursor(), same.input.cursor())) << text;
    }
}

// These kinds cannot arrive through the macro: `mut x: u8` and `x if c` are refused as input
// above. The nodes are therefore assembled by hand, with the inner pattern as the first element.
TEST(CleanPattern, TypedAndGuardPatternsBuiltByHand) {
    auto binding = [](const char* text) {
        auto p = syntax::parse_all(rust(text).stream, [](syntax::ParseStream& in) { return syntax::parse_pat_single(in); });
        EXPECT_TRUE(p);
        return std::move(p).value();
    };
    syntax::Pat typed;
    typed.kind = syntax::PatKind::Type;
    typed.elems.items.push_back(binding("(ref mut a, mut b)"));
    clean_pattern(typed);
    const syntax::Pat& tuple = typed.elems.items[0];
    // The first binding started with both `ref` and `mut`, the second with `mut` alone; all of
    // these flags must be cleared through the typed pattern.
    EXPECT_FALSE(tuple.elems.items[0].by_ref || tuple.elems.items[0].mutability);
    EXPECT_FALSE(tuple.elems.items[1].mutability);

    syntax::Pat guard;
    guard.kind = syntax::PatKind::Guard;
    guard.elems.items.push_back(binding("mut x"));
    clean_pattern(guard);
    // A guard pattern is not entered, so the inner `mut` must survive.
    EXPECT_TRUE(guard.elems.items[0].mutability);
}

TEST(CleanPattern, ThroughTheMacroTable) {
    TokenStream pattern = rust("Some(mut x)").stream, alternatives = rust("a | b").stream;
    base::Vec<uint8_t> buf = wire::encode_input({&pattern});
    VkExpansion cleaned = velkor_macros_expand(7, buf.data(), buf.size());
    EXPECT_EQ(cleaned.status, VK_OUTPUT);
    base::Vec<wire::RawStream> raw;
    ASSERT_TRUE(wire::split_input(buf.data(), buf.size(), raw));
    TokenStream input;
    ASSERT_TRUE(wire::decode(raw[0], input));
    // The output may refer back to trees of the input, so the decoder needs them registered under
    // the stream's first span.
    wire::InputTrees inputs;
    inputs.add(input, raw[0].first_span);
    TokenStream out;
    EXPECT_TRUE(wire::decode_output(cleaned.data, cleaned.len, out, inputs));
    EXPECT_EQ(out.to_string(), "Some ( x )");
    // The handle is released only after the output bytes have been decoded.
    velkor_macros_free(cleaned.handle);

    buf = wire::encode_input({&alternatives});
    VkExpansion echoed = velkor_macros_expand(7, buf.data(), buf.size());
    // The same refusal that leaves the optional stream empty in run() shows here as the echo
    // status. An echoed result has its handle freed as well.
    EXPECT_EQ(echoed.status, VK_ECHO);
    velkor_macros_free(echoed.handle);
}
