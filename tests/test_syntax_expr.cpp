// Expressions: where each form ends and what kind it is, refusals with their
// positions, invisible groups, deep nesting, and the initializers of real
// crates, which must end exactly at their `;`.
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

const char* kind_name(ExprKind k) { return k == ExprKind::Lit ? "lit" : k == ExprKind::Path ? "path" : "verbatim"; }

// One input of the table: parsing `text` has to stop just before `rest` and give `kind`, spelled
// as kind_name spells it. For `x y` that is the path `x`, with `y` left over.
struct ExprCase {
    const char* text;
    const char* rest;  // what parse_expr leaves behind, as text
    const char* kind;
};

TEST(SyntaxExpr, EachFormEndsWhereRustEndsIt) {
    // `rest` is compared with tokens printed back, so it uses the printer's spacing: `{}` is
    // written `{ }`. In the head of `if` and `for` a brace opens the body instead of a struct
    // literal, so `for x in S {} {}` takes the first braces and leaves the second; inside
    // parentheses, as in `match f(S { a })`, the struct literal is allowed again. `continue` takes
    // a label but no value, so `continue x` leaves `x`, whereas `break 'a x` takes both.
    const ExprCase cases[] = {
        // kinds
        {"1", "", "lit"},
        {"\"s\"suffix", "", "lit"},
        {"true, x", ", x", "lit"},
        {"-1", "", "verbatim"},
        {"x", "", "path"},
        {"a::b::<T>::c", "", "path"},
        {"<T as Tr>::f", "", "path"},
        {"<[u8]>::len", "", "path"},
        {"::std::f, g", ", g", "path"},
        {"self", "", "path"},
        {"Self::X", "", "path"},
        {"crate::x", "", "path"},
        {"r#type", "", "path"},
        {"(1)", "", "verbatim"},
        {"x y", "y", "path"},
        {"1 2", "2", "lit"},
        // what ends an expression
        {"a, b", ", b", "path"},
        {"a; b", "; b", "path"},
        {"a => b", "=> b", "path"},
        {"a -> b", "-> b", "path"},
        {"a = 1 b = 2", "b = 2", "verbatim"},
        {"f() {}", "{ }", "verbatim"},
        // postfix forms
        {"f(x, y), z", ", z", "verbatim"},
        {"x.await?.y, z", ", z", "verbatim"},
        {"a.b.c(d).0.1.e::<T>(), z", ", z", "verbatim"},
        {"v[0] as u8 + 1, z", ", z", "verbatim"},
        {"x as Vec<u8>, z", ", z", "verbatim"},
        {"x as *const T as u64 <= y, z", ", z", "verbatim"},
        {"c as u32 <<= 2, z", ", z", "verbatim"},
        {"try!(x)? + 1", "", "verbatim"},
        {"a?? x", "x", "verbatim"},
        // operators
        {"-x * !y / *p % &q", "", "verbatim"},
        {"&mut x, &raw const y", ", & raw const y", "verbatim"},
        {"&raw mut y", "", "verbatim"},
        {"&&x", "", "verbatim"},
        {"a || b && c | d ^ e & f, z", ", z", "verbatim"},
        {"a << 2 >> 1 == b != c <= d >= e < f > g", "", "verbatim"},
        {"a += 1, b -= 1", ", b -= 1", "verbatim"},
        {"a <<= 1 >>= 2 |= 3 &= 4 ^= 5 %= 6 /= 7 *= 8", "", "verbatim"},
        {"*p = 1, q", ", q", "verbatim"},
        {"_ = f()", "", "verbatim"},
        {"#[attr] x", "", "verbatim"},
        // ranges
        {"..", "", "verbatim"},
        {".., z", ", z", "verbatim"},
        {"..=5", "", "verbatim"},
        {"a.., z", ", z", "verbatim"},
        {"a..b, z", ", z", "verbatim"},
        {"x..=y", "", "verbatim"},
        // groups and literals of every shape
        {"(1, 2), z", ", z", "verbatim"},
        {"[0; 4], z", ", z", "verbatim"},
        {"{ 1 }, z", ", z", "verbatim"},
        {"S { a: 1, ..s }, z", ", z", "verbatim"},
        {"a::S::<T> { a }.b, z", ", z", "verbatim"},
        {"vec![1, 2], z", ", z", "verbatim"},
        {"m! {} + 1, z", ", z", "verbatim"},
        {"a != b", "", "verbatim"},
        // closures
        {"|a, b| a + b, z", ", z", "verbatim"},
        {"|a: (u8, u8), &b| a.0 + b, z", ", z", "verbatim"},
        {"move || x, z", ", z", "verbatim"},
        {"|| -> u8 { 1 }, z", ", z", "verbatim"},
        {"|x| |y| x + y, z", ", z", "verbatim"},
        {"async move |x| x, z", ", z", "verbatim"},
        {"|| S { a }, z", ", z", "verbatim"},
        // blocks and block-like forms
        {"async move { 1 }, z", ", z", "verbatim"},
        {"async { 1 }.await, z", ", z", "verbatim"},
        {"unsafe { f() } + 1, z", ", z", "verbatim"},
        {"const { 1 }, z", ", z", "verbatim"},
        {"loop { break 1; }, z", ", z", "verbatim"},
        {"'a: loop { break 'a; }, z", ", z", "verbatim"},
        {"'a: { 1 }, z", ", z", "verbatim"},
        {"while x < 10 { x += 1 }, z", ", z", "verbatim"},
        {"while let Some(x) = it.next() {}, z", ", z", "verbatim"},
        {"'outer: for i in 0.. {}, z", ", z", "verbatim"},
        {"for (a, b) in m.iter() {}, z", ", z", "verbatim"},
        {"for x in S {} {}", "{ }", "verbatim"},
        {"if a == S {} {}", "{ }", "verbatim"},
        {"if let Some(x) = y && x > 0 { a } else if b { c } else { d }, z", ", z", "verbatim"},
        {"if let 1..=5 = x {}, z", ", z", "verbatim"},
        {"if let <T as Tr<A = B>>::C = x {}, z", ", z", "verbatim"},
        {"if let Ok(x) | Err(x) = r {}, z", ", z", "verbatim"},
        {"match x { _ => 1 }.max(2), z", ", z", "verbatim"},
        {"match f(S { a }) { _ => 1 }", "", "verbatim"},
        {"if match x {} {} else {}", "", "verbatim"},
        // jumps, with and without operands
        {"return", "", "verbatim"},
        {"return, z", ", z", "verbatim"},
        {"return x + 1, z", ", z", "verbatim"},
        {"break 'a x, z", ", z", "verbatim"},
        {"break 'a, z", ", z", "verbatim"},
        {"continue 'a, z", ", z", "verbatim"},
        {"continue x", "x", "verbatim"},
        {"yield 1, z", ", z", "verbatim"},
        {"for i in 0.. { break }", "", "verbatim"},
        {"while return {}", "", "verbatim"},
    };
    for (const ExprCase& c : cases) {
        auto src = rust(c.text);
        ParseContext ctx;
        ParseStream in(src.stream.cursor(), Span::call_site(), &ctx);
        auto e = parse_expr(in);
        ASSERT_TRUE(e) << c.text << ": " << e.error().message() << " @ " << src.start(e.error().start());
        EXPECT_EQ(TokenStream::to_string(in.cursor()), c.rest) << c.text;
        EXPECT_STREQ(kind_name(e.value().kind), c.kind) << c.text;
        // The tokens as written, with their spans.
        Cursor consumed(&src.stream, 0, in.cursor().pos());
        EXPECT_TRUE(same_tokens(e.value().tokens.cursor(), consumed)) << c.text;
        // `lit` is filled exactly when the kind is Lit. `-1` is an operator applied to a literal,
        // hence verbatim and without one.
        EXPECT_EQ(e.value().lit.has_value(), e.value().kind == ExprKind::Lit) << c.text;
    }
}

