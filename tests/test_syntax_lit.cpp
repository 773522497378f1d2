// Literals: the kind of every literal form, decoded strings, base-10 digits
// of integers in every base, suffixes, refused texts, the u64 conversion, and
// reading a literal from a token stream.
#include <gtest/gtest.h>

#include <string>

#include "rust_text.hpp"
#include "syntax/ast.hpp"

namespace {

using namespace syntax;
using testing_support::rust;

const char* kind_name(LitKind k) {
    switch (k) {
        case LitKind::Str: return "Str";
        case LitKind::ByteStr: return "ByteStr";
        case LitKind::CStr: return "CStr";
        case LitKind::Byte: return "Byte";
        case LitKind::Char: return "Char";
        case LitKind::Int: return "Int";
        case LitKind::Float: return "Float";
        case LitKind::Bool: return "Bool";
        case LitKind::Verbatim: return "Verbatim";
    }
    return "?";
}

// "Kind value|suffix": the decoded string for Str, the digits for Int.
std::string describe(const Lit& lit) {
    std::string out = kind_name(lit.kind);
    if (lit.kind == LitKind::Str) out += " " + lit.str_value;
    if (lit.kind == LitKind::Int) out += " " + lit.int_digits;
    if (lit.kind == LitKind::Bool) out += lit.bool_value ? " true" : " false";
    if (!lit.suffix.empty()) out += "|" + lit.suffix;
    return out;
}

struct LitCase {
    const char* text;  // Rust source of one literal token
    std::string expected;
};

// Each text is lexed first, so these are the tokens rustc would hand over.
TEST(SyntaxLit, EveryFormIsClassifiedFromItsToken) {
    const LitCase cases[] = {
        // strings and their escapes
        {R"("hello")", "Str hello"},
        {R"("")", "Str "},
        {R"("a\nb\rc\td")", "Str a\nb\rc\td"},
        {R"("\\ \0 \' \"")", std::string("Str \\ \0 ' \"", 11)},
        {R"("\x41\x7f")", "Str A\x7f"},
        {R"("\u{48}\u{e9}\u{1F600}\u{1_0_3_4_8}")", "Str H\xc3\xa9\xf0\x9f\x98\x80\xf0\x90\x8d\x88"},
        {"\"a\\\n    b\"", "Str ab"},
        {"\"a\\\n\n \t  b\"", "Str ab"},
        {"\"line\nbreak\"", "Str line\nbreak"},
        {R"("é")", "Str \xc3\xa9"},
        {R"("a"suffix)", "Str a|suffix"},
        {R"("a"_x)", "Str a|_x"},
        // raw strings: content as written
        {R"(r"local")", "Str local"},
        {R"(r"\x52\n")", "Str \\x52\\n"},
        {R"(r#"a "quoted" b"#)", "Str a \"quoted\" b"},
        {R"(r##"x "# y"##)", "Str x \"# y"},
        {R"(r#""#s)", "Str |s"},
        // the other kinds
        {R"(b"bytes\x80")", "ByteStr"},
        {R"(br#"raw"#)", "ByteStr"},
        {R"(c"cstr\u{e9}")", "CStr"},
        {R"(cr"raw")", "CStr"},
        {R"(b'a')", "Byte"},
        {R"(b'\xff')", "Byte"},
        {R"('x')", "Char"},
        {R"('\'')", "Char"},
        {R"('\u{1F600}')", "Char"},
        {R"('é')", "Char"},
        // integers: base-10 digits whatever the base
        {"0", "Int 0"},
        {"1_000", "Int 1000"},
        {"007", "Int 7"},
        {"4u8", "Int 4|u8"},
        {"1_000_usize", "Int 1000|usize"},
        {"0x10", "Int 16"},
        {"0xff_u8", "Int 255|u8"},
        {"0x1f32", "Int 7986"},
        {"0x01_e3", "Int 483"},
        {"0XAb", "Int 0|XAb"},
        {"0o777", "Int 511"},
        {"0b1111_0000", "Int 240"},
        {"0b________1", "Int 1"},
        {"0x_0", "Int 0"},
        {"0xFFFF_FFFF_FFFF_FFFF", "Int 18446744073709551615"},
        {"0x1_0000_0000_0000_0000", "Int 18446744073709551616"},
        {"0xffffffffffffffffffffffffffffffff", "Int 340282366920938463463374607431768211455"},
        {"123456789012345678901234567890", "Int 123456789012345678901234567890"},
        {"0o1000000000000000000000000000000000000000000", "Int 85070591730234615865843651857942052864"},
        // floats
        {"1.0", "Float"},
        {"1.", "Float"},
        {"1e3", "Float"},
        {"1E+3", "Float"},
        {"1.5e-7_f64", "Float|f64"},
        {"1f32", "Float|f32"},
        {"2f64", "Float|f64"},
        {"12E+99_f64", "Float|f64"},
        {"0.1f32", "Float|f32"},
    };
    for (const LitCase& c : cases) {
        auto src = rust(c.text);
        ASSERT_EQ(src.stream.tree_count(), 1u) << c.text;
        tokens::TreeRef t = src.stream.cursor().tree();
        ASSERT_TRUE(t.is_literal()) << c.text;
        Lit lit = classify_literal(t.text(), t.span());
        EXPECT_EQ(describe(lit), c.expected) << c.text;
        EXPECT_EQ(lit.text, t.text());
        EXPECT_EQ(lit.span, t.span());
    }
}

// Texts that no lexer produces (they reach the classifier only through a
// compiler-made literal or a bug) are kept as they are, unclassified.
TEST(SyntaxLit, MalformedTextIsVerbatim) {
    const char* texts[] = {
        "",  "\"abc",    "\"a\\qb\"",   "\"\\x80\"",   "\"\\x4\"",   "\"\\u{}\"", "\"\\u{D800}\"",
        "\"\\u{110000}\"", "\"\\u{1234567}\"", "\"a\"1", "\"a\"-x", "\"a\"_", "\"a\rb\"",
        "'ab'", "''", "'\\x80'", "'\n'", "b'\xc3\xa9'", "b\"\xc3\xa9\"", "b\"\\u{41}\"", "c\"\\0\"",
        "c\"\\x00\"", "c\"\\u{0}\"", "r#\"a\"", "r#\"a\"##x", "br\"\xc3\xa9\"",
        "0x", "0b", "0b102", "0o8", "0b1e3", "0o7.0", "2em", "1e", "1.e3", "1.f32", "1..2", "-1", "x",
    };
    for (const char* text : texts) {
        Lit lit = classify_literal(text, Span::call_site());
        EXPECT_EQ(lit.kind, LitKind::Verbatim) << text << " gave " << describe(lit);
        EXPECT_EQ(lit.text, text);
        EXPECT_TRUE(lit.suffix.empty() && lit.str_value.empty() && lit.int_digits.empty()) << text;
    }
}

TEST(SyntaxLit, Base10ToU64) {
    Span s = Span::from_index(7);
    struct Case {
        const char* digits;
        const char* outcome;
    } cases[] = {
        {"0", "0"},
        {"18446744073709551615", "18446744073709551615"},
        {"18446744073709551616", "number too large to fit in target type"},
        {"99999999999999999999999", "number too large to fit in target type"},
        {"", "cannot parse integer from empty string"},
        {"12a", "invalid digit found in string"},
    };
    for (const Case& c : cases) {
        auto r = base10_parse_u64(c.digits, s);
        std::string got = r ? std::to_string(r.value()) : testing_support::std_string(r.error().message());
        EXPECT_EQ(got, c.outcome) << c.digits;
        if (!r) {
            EXPECT_EQ(r.error().start(), s);
        }
    }
    // The digits an integer literal gives feed it directly, whatever its base.
    auto hex = classify_literal("0xFFFF_FFFF_FFFF_FFFF", s);
    EXPECT_EQ(base10_parse_u64(hex.int_digits, s).value(), UINT64_MAX);
}

TEST(SyntaxLit, ParseLitReadsOneTokenAndPrintsItBack) {
    auto src = rust(R"(true false "s" 1u8 'c' x)");
    ParseContext ctx;
    ParseStream in(src.stream.cursor(), Span::call_site(), &ctx);
    const char* expected[] = {"Bool true", "Bool false", "Str s", "Int 1|u8", "Char"};
    TokenStream printed;
    for (const char* e : expected) {
        auto lit = parse_lit(in);
        ASSERT_TRUE(lit) << e;
        EXPECT_EQ(describe(lit.value()), e);
        lit.value().to_tokens(printed);
    }
    // true/false print as identifiers again, the rest as literals, all at
    // their spans: the printout is the input minus the identifier `x`.
    auto head = rust(R"(true false "s" 1u8 'c')");
    EXPECT_TRUE(tokens::same_tokens(printed.cursor(), head.stream.cursor()));
    EXPECT_TRUE(printed.entry(0).kind == tokens::TreeKind::Ident);

    auto err = parse_lit(in);
    ASSERT_FALSE(err);
    EXPECT_EQ(err.error().message(), "expected literal");
    EXPECT_EQ(src.start(err.error().start()), "1:24");
    in.skip();
    auto end = parse_lit(in);
    ASSERT_FALSE(end);
    EXPECT_EQ(end.error().message(), "unexpected end of input, expected literal");
    EXPECT_EQ(end.error().start(), Span::call_site());
}

}  // namespace
