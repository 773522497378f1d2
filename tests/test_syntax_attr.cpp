// Attributes and meta items: their forms, printing with input spans and with
// a changed style, the argument-list reading with its errors and positions,
// invisible groups, and the attributes of real crates.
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
using tokens::same_tokens;

// Renders a meta item compactly so that a test can see how it was classified, not only its tokens.
// A bare path is just its tokens, a list adds its opening delimiter and contents and then "..." in
// place of the closing one, and a name-value adds " = " and the value. `c(x)` becomes "c (x...".
std::string describe(const Meta& meta) {
    TokenStream path;
    meta.path.to_tokens(path);
    std::string out = testing_support::std_string(path.to_string());
    switch (meta.kind) {
        case MetaKind::Path: break;
        case MetaKind::List: {
            const char* open = meta.delimiter.delimiter == Delimiter::Parenthesis ? "("
                               : meta.delimiter.delimiter == Delimiter::Bracket   ? "["
                                                                                  : "{";
            out += std::string(" ") + open + meta.list_tokens.to_string() + "...";
            break;
        }
        case MetaKind::NameValue:
            out += " = ";
            // The prefix tells apart values whose tokens alone would not show how they were
            // parsed. Other expression kinds get no prefix: `a = 1` gives "a = lit 1", but `a =
            // -1` gives "a = - 1", because the minus makes it more than a literal.
            out += meta.value->kind == ExprKind::Lit ? "lit " : meta.value->kind == ExprKind::Path ? "path " : "";
            out += meta.value->tokens.to_string();
            break;
    }
    return out;
}

std::string describe(const Attribute& attr) {
    return std::string(attr.style == AttrStyle::Inner ? "inner " : "outer ") + describe(attr.meta);
}

// "message @ line:column" of an error's start.
std::string located(const testing_support::Source& src, const SyntaxError& e) {
    // Columns count from 1, so the `x` of `#x` is "1:2". An error at the end of the whole input
    // has no token to point at and reads "call_site".
    return testing_support::std_string(e.message()) + " @ " + src.start(e.start());
}

// `expected` is a description from `describe` where parsing should succeed and a text from
// `located` where it should fail.
struct AttrCase {
    const char* text;
    const char* expected;
};

TEST(SyntaxAttr, FormsParseAndPrintAsWritten) {
    // Doc comments arrive as `doc` attributes whose string keeps the space after the slashes. A
    // list's contents stay plain tokens, so the nested `derive(...)` is not parsed further, and
    // spaces between `#`, `!` and the brackets make no difference.
    const AttrCase cases[] = {
        {"#[test]", "outer test"},
        {"#[::core::prelude::v1::test]", "outer :: core :: prelude :: v1 :: test"},
        {"#![allow(dead_code)]", "inner allow (dead_code..."},
        {"#[doc = \"text\"]", "outer doc = lit \"text\""},
        {"/// a doc comment", "outer doc = lit \" a doc comment\""},
        {"//! an inner one", "inner doc = lit \" an inner one\""},
        {"#[path = concat!(\"a\", \"b\")]", "outer path = concat ! ( \"a\" , \"b\" )"},
        {"#[cfg_attr(feature = \"x\", derive(Debug, Clone))]",
         "outer cfg_attr (feature = \"x\" , derive ( Debug , Clone )..."},
        {"#[unsafe(no_mangle)]", "outer unsafe (no_mangle..."},
        {"#[crate::attr = 1]", "outer crate :: attr = lit 1"},
        {"#[r#type]", "outer r#type"},
        {"#[a::b[x]]", "outer a :: b [x..."},
        {"#[a{ b }]", "outer a {b..."},
        {"# [ spaced ]", "outer spaced"},
        {"# ! [ spaced ]", "inner spaced"},
        {"#[a = true]", "outer a = lit true"},
        {"#[a = x]", "outer a = path x"},
        {"#[deprecated(since = \"1.0\", note = \"use b\")]", "outer deprecated (since = \"1.0\" , note = \"use b\"..."},
    };
    for (const AttrCase& c : cases) {
        auto src = rust(c.text);
        // Reads inner attributes before outer ones, so one parser serves both styles; for each
        // case one of the two lists is empty. `VK_TRY` leaves the lambda with the error at the
        // first failure.
        auto attrs = parse_all(src.stream, [](ParseStream& in) -> Result<base::Vec<Attribute>> {
            VK_TRY(auto inner, parse_inner_attributes(in));
            VK_TRY(auto outer, parse_outer_attributes(in));
            inner.append(outer.begin(), outer.end());
            return inner;
        });
        ASSERT_TRUE(attrs) << c.text << ": " << attrs.error().message();
        ASSERT_EQ(attrs.value().size(), 1u) << c.text;
        EXPECT_EQ(describe(attrs.value()[0]), c.expected) << c.text;
        TokenStream printed;
        attrs.value()[0].to_tokens(printed);
        // Compares with the source tokens themselves, so the printed form must match what was read
        // and not just look alike as text.
        EXPECT_TRUE(same_tokens(printed.cursor(), src.stream.cursor())) << c.text << " printed " << printed.to_string();
    }
}