TEST(SyntaxExpr, LiteralExpressionsCarryTheirLiteral) {
    // Hex with a suffix shows that int_digits is normalised: 0x10 is held as decimal 16, without
    // the `u8`.
    auto src = rust("0x10u8");
    auto e = parse_all(src.stream, parse_expr);
    ASSERT_TRUE(e);
    EXPECT_EQ(e.value().lit->kind, LitKind::Int);
    EXPECT_EQ(e.value().lit->int_digits, "16");
    EXPECT_EQ(e.value().lit->span, src.stream.entry(0).span);

    auto f = rust("false");
    auto b = parse_all(f.stream, parse_expr);
    ASSERT_TRUE(b);
    EXPECT_EQ(b.value().lit->kind, LitKind::Bool);
    EXPECT_FALSE(b.value().lit->bool_value);
}

struct RefusalCase {
    const char* text;
    const char* error;  // "message @ start"
};

TEST(SyntaxExpr, WhatCannotStartOrFinishAnExpressionIsRefused) {
    // Columns count from 1: in `a = ,` the comma is the fifth character, hence 1:5. When tokens
    // run out, the position is the span given to the stream, here call_site. That also happens in
    // `while let x {}` and `for x {}`, although braces follow: the pattern runs on until its `=`
    // or `in`, braces included, and so reaches the end. In `for in x {}` the pattern is empty,
    // which is reported at `in`.
    const RefusalCase cases[] = {
        {"", "unexpected end of input, expected an expression @ call_site"},
        {"fn", "expected an expression @ 1:1"},
        {", a", "expected an expression @ 1:1"},
        {"else", "expected an expression @ 1:1"},
        {"let x = 1", "expected an expression @ 1:1"},
        {"1 +", "unexpected end of input, expected an expression @ call_site"},
        {"a = ,", "expected an expression @ 1:5"},
        {"- ;", "expected an expression @ 1:3"},
        {"..=", "unexpected end of input, expected an expression @ call_site"},
        {"if x", "unexpected end of input, expected curly braces @ call_site"},
        {"if x {} else y", "expected curly braces @ 1:14"},
        {"unsafe x", "expected curly braces @ 1:8"},
        {"while let x {}", "unexpected end of input, expected `=` @ call_site"},
        {"|x", "unexpected end of input, expected `|` @ call_site"},
        {"|| -> u8 1", "expected curly braces @ 1:10"},
        {"for x {}", "unexpected end of input, expected `in` @ call_site"},
        {"for in x {}", "expected a pattern @ 1:5"},
        {"'a: x", "expected `loop`, `while`, `for` or a block @ 1:5"},
        {"'a x", "expected `:` @ 1:4"},
        {"x.", "unexpected end of input, expected identifier @ call_site"},
        {"x.(1)", "expected identifier @ 1:3"},
        {"a::", "unexpected end of input, expected identifier @ call_site"},
    };
    for (const RefusalCase& c : cases) {
        auto src = rust(c.text);
        ParseContext ctx;
        ParseStream in(src.stream.cursor(), Span::call_site(), &ctx);
        auto e = parse_expr(in);
        ASSERT_FALSE(e) << c.text;
        EXPECT_EQ(e.error().message() + " @ " + src.start(e.error().start()), c.error) << c.text;
    }
    // Inside a group, the end of input is the group's closing delimiter.
    auto src = rust("(1 +)");
    ParseContext ctx;
    ParseStream outer(src.stream.cursor(), Span::call_site(), &ctx);
    auto inner = outer.group(Delimiter::Parenthesis);
    auto e = parse_expr(inner->second);
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().message(), "unexpected end of input, expected an expression");
    // The span begins at the `(` in column 1, and its end reads as column 5, where the `)` of `(1
    // +)` stands.
    EXPECT_EQ(src.start(e.error().start()), "1:1");
    EXPECT_EQ(src.end(e.error().start()), "1:5");
}

