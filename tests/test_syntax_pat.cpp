/*
 * Checks the pattern parser by parsing Rust text, comparing the kind of the resulting node and
 * printing it back to the tokens it came from. Tables of texts go through one round-trip helper,
 * so a new form usually needs just a new row. Other tests look at the fields of the nodes, at
 * refused texts and at very deep nesting, which must come back as failed results. The last part
 * scans the tokens of real crates for `let` and `match`, cuts the patterns out into a Harvest and
 * runs each through the parser with alternatives allowed.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "invisible_groups.hpp"
#include "real_rust.hpp"
#include "rust_text.hpp"
#include "syntax/ast.hpp"

using syntax::ParseStream;
using syntax::Pat;
using syntax::PatKind;
using syntax::Result;
using testing_support::rust;
using testing_support::with_invisible_groups;
using tokens::Cursor;
using tokens::Delimiter;
using tokens::Spacing;
using tokens::Span;
using tokens::TokenStream;

namespace {

// Takes one pattern without top-level alternatives. Because parse_all wants the whole stream used
// up, a leftover token is a failure too: `x,` is refused although `x` alone parses.
Result<Pat> parse_single(const TokenStream& s) {
    return syntax::parse_all(s, [](ParseStream& in) { return syntax::parse_pat_single(in); });
}

// The variant for places where `a | b` and a leading `|` are allowed. It also takes a plain
// pattern, which then keeps its own kind and is not wrapped in an Or.
Result<Pat> parse_multi(const TokenStream& s) {
    return syntax::parse_all(s, [](ParseStream& in) { return syntax::parse_pat_multi(in); });
}

// Collects what to_tokens writes in an empty stream. The node carries the spans of its input, so
// the result can be compared with the input by span as well as by text.
TokenStream printed(const Pat& p) {
    TokenStream out;
    p.to_tokens(out);
    return out;
}

// Turns a kind into text so that a failed comparison shows a word and not a number. The
// enumerator's value is the index into the table, so the names must stand in the order in which
// PatKind declares them, and a new kind needs its name here, or the read goes past the end. The
// names all differ, so comparing names is as strict as comparing kinds.
const char* kind_name(PatKind k) {
    static const char* names[] = {"Ident", "Reference", "Or",    "Slice", "Tuple",   "TupleStruct",
                                  "Struct", "Type",     "Paren", "Guard", "Const",   "Macro",
                                  "Verbatim", "Lit",    "Path",  "Range", "Rest",    "Wild"};
    return names[static_cast<int>(k)];
}

// Parses, checks the kind, and checks that printing gives back every token
// with its input span.
void expect_round_trip(const TokenStream& input, PatKind kind, std::string_view label, bool multi = false) {
    auto p = multi ? parse_multi(input) : parse_single(input);
    // A failed ASSERT returns from this helper only. The caller's loop goes on with its next row,
    // so one run reports each broken row, and p.value() is not touched when there is no value.
    ASSERT_TRUE(p) << label << ": " << p.error().message();
    EXPECT_STREQ(kind_name(p.value().kind), kind_name(kind)) << label;
    TokenStream out = printed(p.value());
    // The kind alone would not notice a dropped trailing comma or a changed `...`; this comparison
    // does, as it runs over the tokens themselves.
    EXPECT_TRUE(tokens::same_tokens(out.cursor(), input.cursor())) << label << "\n printed: " << out.to_string();
}

// One row of a table: the source text, which also serves as the failure label, and the kind
// expected for the outermost node.
struct KindCase {
    const char* text;
    PatKind kind;
};

}  // namespace

// Near twins in the table mark where one kind ends and the next begins: `(a)` is Paren but `(a,)`
// and `(..)` are Tuple, `A..` is a Range while `E::A` is a Path, and `..` is Rest while `..9` is a
// Range.
TEST(PatParse, EveryKindRoundTripsWithSpans) {
    const KindCase cases[] = {
        {"x", PatKind::Ident},
        {"r#type", PatKind::Ident},
        {"gen", PatKind::Ident},
        {"ref x", PatKind::Ident},
        {"mut x", PatKind::Ident},
        {"ref mut x", PatKind::Ident},
        {"x @ Some(_)", PatKind::Ident},
        {"ref mut x @ 1..=5", PatKind::Ident},
        {"rest @ ..", PatKind::Ident},
        {"_", PatKind::Wild},
        {"..", PatKind::Rest},
        {"&x", PatKind::Reference},
        {"&mut x", PatKind::Reference},
        {"&&x", PatKind::Reference},
        {"&&mut x", PatKind::Reference},
        {"& mut [a, ..]", PatKind::Reference},
        {"&(a, b)", PatKind::Reference},
        {"&-1", PatKind::Reference},
        {"&0...9", PatKind::Reference},
        {"()", PatKind::Tuple},
        {"(a,)", PatKind::Tuple},
        {"(a, b)", PatKind::Tuple},
        {"(a, b,)", PatKind::Tuple},
        {"(..)", PatKind::Tuple},
        {"(a, .., b)", PatKind::Tuple},
        {"(Ok(x) | Err(x),)", PatKind::Tuple},
        {"(| a | b, c)", PatKind::Tuple},
        {"(a)", PatKind::Paren},
        {"(a | b)", PatKind::Paren},
        {"(&mut x)", PatKind::Paren},
        {"((a, b))", PatKind::Paren},
        {"[]", PatKind::Slice},
        {"[a]", PatKind::Slice},
        {"[a, b,]", PatKind::Slice},
        {"[a, .., b]", PatKind::Slice},
        {"[first, ref mut rest @ ..]", PatKind::Slice},
        {"[0..=9, .., ..5]", PatKind::Slice},
        {"[1 | 2, _]", PatKind::Slice},
        {"Some(x)", PatKind::TupleStruct},
        {"S()", PatKind::TupleStruct},
        {"E::V(a, b,)", PatKind::TupleStruct},
        {"crate::m::S(..)", PatKind::TupleStruct},
        {"::std::option::Option::Some(x)", PatKind::TupleStruct},
        {"<T as Tr>::V(x)", PatKind::TupleStruct},
        {"Self(a, _)", PatKind::TupleStruct},
        {"Foo::<u8>(x)", PatKind::TupleStruct},
        {"S {}", PatKind::Struct},
        {"S { a }", PatKind::Struct},
        {"S { a, b: B { c }, .. }", PatKind::Struct},
        {"S { ref mut a, mut b, ref c }", PatKind::Struct},
        {"S { 0: x, 1: ref y }", PatKind::Struct},
        {"S { #[cfg(x)] d: e, .. }", PatKind::Struct},
        {"S { a, #[cfg(x)] .. }", PatKind::Struct},
        {"E::V { a: A | B, }", PatKind::Struct},
        {"Self { x, .. }", PatKind::Struct},
        {"S { r#type, r#fn: _ }", PatKind::Struct},
        {"1", PatKind::Lit},
        {"-1", PatKind::Lit},
        {"- 1.5", PatKind::Lit},
        {"1u8", PatKind::Lit},
        {"true", PatKind::Lit},
        {"false", PatKind::Lit},
        {"'c'", PatKind::Lit},
        {"\"s\"", PatKind::Lit},
        {"b'x'", PatKind::Lit},
        {"b\"bytes\"", PatKind::Lit},
        {"r#\"raw\"#", PatKind::Lit},
        {"c\"cstr\"", PatKind::Lit},
        {"0..=9", PatKind::Range},
        {"0..9", PatKind::Range},
        {"0..", PatKind::Range},
        {"..=9", PatKind::Range},
        {"..9", PatKind::Range},
        {"'a'..='z'", PatKind::Range},
        {"-10..=-1", PatKind::Range},
        {"A..=B", PatKind::Range},
        {"A..", PatKind::Range},
        {"E::A..=E::B", PatKind::Range},
        {"i32::MIN..=0", PatKind::Range},
        {"<T as Tr>::C..", PatKind::Range},
        {"..=<T>::MAX", PatKind::Range},
        {"0...9", PatKind::Range},
        {"E::A", PatKind::Path},
        {"::std::E::A", PatKind::Path},
        {"<T as Tr>::C", PatKind::Path},
        {"<T>::C", PatKind::Path},
        {"<Vec<u8> as a::Tr<'a>>::C", PatKind::Path},
        {"Self", PatKind::Path},
        {"crate::C", PatKind::Path},
        {"self::C", PatKind::Path},
        {"super::C", PatKind::Path},
        {"Vec::<u8>::NEW", PatKind::Path},
        {"const { 1 + 2 }", PatKind::Const},
        {"m!(x)", PatKind::Macro},
        {"m![x, y]", PatKind::Macro},
        {"m! { x }", PatKind::Macro},
        {"a::m!(mut x)", PatKind::Macro},
        {"box x", PatKind::Verbatim},
        {"box mut x", PatKind::Verbatim},
        {"box Some(ref y)", PatKind::Verbatim},
        {"Some(&mut [S { f: (ref a, mut b), .. }])", PatKind::TupleStruct},
    };
    for (const KindCase& c : cases) expect_round_trip(rust(c.text).stream, c.kind, c.text);
}

// A leading `|` is enough to make an Or, even with one alternative: `| a` gives Or, while `a`
// through the same parser stays Ident.
TEST(PatParse, AlternativesOnlyWhereTheyAreAllowed) {
    const KindCase multi[] = {
        {"a | b", PatKind::Or},
        {"| a", PatKind::Or},
        {"| a | b | c", PatKind::Or},
        {"Ok(mut x) | Err(mut x)", PatKind::Or},
        {"a", PatKind::Ident},
        {"0..=9 | 20..", PatKind::Or},
    };
    for (const KindCase& c : multi) expect_round_trip(rust(c.text).stream, c.kind, c.text, true);

    auto p = parse_multi(rust("| a | b").stream);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p.value().leading_vert);
    EXPECT_EQ(p.value().elems.size(), 2u);
    // The leading `|` is kept in leading_vert and is not counted among the separators, so `| a |
    // b` has two elements and one separator.
    EXPECT_EQ(p.value().elems.seps.size(), 1u);
}

// A row passes if the parser refuses the text or if it stops early and leaves tokens over. `a | b`
// and `| a` are here because parse_single takes no alternatives at the top level. `S { .., a }`
// and `S { .., }` are here because nothing, not even a comma, may follow the `..` of a struct
// pattern.
TEST(PatParse, Refusals) {
    const char* cases[] = {
        "",           "a | b",       "| a",        "x,",         "x if c",     "x y",        "&0..=5",
        "&..=5",      "ref",         "ref 1",      "mut",        "mut ref x",  "ref x::y",   "ref x(a)",
        "x @",        "if",          "fn",         "_ x",        "-x",         "- -1",       "1..=",
        "a...",       "...",         "..=",        "m!",         "m!x",        "const 1",    "box",
        "(a b)",      "[a b]",       "{ a }",      "S { .., a }", "S { .., }", "S { a b }",  "S { 0 }",
        "S { \"a\": x }", "S { x @ y }", "S { type }", "::",         "<T>",        "&",          "S(a b)",
        "<T as Tr>::m!(x)", "x::",
    };
    for (const char* text : cases) {
        auto p = parse_single(rust(text).stream);
        // The message is built only when the check fails, that is when p holds a pattern. The
        // conditional still guards value(), which has nothing to give for a failed result.
        EXPECT_FALSE(p) << text << " parsed as " << (p ? printed(p.value()).to_string() : "");
    }
}

// Round trips show that no token is lost; this test pins down which field each token ends up in,
// which is what code that walks the nodes relies on.
TEST(PatParse, NodesExposeTheirParts) {
    {
        // `&&` is two references, each with its own `&`.
        auto src = rust("&&mut x");
        auto p = parse_single(src.stream);
        ASSERT_TRUE(p);
        const Pat& outer = p.value();
        ASSERT_EQ(outer.kind, PatKind::Reference);
        // The `mut` of `&&mut x` belongs to the inner reference, so the outer one must not carry
        // it.
        EXPECT_FALSE(outer.mutability);
        EXPECT_EQ(src.start(outer.and_token->span), "1:1");
        // The first `&` is joint because the second follows it directly. Printing needs that
        // spacing to give `&&` back and not two separate signs.
        EXPECT_EQ(outer.and_token->spacing, Spacing::Joint);
        // The pattern behind a reference is the first item of elems, the same list that holds the
        // elements of tuples and slices.
        const Pat& inner = outer.elems.items[0];
        ASSERT_EQ(inner.kind, PatKind::Reference);
        EXPECT_EQ(src.start(inner.and_token->span), "1:2");
        ASSERT_TRUE(inner.mutability);
        EXPECT_EQ(inner.elems.items[0].kind, PatKind::Ident);
    }
    {
        auto p = parse_single(rust("ref mut x @ Some(y)").stream);
        ASSERT_TRUE(p);
        const Pat& b = p.value();
        EXPECT_TRUE(b.by_ref && b.mutability && b.at);
        EXPECT_EQ(b.ident->text, "x");
        // The pattern after `@` is also stored in elems. It is a single element here, and the
        // binding's own name stays in ident.
        ASSERT_EQ(b.elems.size(), 1u);
        EXPECT_EQ(b.elems.items[0].kind, PatKind::TupleStruct);
        EXPECT_EQ(b.elems.items[0].path->segments[0].ident.text, "Some");
    }
    {
        // A shorthand field's pattern is the binding of its name; only that prints.
        auto p = parse_single(rust("S { ref mut f, g: h, 0: _, .. }").stream);
        ASSERT_TRUE(p);
        const Pat& s = p.value();
        // The `..` is no field: it sets rest, so the four comma-separated parts of the text give
        // three fields.
        ASSERT_EQ(s.fields.size(), 3u);
        EXPECT_FALSE(s.fields[0].colon);
        // The name is stored twice for a shorthand field, as the member and as the binding inside
        // pat. Without a colon the pattern is the part that prints, with its `ref` and `mut`.
        EXPECT_EQ(s.fields[0].member_ident->text, "f");
        EXPECT_EQ(s.fields[0].pat->kind, PatKind::Ident);
        EXPECT_TRUE(s.fields[0].pat->by_ref && s.fields[0].pat->mutability);
        EXPECT_TRUE(s.fields[1].colon);
        EXPECT_EQ(s.fields[1].pat->ident->text, "h");
        // A field named by a number, as in a tuple struct, uses member_index in place of
        // member_ident, so code that reads the name has to look at both.
        EXPECT_EQ(s.fields[2].member_index->text, "0");
        // The comma before `..` counts as well: `ref mut f,` then `g: h,` then `0: _,` makes three
        // commas for three fields.
        EXPECT_EQ(s.field_commas.size(), 3u);
        EXPECT_TRUE(s.rest);
    }
    // A lone name binds; what follows it makes it a path.
    const KindCase names[] = {
        {"A", PatKind::Ident}, {"A::B", PatKind::Path},   {"A(..)", PatKind::TupleStruct},
        {"A {}", PatKind::Struct}, {"A!()", PatKind::Macro}, {"A..=B", PatKind::Range},
    };
    for (const KindCase& c : names) {
        auto p = parse_single(rust(c.text).stream);
        ASSERT_TRUE(p) << c.text;
        EXPECT_STREQ(kind_name(p.value().kind), kind_name(c.kind)) << c.text;
    }
}

// In these texts `$[...]` marks a group without visible delimiters, the form a macro fragment
// takes when it is handed on. The expected kind is that of the pattern inside, and the round trip
// shows that the group itself is printed again.
TEST(PatParse, InvisibleGroupsAreReadThroughAndReformed) {
    const KindCase cases[] = {
        {"$[Some(mut x)]", PatKind::TupleStruct},
        {"$[$[x]]", PatKind::Ident},
        {"$[A | B]", PatKind::Or},  // one `$p:pat` that holds alternatives
        {"($[x], $[ref y])", PatKind::Tuple},
        {"&$[mut x]", PatKind::Reference},
        {"$[1]..=$[9]", PatKind::Range},
        {"$[E::A]..", PatKind::Range},
        {"S { f: $[_], .. }", PatKind::Struct},
        {"x @ $[Some(_)]", PatKind::Ident},
    };
    for (const KindCase& c : cases) expect_round_trip(with_invisible_groups(c.text), c.kind, c.text);

    auto src = with_invisible_groups("$[$[x]]");
    auto p = parse_single(src);
    ASSERT_TRUE(p);
    // Nested groups around one pattern make no nodes of their own. They are recorded on the
    // pattern they enclose, so `$[$[x]]` is one Ident with two entries.
    ASSERT_EQ(p.value().invisible_groups.size(), 2u);
    // Outermost first.
    EXPECT_EQ(p.value().invisible_groups[0].span, src.cursor().tree().span());
    // inside() steps into the outer group, and the first tree found there is the inner group. The
    // check fails if the two entries change places.
    EXPECT_EQ(p.value().invisible_groups[1].span, src.cursor().inside().tree().span());

    // The rows are, in order: a group with nothing in it, a token left over inside the group, a
    // token left over behind it, a range end that holds two tokens, and a range start whose group
    // holds a parenthesised pattern, which is no range bound.
    for (const char* text : {"$[]", "$[x y]", "$[x] y", "$[a]..=$[b c]", "$[(a)]..=1"}) {
        EXPECT_FALSE(parse_single(with_invisible_groups(text))) << text;
    }
}

// The input is a hundred thousand levels deep, so a parser that recursed without a limit would
// bring down the whole test program. A plain failed result is what passes.
TEST(PatParse, DeepNestingEndsInAnErrorNotAStackOverflow) {
    constexpr int depth = 100000;
    // `depth` groups around a lone `x`, each led by `outer` (the path of a
    // tuple-struct or struct pattern) and opening with `inner` (a field name).
    auto build = [&](Delimiter d, std::string_view outer = "", std::string_view inner = "") {
        TokenStream outer_tokens = rust(outer).stream, inner_tokens = rust(inner).stream;
        TokenStream s;
        // open_group hands out a handle that close_group wants back. They are kept in a list so
        // that the groups can be opened and closed in loops, without recursion in the test itself.
        base::Vec<uint32_t> handles;
        for (int i = 0; i < depth; ++i) {
            s.append(outer_tokens);
            handles.push_back(s.open_group(d, Span::call_site()));
            s.append(inner_tokens);
        }
        // The lone `x` is the innermost pattern. With Brace, `S` and `f:` two levels would read `S
        // { f: S { f: x } }`.
        s.push_ident("x", Span::call_site());
        // Groups close innermost first, so the handles are used from the last to the first. The
        // counter is unsigned, so it runs from size down to 1 and indexes with i - 1, which avoids
        // stepping below zero.
        for (size_t i = handles.size(); i > 0; --i) s.close_group(handles[i - 1]);
        return s;
    };
    // For prefixes that open no group: `&` repeated three times would give `&&&x`. Such input is
    // flat as tokens and becomes deep only in the parser.
    auto repeated = [](std::string_view unit) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += unit;
        return text + "x";
    };
    base::Vec<std::pair<std::string, TokenStream>> inputs;
    inputs.emplace_back("parens", build(Delimiter::Parenthesis));
    inputs.emplace_back("brackets", build(Delimiter::Bracket));
    inputs.emplace_back("invisible", build(Delimiter::None));
    inputs.emplace_back("tuple structs", build(Delimiter::Parenthesis, "Some"));
    inputs.emplace_back("struct fields", build(Delimiter::Brace, "S", "f:"));
    inputs.emplace_back("references", rust(repeated("&")).stream);
    inputs.emplace_back("bindings", rust(repeated("a @ ")).stream);
    for (auto& [name, stream] : inputs) {
        auto p = parse_single(stream);
        EXPECT_FALSE(p) << name;
    }
    // Real nesting is far shallower and parses.
    std::string hundred = "x";
    // Each round adds two levels, the tuple struct and a one-element tuple, since the comma keeps
    // `(x,)` from being a Paren. The first round gives `Some((x,))`, and after the last one the
    // outermost kind is still TupleStruct.
    for (int i = 0; i < 100; ++i) hundred = "Some((" + hundred + ",))";
    expect_round_trip(rust(hundred).stream, PatKind::TupleStruct, "100 levels");
}

// Patterns of real code nobody here wrote: every `let` / `if let` / `while
// let` pattern and every match arm pattern whose extent is certain, parsed
// with alternatives and printed back with the same tokens and spans.
namespace {

// Goes through the entries by position and not with next(), which would step over a whole group. A
// `$` deep inside brackets is therefore found as well.
bool holds_dollar(Cursor c) {
    for (uint32_t i = c.pos(); i < c.end(); ++i) {
        const tokens::Entry& e = c.stream()->entry(i);
        if (e.kind == tokens::TreeKind::Punct && e.ch == '$') return true;
    }
    return false;
}

// Spacing tells a single sign from the start of a longer one: the first `=` of `==` or `=>` is
// joint and does not match, while the `=` in `x = 1` does.
bool is_lone(const tokens::TreeRef& t, char c) { return t.is_punct(c) && t.spacing() == Spacing::Alone; }

struct Harvest {
    base::Vec<TokenStream> patterns;
    // Takes the tokens from `from` up to, but not including, `to`. Both cursors must belong to the
    // same stream, since only their positions are combined. An empty range gives no pattern.
    void take(Cursor from, Cursor to) {
        Cursor range(from.stream(), from.pos(), to.pos());
        if (range.eof() || holds_dollar(range)) return;  // macro_rules fragments are no patterns
        TokenStream s;
        s.append(range);
        patterns.push_back(std::move(s));
    }
};

// `let PAT` up to a lone `=`, a `:` that is no `::`, `;` or `else`.
void harvest_let(Cursor after_let, Harvest& h) {
    Cursor c = after_let;
    // True only between the two colons of a `::`. In `A::B: T` the first colon is joint with a
    // colon behind it and sets the flag, the second is let through because of the flag and clears
    // it, and the third finds it clear and ends the pattern.
    bool prev_colon = false;
    for (; !c.eof(); c = c.next()) {
        tokens::TreeRef t = c.tree();
        if (t.is_punct(';') || t.is_ident("else")) break;
        if (is_lone(t, '=') && !prev_colon) break;
        if (t.is_punct(':')) {
            bool joint_pair = t.spacing() == Spacing::Joint && !c.next().eof() && c.next().tree().is_punct(':');
            if (!joint_pair && !prev_colon) break;
            prev_colon = joint_pair;
            continue;
        }
        // Gives up without storing anything, because the end of the pattern is no longer known.
        if (t.is_punct('=') && t.spacing() == Spacing::Joint) return;  // `==`, `=>`: not a let we understand
        prev_colon = false;
    }
    // Running off the end of the range means that no terminator was found, so nothing is taken.
    if (!c.eof()) h.take(after_let, c);
}

// The arms of a match body: `#[attrs]* PAT (if guard)? => body`. Only arms
// whose start is certain are taken: the first, those after a top-level `,`
// and those after a block body.
void harvest_arms(Cursor body, Harvest& h) {
    Cursor c = body;
    while (!c.eof()) {
        // An attribute is two siblings, `#` and a bracket group, and an arm can have several. The
        // eof test before the second tree() keeps a `#` at the very end from reading past the
        // range.
        while (!c.eof() && c.tree().is_punct('#') && !c.next().eof() && c.next().tree().is_group(Delimiter::Bracket))
            c = c.next().next();
        // As long as end equals start, no guard has been seen. The `if` below moves end once, and
        // later ones leave it alone.
        Cursor start = c, end = c;
        bool found = false;
        for (; !c.eof(); c = c.next()) {
            tokens::TreeRef t = c.tree();
            // `=>` arrives as a joint `=` and a `>`. The loop steps over groups, so an arrow of a
            // match nested in braces is not mistaken for this arm's.
            if (t.is_punct('=') && t.spacing() == Spacing::Joint && !c.next().eof() && c.next().tree().is_punct('>')) {
                found = true;
                break;
            }
            // A comma at this level before any `=>` means that the scan does not stand at the
            // start of an arm. With a body such as `f::<A, B>(x),` the next round begins at `B`,
            // meets the comma after `(x)` and leaves the rest of this match alone.
            if (t.is_punct(',')) break;
            if (t.is_ident("if") && end == start) end = c;
        }
        if (!found) return;
        // Without a guard the pattern reaches up to the arrow; with one it ends before the `if`.
        if (end == start) end = c;
        h.take(start, end);
        c = c.next().next();  // past `=>`
        // The body: a block (then an optional comma) or anything up to a comma.
        if (!c.eof() && c.tree().is_group(Delimiter::Brace)) {
            c = c.next();
            if (!c.eof() && c.tree().is_punct(',')) c = c.next();
            continue;
        }
        while (!c.eof() && !c.tree().is_punct(',')) c = c.next();
        // Steps over the comma so that the next round starts on the next arm. At the end of the
        // body there may be none.
        if (!c.eof()) c = c.next();
    }
}

// Looks at each sibling level on its own. A `let` inside a match arm is thus found when its own
// range comes up, and the loop here needs no recursion.
void harvest(const TokenStream& file, Harvest& h) {
    for (Cursor range : testing_support::sibling_ranges_outside_macros(file)) {
        for (Cursor c = range; !c.eof(); c = c.next()) {
            tokens::TreeRef t = c.tree();
            if (t.is_ident("let")) harvest_let(c.next(), h);
            if (t.is_ident("match")) {
                // Rust wants a struct literal in the matched expression to be parenthesised, so
                // the first brace group after `match` is taken for the body.
                Cursor b = c.next();
                while (!b.eof() && !b.tree().is_group(Delimiter::Brace)) b = b.next();
                if (!b.eof()) harvest_arms(b.inside(), h);
            }
        }
    }
}

}  // namespace

TEST(PatParse, RealCratesRoundTrip) {
    size_t files = 0, failures = 0;
    Harvest h;
    bool present = testing_support::for_each_registry_file([&](const std::string& path, const TokenStream& file) {
        ++files;
        // The harvest grows over all files, so the loop starts at the first pattern this file
        // added. That checks each pattern once and names the right file in a failure.
        size_t before = h.patterns.size();
        harvest(file, h);
        for (size_t i = before; i < h.patterns.size(); ++i) {
            const TokenStream& pat = h.patterns[i];
            auto p = parse_multi(pat);
            // A failed parse makes this false before value() is reached.
            bool same = p && tokens::same_tokens(printed(p.value()).cursor(), pat.cursor());
            // The count goes up for each failure, but only the first 20 are written out; the check
            // after the scan reports the full number.
            if (!same && ++failures <= 20)
                ADD_FAILURE() << path << ": " << pat.to_string()
                              << (p ? std::string(" (printed differently)")
                                    : ": " + testing_support::std_string(p.error().message()));
        }
    });
    if (!present) return;  // failed already, naming the missing crates
    EXPECT_EQ(failures, 0u) << "of " << h.patterns.size() << " patterns from " << files << " files";
    // If the scan broke and found nothing, there would be no failures either, so a minimum is
    // needed for the test to prove something.
    EXPECT_GT(h.patterns.size(), 100u) << "the scan found too few patterns to mean anything";
    std::cout << "[ pattern scan ] " << h.patterns.size() << " patterns from " << files << " files\n";
}