TEST(SyntaxAttr, OuterAndInnerListsStopAtTheOtherStyle) {
    auto src = rust("#![a] #![b] #[c] #[d] #![e] fn");
    // The stream holds a pointer to this context, so it is declared first and outlives the stream.
    ParseContext ctx;
    ParseStream in(src.stream.cursor(), Span::call_site(), &ctx);
    // Finding no attribute of its style is an empty list and not an error, and nothing is
    // consumed: the next call still reads `#![a]` and `#![b]`.
    EXPECT_EQ(parse_outer_attributes(in).value().size(), 0u);  // `#!` is no outer attribute
    auto inner = parse_inner_attributes(in);
    ASSERT_EQ(inner.value().size(), 2u);
    EXPECT_EQ(describe(inner.value()[1]), "inner b");
    // The cursor now stands at `#[c]`, so asking for inner attributes again yields none and leaves
    // it for the outer reading.
    EXPECT_EQ(parse_inner_attributes(in).value().size(), 0u);
    auto outer = parse_outer_attributes(in);
    ASSERT_EQ(outer.value().size(), 2u);
    EXPECT_EQ(describe(outer.value()[0]), "outer c");
    EXPECT_EQ(src.start(in.span()), "1:23");  // at the `#` of `#![e]`
}

// The style can be changed before printing; the `#` and the brackets keep
// their spans, and the spacing is what the new style would lex to.
TEST(SyntaxAttr, ChangedStylePrintsTheOtherForm) {
    auto inner_src = rust("#![allow(dead_code)]");
    auto inner = parse_all(inner_src.stream, parse_inner_attributes);
    ASSERT_TRUE(inner);
    // A copy, so changing its style leaves the parsed list as it was.
    Attribute attr = inner.value()[0];
    attr.style = AttrStyle::Outer;
    TokenStream as_outer;
    attr.to_tokens(as_outer);
    EXPECT_EQ(as_outer.to_string(), "# [ allow ( dead_code ) ]");
    auto outer_src = rust("#[allow(dead_code)]");
    // The two sides come from separate source texts, so this call passes false and the spans are
    // checked one by one below.
    EXPECT_TRUE(same_tokens(as_outer.cursor(), outer_src.stream.cursor(), false));
    EXPECT_EQ(as_outer.entry(0).span, inner_src.stream.entry(0).span);  // the `#`
    // The bracket group is entry 2 in `#![...]`, after `#` and `!`, but entry 1 once the `!` is
    // gone.
    EXPECT_EQ(as_outer.entry(1).span, inner_src.stream.entry(2).span);  // the brackets

    auto outer = parse_all(outer_src.stream, parse_outer_attributes);
    ASSERT_TRUE(outer);
    attr = outer.value()[0];
    attr.style = AttrStyle::Inner;
    TokenStream as_inner;
    attr.to_tokens(as_inner);
    EXPECT_TRUE(same_tokens(as_inner.cursor(), inner_src.stream.cursor(), false)) << as_inner.to_string();
    // The outer form has no `!` to take a span from, so the added one borrows that of the `#`
    // before it.
    EXPECT_EQ(as_inner.entry(1).span, outer_src.stream.entry(0).span);  // the `!` takes the `#`'s span
}