// `$e:expr` arrives as an invisible group: a literal or a path inside is
// still a literal or a path, through any number of such groups.
TEST(SyntaxExpr, InvisibleGroupsAreReadThrough) {
    struct Case {
        const char* inner;
        int depth;
        const char* kind;
    } cases[] = {
        {"\"s\"", 1, "lit"}, {"1", 3, "lit"}, {"a::b", 1, "path"},
        {"-1", 1, "verbatim"}, {"1 + 2", 2, "verbatim"}, {"(1)", 1, "verbatim"},
    };
    for (const Case& c : cases) {
        // Numbering from 100 keeps the spans of the inner tokens apart from those made below: 1 to
        // 3 for the groups, 90 and 91 for `+ 1`.
        auto src = rust(c.inner, 100);
        TokenStream input;
        std::vector<uint32_t> open;
        for (int d = 0; d < c.depth; ++d) open.push_back(input.open_group(Delimiter::None, Span::from_index(d + 1)));
        input.append(src.stream);
        // `d-- > 0` runs from depth - 1 down to 0, closing the innermost group first.
        for (int d = c.depth; d-- > 0;) input.close_group(open[d]);
        input.push_punct('+', tokens::Spacing::Alone, Span::from_index(90));
        input.push_literal("1", Span::from_index(91));

        // Alone, the group is the whole expression; followed by `+ 1` it is an operand.
        ParseContext ctx;
        ParseStream in(input.cursor(), Span::call_site(), &ctx);
        // next() steps over the outermost group with all it holds. With `1` in three groups,
        // entries 0 to 3 are the groups and the literal, so the `+` is at 4 and `alone` ends just
        // before it.
        Cursor group_end = input.cursor().next();
        ParseStream alone(Cursor(&input, 0, group_end.pos()), Span::call_site(), &ctx);
        auto e = parse_expr(alone);
        ASSERT_TRUE(e) << c.inner;
        EXPECT_STREQ(kind_name(e.value().kind), c.kind) << c.inner;
        EXPECT_TRUE(same_tokens(e.value().tokens.cursor(), Cursor(&input, 0, group_end.pos())));
        if (e.value().kind == ExprKind::Lit) {
            // The literal keeps its own span, not that of a group around it.
            EXPECT_EQ(e.value().lit->span, Span::from_index(100)) << c.inner;
        }
        // parse_all succeeds only when nothing is left over, so the group must have been taken as
        // the left operand of `+` and not as the whole expression.
        auto sum = parse_all(input, parse_expr);
        ASSERT_TRUE(sum) << c.inner;
        EXPECT_EQ(sum.value().kind, ExprKind::Verbatim) << c.inner;
    }
}