TEST(SyntaxAttr, MalformedAttributesAreRefused) {
    // Running out of tokens inside brackets is reported at the bracket that opened them, as in
    // `#[]` at 1:2, while running out at the top level gives "call_site". Surplus tokens are
    // reported where they stand: the `b` of `#[a b]` is at 1:5.
    const AttrCase cases[] = {
        {"#x", "expected square brackets @ 1:2"},
        {"#", "unexpected end of input, expected square brackets @ call_site"},
        {"#(a)", "expected square brackets @ 1:2"},
        {"#[a b]", "unexpected token @ 1:5"},
        {"#[a(x) y]", "unexpected token @ 1:8"},
        {"#[]", "unexpected end of input, expected identifier @ 1:2"},
        {"#[= 1]", "expected identifier @ 1:3"},
        {"#[a = ]", "unexpected end of input, expected an expression @ 1:2"},
        {"#[a::]", "unexpected end of input, expected identifier @ 1:2"},
        {"#[a = 1 2]", "unexpected token @ 1:9"},
        {"#![a] #!", "unexpected end of input, expected square brackets @ call_site"},
    };
    for (const AttrCase& c : cases) {
        auto src = rust(c.text);
        auto r = parse_all(src.stream, [](ParseStream& in) -> Result<base::Vec<Attribute>> {
            // The inner list is read only for its error; a case passes when either reading, or
            // tokens left over, makes `parse_all` fail.
            VK_TRY(auto inner, parse_inner_attributes(in));
            return parse_outer_attributes(in);
        });
        ASSERT_FALSE(r) << c.text;
        EXPECT_EQ(located(src, r.error()), c.expected) << c.text;
    }
}

// One entry of a table for `parse_meta_list`.
struct ListCase {
    const char* text;
    base::Vec<std::string> items;  // or one error, "message @ position"
};

TEST(SyntaxAttr, MetaListsReadCommaSeparatedItems) {
    // Only commas between items separate them: those in `f(1, 2)`, in `S { x: 1, y }` and between
    // the closure parameters `|x, y|` belong to the value. An empty list and one trailing comma
    // are accepted, but `a,,b` fails at the second comma. `crate`, `self` and `super` serve as
    // names, while `fn` is no expression.
    const ListCase cases[] = {
        {"", {}},
        {"flavor = \"local\"", {"flavor = lit \"local\""}},
        {"a, b = 1, c(x),", {"a", "b = lit 1", "c (x..."}},
        {"crate = \"::velkor\", self, super::x", {"crate = lit \"::velkor\"", "self", "super :: x"}},
        {"::a::b", {":: a :: b"}},
        {"Flavor = 'x', r#flavor = b\"y\"", {"Flavor = lit 'x'", "r#flavor = lit b\"y\""}},
        {"a = -1", {"a = - 1"}},
        {"a = x + y * 2, b", {"a = x + y * 2", "b"}},
        {"a = S { x: 1, y }, b", {"a = S { x : 1 , y }", "b"}},
        {"a = |x, y| x + y, b", {"a = | x , y | x + y", "b"}},
        {"a = if c { 1 } else { 2 }, b", {"a = if c { 1 } else { 2 }", "b"}},
        {"a = f(1, 2).g::<u8>()?, b", {"a = f ( 1 , 2 ) . g ::< u8 > ( ) ?", "b"}},
        {"a = [1, 2][0] as u64", {"a = [ 1 , 2 ] [ 0 ] as u64"}},
        {"a = 1..=2", {"a = 1 ..= 2"}},
        // errors, at the first token after the item that stands alone
        {"a = 1 b = 2", {"expected `,` @ 1:7"}},
        {"a b", {"expected `,` @ 1:3"}},
        {"a(x) b", {"expected `,` @ 1:6"}},
        {"a = if c { 1 } else { 2 } b", {"expected `,` @ 1:27"}},
        {"a = \"x\" \"y\"", {"expected `,` @ 1:9"}},
        {"a = f() {}", {"expected `,` @ 1:9"}},
        {", a", {"expected identifier @ 1:1"}},
        {"a,,b", {"expected identifier @ 1:3"}},
        {"1", {"expected identifier @ 1:1"}},
        {"a =", {"unexpected end of input, expected an expression @ call_site"}},
        {"a = fn", {"expected an expression @ 1:5"}},
        {"a = 1 +", {"unexpected end of input, expected an expression @ call_site"}},
    };
    for (const ListCase& c : cases) {
        auto src = rust(c.text);
        auto r = parse_all(src.stream, parse_meta_list);
        base::Vec<std::string> got;
        // An error replaces the whole result, so a list that fails halfway, such as `a,,b`, leaves
        // a single message and none of the items read before it.
        if (r) {
            for (const Meta& m : r.value()) got.push_back(describe(m));
        } else {
            got.push_back(located(src, r.error()));
        }
        EXPECT_EQ(got, c.items) << c.text;
        if (!r) continue;
        // Printed back in order (with the commas), the items are the input.
        TokenStream printed;
        // Walks the source in step with the printed items, to fetch the commas that the parsed
        // items do not hold.
        tokens::Cursor cur = src.stream.cursor();
        for (const Meta& m : r.value()) {
            TokenStream item;
            m.to_tokens(item);
            // Skips as many source trees as the item printed. In `a, b = 1, c(x),` the item `b =
            // 1` is three trees, which puts the cursor on the comma after it. The end check keeps
            // an item that printed too many trees from running past the source, leaving the
            // comparison below to report it.
            for (size_t n = item.tree_count(); n > 0 && !cur.eof(); --n) cur = cur.next();
            printed.append(item);
            // The last item has a comma only if the source had a trailing one, so nothing is added
            // at the end of input.
            if (!cur.eof()) {
                printed.push_tree(cur.tree());  // the comma after it
                cur = cur.next();
            }
        }
        EXPECT_TRUE(same_tokens(printed.cursor(), src.stream.cursor())) << c.text << " printed " << printed.to_string();
    }
}

TEST(SyntaxAttr, MetaSpansCoverTheWholeItem) {
    auto src = rust("core_threads = 4, runtime::flavor(x), ::a::b, n = f(1) + g[2]");
    auto r = parse_all(src.stream, parse_meta_list);
    ASSERT_TRUE(r);
    base::Vec<std::string> got;
    // From the start of the first token to the last column of the last one: `core_threads = 4` has
    // 16 characters and gives 1:1..1:16. Where an item ends in a group, the end is its closing
    // delimiter, so `g[2]` ends at 1:61.
    for (const Meta& m : r.value()) got.push_back(src.start(m.first_span()) + ".." + src.end(m.last_span()));
    const base::Vec<std::string> expected = {"1:1..1:16", "1:19..1:36", "1:39..1:44", "1:47..1:61"};
    EXPECT_EQ(got, expected);
}