std::string repeat(std::string_view s, size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

TEST(SyntaxExpr, DeepNestingNeverOverflowsTheStack) {
    // Deep enough that one stack frame per level would be likely to exhaust a usual stack.
    constexpr size_t n = 100000;
    // Groups are taken whole, so their depth costs nothing.
    auto parens = rust(repeat("(", n) + "1" + repeat(")", n));
    auto p = parse_all(parens.stream, parse_expr);
    ASSERT_TRUE(p);
    EXPECT_EQ(p.value().kind, ExprKind::Verbatim);

    TokenStream invisible;
    std::vector<uint32_t> open;
    for (size_t i = 0; i < n; ++i) open.push_back(invisible.open_group(Delimiter::None, Span::from_index(1)));
    invisible.push_literal("7", Span::from_index(2));
    for (size_t i = n; i-- > 0;) invisible.close_group(open[i]);
    auto lit = parse_all(invisible, parse_expr);
    ASSERT_TRUE(lit);
    EXPECT_EQ(lit.value().kind, ExprKind::Lit);

    // Prefix chains are read in a loop.
    for (std::string_view prefix : {"- ", "! ", "& ", "return ", "|x| ", "move || ", "..= "}) {
        // Each prefix ends in a space, so repeated ones stay separate tokens: two of `& ` give `&
        // & 1` and not the joined `&&`.
        auto chain = rust(repeat(prefix, n) + "1");
        auto r = parse_all(chain.stream, parse_expr);
        EXPECT_TRUE(r) << prefix << r.error().message();
    }
    // Long operator and cast chains stay linear.
    for (const std::string& text : {repeat("x as u8 + ", n) + "1", "x" + repeat(" as u8", n), "a" + repeat(".b()?", n)}) {
        auto chain = rust(text);
        auto r = parse_all(chain.stream, parse_expr);
        EXPECT_TRUE(r) << text.substr(0, 20) << r.error().message();
    }
    // Conditions nest by recursion, which ends in an ordinary error.
    for (std::string_view head : {"if ", "while ", "match "}) {
        // With n = 2 this reads `if if x {} {}`: the inner `if` is the condition of the outer one,
        // and each head has its own braces. The text is well-formed, so depth alone is the reason
        // for the refusal.
        auto deep = rust(repeat(head, n) + "x" + repeat(" {}", n));
        auto r = parse_all(deep.stream, parse_expr);
        ASSERT_FALSE(r) << head;
        EXPECT_EQ(r.error().message(), "nesting too deep") << head;
    }
}

// Finds the standalone `=` of `let`/`const`/`static` before the next top-level
// `;`: none of `==`, `=>`, `<=`, ..., and not inside `<...>`.
bool find_initializer(Cursor& c) {
    // On success `c` stands just after the `=`, where the expression starts; otherwise it is left
    // at the `;` or at the end. Groups are stepped over whole, so the `;` in `const A: [u8; 4] =
    // x` does not end the search.
    int angle = 0;
    // Both describe the preceding token and are cleared by anything that is not punctuation.
    // prev_joint marks an `=` as the second half of an operator such as `<=`; prev_minus marks the
    // `>` of `->`.
    bool prev_joint = false, prev_minus = false;
    for (; !c.eof(); c = c.next()) {
        tokens::TreeRef t = c.tree();
        if (!t.is_punct()) {
            prev_joint = prev_minus = false;
            continue;
        }
        if (t.ch() == ';') return false;
        bool joint = t.spacing() == tokens::Spacing::Joint;
        // In `let x: Tr<A = B> = y` the first `=` is met with angle at 1 and passed over; the `>`
        // brings it back to 0 and the second `=` is taken.
        if (t.ch() == '=' && angle == 0 && !prev_joint) {
            Cursor next = c.next();
            // Joint spacing alone is no reason to reject: in `=&x` the `=` is joined to the `&`
            // and still starts an initializer. Only a following `=` or `>` makes it part of an
            // operator.
            bool glued = joint && !next.eof() && (next.tree().is_punct('=') || next.tree().is_punct('>'));
            if (!glued) {
                c = next;
                return true;
            }
        }
        if (t.ch() == '<') ++angle;
        // The `>` of `-> u8` closes nothing. The test for angle > 0 keeps a stray `>` from making
        // the count negative, after which a plain `=` would no longer match.
        if (t.ch() == '>' && !prev_minus && angle > 0) --angle;
        // Updated last, because the tests above need the state of the token before this one.
        prev_joint = joint;
        prev_minus = t.ch() == '-' && joint;
    }
    return false;
}

// The cursor is a copy, so the caller's position stays put. It looks ahead to the next `;` on this
// level for `try` followed by `:`, as in `try::f()`; groups are not entered.
bool names_try_module(Cursor c) {
    for (; !c.eof() && !c.tree().is_punct(';'); c = c.next()) {
        Cursor next = c.next();
        if (c.tree().is_ident("try") && !next.eof() && next.tree().is_punct(':')) return true;
    }
    return false;
}

// The initializer of every `let`, `const` and `static` of the packaged crates
// is one expression that ends at the statement's `;` (or the `else` of a
// let-else), and every `return` expression ends at a `;`, `,` or the end.
TEST(SyntaxExpr, InitializersOfRealCratesEndAtTheirSemicolon) {
    size_t checked = 0;
    std::vector<std::string> failures;
    bool present = testing_support::for_each_registry_file([&](const std::string& path, const TokenStream& stream) {
        ParseContext ctx;
        for (Cursor range : testing_support::sibling_ranges_outside_macros(stream)) {
            bool statement_start = true;
            tokens::TreeRef prev;
            bool has_prev = false;
            for (Cursor c = range; !c.eof(); c = c.next()) {
                tokens::TreeRef t = c.tree();
                // Saved before the next line overwrites the flag for the following token. A
                // bracket group counts as a boundary so that `#[attr] let a = 1;` is found, a
                // brace group because it may end the item before.
                bool starts = statement_start;
                statement_start = t.is_punct(';') || t.is_group(Delimiter::Brace) || t.is_group(Delimiter::Bracket);
                // An item `const`/`static` starts a statement or follows its visibility.
                bool item_start = starts || (has_prev && (prev.is_ident("pub") || prev.is_group(Delimiter::Parenthesis)));
                prev = t;
                has_prev = true;
                // `if let` is left out, since its `let` starts no statement, and so is `const fn`,
                // which has no initializer.
                bool binding = (t.is_ident("let") && starts) ||
                               ((t.is_ident("const") || t.is_ident("static")) && item_start && !c.next().eof() &&
                                !c.next().tree().is_ident("fn"));
                bool is_return = t.is_ident("return") && starts;
                if (!binding && !is_return) continue;
                // A separate cursor, so the scan goes on with the token after `c` whatever is
                // parsed here. For a binding it moves to just after the `=`; for a return it stays
                // on the keyword, which is part of the expression.
                Cursor at = c;
                if (binding) {
                    at = c.next();
                    if (!find_initializer(at)) continue;
                }
                // Edition-2015 code names a module `try`, now a reserved word.
                if (names_try_module(at)) continue;
                ParseStream in(at, Span::call_site(), &ctx);
                auto e = parse_expr(in);
                ++checked;
                tokens::TreeRef end;
                // peek fills `end` for the tests that follow it. `else` is accepted just for
                // bindings and `,` just for returns, so a binding that stops at a comma is a
                // failure.
                bool ends_right = in.eof() || (in.peek(end) && (end.is_punct(';') || (binding && end.is_ident("else")) ||
                                                                (is_return && end.is_punct(','))));
                if (!e || !ends_right) {
                    Cursor shown = at;
                    for (int k = 0; k < 12 && !shown.eof(); ++k) shown = shown.next();
                    failures.push_back(path + ": " + (e ? "ended early" : e.error().message()) + " in " +
                                       TokenStream::to_string(Cursor(&stream, at.pos(), shown.pos())));
                }
            }
        }
    });
    if (!present) return;  // failed already, naming the missing crates
    EXPECT_GT(checked, 5000u);  // the scan found the statements it looks for
    // The list stops at 20 entries; the check below gives the totals.
    for (size_t i = 0; i < failures.size() && i < 20; ++i) ADD_FAILURE() << failures[i];
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << checked;
    std::printf("checked %zu initializers and returns\n", checked);
}

}  // namespace