// What a declarative macro forwards as `$m:meta` or `$e:expr` arrives in an
// invisible group; it is read through and printed back around the same span.
TEST(SyntaxAttr, InvisibleGroupsAreReadThroughAndReformed) {
    auto content = rust("doc = \"x\"", 10);
    TokenStream input;
    input.push_punct('#', tokens::Spacing::Alone, Span::from_index(1));
    // Builds `#[doc = "x"]` with an invisible group between the brackets and the content. The
    // inner group is closed before the brackets around it.
    uint32_t bracket = input.open_group(Delimiter::Bracket, Span::from_index(2));
    uint32_t none = input.open_group(Delimiter::None, Span::from_index(3));
    input.append(content.stream);
    input.close_group(none);
    input.close_group(bracket);
    auto attrs = parse_all(input, parse_outer_attributes);
    ASSERT_TRUE(attrs) << attrs.error().message();
    // The description shows no sign of the invisible group, yet the comparison below needs it
    // printed again, so the parsed attribute must remember it.
    EXPECT_EQ(describe(attrs.value()[0]), "outer doc = lit \"x\"");
    TokenStream printed;
    attrs.value()[0].to_tokens(printed);
    EXPECT_TRUE(same_tokens(printed.cursor(), input.cursor()));

    // A value in an invisible group: still a literal expression.
    auto name = rust("flavor =");
    // The group is added to a copy, so `name` keeps only `flavor =`.
    TokenStream args = name.stream;
    uint32_t g = args.open_group(Delimiter::None, Span::from_index(50));
    args.push_literal("\"local\"", Span::from_index(51));
    args.close_group(g);
    auto list = parse_all(args, parse_meta_list);
    ASSERT_TRUE(list);
    const Meta& m = list.value()[0];
    // Must hold before going on, since the next lines read through `lit`.
    ASSERT_EQ(m.value->kind, ExprKind::Lit);
    EXPECT_EQ(m.value->lit->str_value, "local");
    // The literal keeps its own span, 51, and not the 50 of the group around it.
    EXPECT_EQ(m.value->lit->span, Span::from_index(51));
    TokenStream back;
    m.to_tokens(back);
    EXPECT_TRUE(same_tokens(back.cursor(), args.cursor()));
}

// Every attribute of the packaged crates parses and prints back as written.
TEST(SyntaxAttr, AttributesOfRealCratesRoundTrip) {
    size_t checked = 0;
    // Problems are collected rather than asserted on, so one bad file does not end the scan.
    base::Vec<std::string> failures;
    bool present = testing_support::for_each_registry_file([&](const std::string& path, const TokenStream& stream) {
        ParseContext ctx;
        // Each range is a run of sibling trees, and `next` steps over a group as one tree. Macro
        // contents are left out because a `#` there need not begin an attribute.
        for (tokens::Cursor range : testing_support::sibling_ranges_outside_macros(stream)) {
            for (tokens::Cursor c = range; !c.eof(); c = c.next()) {
                if (!c.tree().is_punct('#')) continue;
                ParseStream in(c, Span::call_site(), &ctx);
                // Looks past the `#` without consuming it: the brackets are two trees on after
                // `#!` and one tree on otherwise. A `#` followed by neither form is passed over
                // and not counted.
                bool inner = in.peek_punct('!', 1);
                if (!in.peek_group(Delimiter::Bracket, inner ? 2 : 1)) continue;
                auto attrs = inner ? parse_inner_attributes(in) : parse_outer_attributes(in);
                ++checked;
                if (!attrs) {
                    failures.push_back(path + ": " + attrs.error().message() + " in " +
                                       TokenStream::to_string(tokens::Cursor(&stream, c.pos(), c.next().next().pos())));
                    // Moves on by a single tree after a failure, so attributes after the bad one
                    // are still tried.
                    continue;
                }
                TokenStream printed;
                for (const Attribute& a : attrs.value()) a.to_tokens(printed);
                // Everything the call read, from this `#` to where the parser stopped. That may be
                // several attributes in a row, so all of them are printed before comparing.
                tokens::Cursor consumed(&stream, c.pos(), in.cursor().pos());
                if (!same_tokens(printed.cursor(), consumed))
                    failures.push_back(path + ": " + TokenStream::to_string(consumed) + " printed " + printed.to_string());
                // Skip what was read: the loop goes on after the last one.
                while (c.next().pos() < in.cursor().pos()) c = c.next();
            }
        }
    });
    if (!present) return;  // failed already, naming the missing crates
    EXPECT_GT(checked, 5000u);  // the scan found the attributes it looks for
    // Prints at most 20 failures, as one parser mistake could repeat across many files.
    for (size_t i = 0; i < failures.size() && i < 20; ++i) ADD_FAILURE() << failures[i];
    std::printf("checked %zu attribute lists\n", checked);
}

}  // namespace
