/*
 * Checks the lexer that turns Rust source text into token trees. Most tests print the resulting
 * trees in a compact typed notation through `describe` and compare that with a table. The others
 * look directly at the error with its line and column, at the spans and the source map filled
 * alongside the tokens, or at entry counts for inputs nested too deeply to print recursively.
 * Columns count characters from 1, not bytes, and end positions are inclusive.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rust_text.hpp"
#include "tokens/lexer.hpp"

namespace {

using namespace std::string_view_literals;
using tokens::Cursor;
using tokens::Delimiter;
using tokens::LexResult;
using tokens::Spacing;
using tokens::Span;
using tokens::TokenStream;
using tokens::TreeKind;

// Each tree typed, so that `'a'` (a literal) and `' a` (a punct and an
// identifier) never look alike: `I:x`, `L:1.0`, `P:+` (`P:+~` when joint),
// groups as `( ... )`, `{ ... }`, `[ ... ]`.
void describe(Cursor c, std::string& out) {
    // `next` steps over a group as a whole; its contents are reached through `inside` and the
    // recursive call, which appends to the same string.
    for (; !c.eof(); c = c.next()) {
        tokens::TreeRef t = c.tree();
        // A space goes between neighbours but not after an opening delimiter: `f(a, b)` becomes
        // `I:f (I:a P:, I:b)`.
        if (!out.empty() && out.back() != '(' && out.back() != '[' && out.back() != '{') out += ' ';
        switch (t.kind()) {
            case TreeKind::Ident: out += "I:" + testing_support::std_string(t.text()); break;
            case TreeKind::Literal: out += "L:" + testing_support::std_string(t.text()); break;
            case TreeKind::Punct:
                out += "P:";
                out += t.ch();
                if (t.spacing() == Spacing::Joint) out += '~';
                break;
            case TreeKind::Group: {
                const char* open = t.delimiter() == Delimiter::Parenthesis ? "("
                                   : t.delimiter() == Delimiter::Bracket   ? "["
                                   : t.delimiter() == Delimiter::Brace     ? "{"
                                                                           : "<none>";
                const char* close = t.delimiter() == Delimiter::Parenthesis ? ")"
                                    : t.delimiter() == Delimiter::Bracket   ? "]"
                                    : t.delimiter() == Delimiter::Brace     ? "}"
                                                                            : "</none>";
                out += open;
                describe(c.inside(), out);
                out += close;
                break;
            }
        }
    }
}

std::string describe(std::string_view text) {
    LexResult r = tokens::lex(text);
    // A failed lex gives a string as well, so a table row can expect an error in place of tokens.
    if (!r.ok) return "error " + std::to_string(r.error.line) + ":" + std::to_string(r.error.column) + " " + r.error.message;
    std::string out;
    describe(r.stream.cursor(), out);
    return out;
}

// Both fields are C strings, so an input holding a NUL byte would be cut short here; the error
// table uses `string_view` for that.
struct Case {
    const char* text;
    const char* tokens;
};

void expect_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(describe(c.text), c.tokens) << "input: " << c.text;
}

TEST(Lexer, IdentifiersAndKeywords) {
    // A raw identifier ends at the second `#`, so `r#let#foo` is three tokens and not an unknown
    // prefix. Normalization applies to identifiers and lifetimes, while the text of the string
    // literal in the last row keeps its separate combining accent.
    expect_cases({
        {"fn foo _ _x x_1 self Self crate", "I:fn I:foo I:_ I:_x I:x_1 I:self I:Self I:crate"},
        {"δ Δelta 日本語 café a·b", "I:δ I:Δelta I:日本語 I:café I:a·b"},
        {"r#fn r#match r#r r#let#foo", "I:r#fn I:r#match I:r#r I:r#let P:# I:foo"},
        // `r`, `b`, `c` and `br` are identifiers when no literal follows.
        {"r b c br cr rb r2", "I:r I:b I:c I:br I:cr I:rb I:r2"},
        {"$crate::x", "P:$ I:crate P::~ P:: I:x"},
        // Identifiers come out in Normalization Form C, as the compiler keeps them.
        {"cafe\u0301 r#e\u0301 'e\u0301 'r#e\u0301 \"e\u0301\"", "I:caf\u00E9 I:r#\u00E9 P:'~ I:\u00E9 P:'~ I:r#\u00E9 L:\"e\u0301\""},
    });
}

TEST(Lexer, LifetimesAreAJointQuoteAndAnIdentifier) {
    // The quote is a punct token, yet the `&`, `<`, `,` or `:` before it stays alone, because
    // jointness is decided by what the source holds there: a lifetime. The quote itself is joint
    // to its name.
    expect_cases({
        {"'a 'static '_ 'fn", "P:'~ I:a P:'~ I:static P:'~ I:_ P:'~ I:fn"},
        {"'r#fn 'r#loop", "P:'~ I:r#fn P:'~ I:r#loop"},
        // A lifetime is not punctuation: what stands before it is alone.
        {"&'a T", "P:& P:'~ I:a I:T"},
        {"<'a, 'b: 'a>", "P:< P:'~ I:a P:, P:'~ I:b P:: P:'~ I:a P:>"},
        {"'l: loop { break 'l; }", "P:'~ I:l P:: I:loop {I:break P:'~ I:l P:;}"},
    });
}

TEST(Lexer, CharacterAndStringLiterals) {
    // An identifier directly after the closing quote becomes the literal's suffix, so `"a"r#x` is
    // `"a"r`, `#`, `x`. A raw string ends at the first quote followed by as many `#` as it opened
    // with, which leaves the last `#` of `r#"x"##` as a token of its own.
    expect_cases({
        {R"('a' 'é' '\n' '\'' '"' '\\' '\x7f' '\u{10FFFF}' '\u{1_F6_00}' 'a'sfx)",
         R"(L:'a' L:'é' L:'\n' L:'\'' L:'"' L:'\\' L:'\x7f' L:'\u{10FFFF}' L:'\u{1_F6_00}' L:'a'sfx)"},
        {R"("" "a\"b" "\u{0}" "\x00" "sfx"xyz "'" "a"r#x)",
         R"(L:"" L:"a\"b" L:"\u{0}" L:"\x00" L:"sfx"xyz L:"'" L:"a"r P:# I:x)"},
        {"\"line\nbreak\" \"cont\\\n   inued\"", "L:\"line\nbreak\" L:\"cont\\\n   inued\""},
        {R"(r"" r"a\b" r#"a"b"# r##"a"#b"## r#"x"## r"x"sfx)",
         R"(L:r"" L:r"a\b" L:r#"a"b"# L:r##"a"#b"## L:r#"x"# P:# L:r"x"sfx)"},
        {R"(b'a' b'\xff' b'\'' b"abc\xff" br"a\b" br#"a"b"#)",
         R"(L:b'a' L:b'\xff' L:b'\'' L:b"abc\xff" L:br"a\b" L:br#"a"b"#)"},
        {R"(c"" c"\xff" c"é" c"\u{E9}" cr"x" cr#"a"b"# c"x"sfx)",
         R"(L:c"" L:c"\xff" L:c"é" L:c"\u{E9}" L:cr"x" L:cr#"a"b"# L:c"x"sfx)"},
        // Guarded strings are reserved only from the 2024 edition on.
        {R"(#"a"# ##)", R"(P:# L:"a" P:# P:#~ P:#)"},
    });
}

TEST(Lexer, NumbersAndTheirBoundaries) {
    // Letters after the digits are kept as a suffix whether or not such a type exists, so `123abc`
    // is one literal. A sign is a separate punct. In `1.0.1` the first number takes one dot,
    // leaving `.` and `1`.
    expect_cases({
        {"0 1_000 0x1F 0xff_u8 0o77 0b1010 0b_1 1u8 1usize 0b1111_f32 0x1e3 1_ 123abc 007",
         "L:0 L:1_000 L:0x1F L:0xff_u8 L:0o77 L:0b1010 L:0b_1 L:1u8 L:1usize L:0b1111_f32 L:0x1e3 L:1_ L:123abc L:007"},
        {"1.0 1. 1.5e10 1e10 1E-5 1e+5 2.5f32 1e_3 12E+99_f64", "L:1.0 L:1. L:1.5e10 L:1e10 L:1E-5 L:1e+5 L:2.5f32 L:1e_3 L:12E+99_f64"},
        // A dot followed by a dot, `_` or an identifier start is not the number's.
        {"1..2 1..=2 1.foo 1._x 1.e3", "L:1 P:.~ P:. L:2 L:1 P:.~ P:.~ P:= L:2 L:1 P:. I:foo L:1 P:. I:_x L:1 P:. I:e3"},
        // The compiler hands `0.1` of `x.0.1` over as one float.
        {"x.0.1 x.0 1.0.1", "I:x P:. L:0.1 I:x P:. L:0 L:1.0 P:. L:1"},
        {"-1 -1.5", "P:- L:1 P:- L:1.5"},
    });
}

TEST(Lexer, PunctIsJointExactlyWhenPunctFollows) {
    expect_cases({
        {"a+=b; x::<y> => -> != &&! ..= ...", "I:a P:+~ P:= I:b P:; I:x P::~ P::~ P:< I:y P:> P:=~ P:> P:-~ P:> P:!~ P:= P:&~ P:&~ P:! P:.~ P:.~ P:= P:.~ P:.~ P:."},
        // Neither a literal, a lifetime, a group nor a comment glues.
        {"+'a' *\"x\" !'c +() -/*x*/- +//x\n=", "P:+ L:'a' P:* L:\"x\" P:! P:'~ I:c P:+ () P:- P:- P:+ P:="},
        {"#![a] #[b]", "P:#~ P:! [I:a] P:# [I:b]"},
        {"a/b a/=b", "I:a P:/ I:b I:a P:/~ P:= I:b"},
    });
}

TEST(Lexer, CommentsAndDocComments) {
    expect_cases({
        {"a /* b /* c */ d */ e // f\ng /**/ h /***/ i //// j\nk", "I:a I:e I:g I:h I:i I:k"},
        // Doc comments reach macros as `doc` attributes whose text is escaped
        // the way the compiler escapes it.
        {"/// outer", R"(P:# [I:doc P:= L:" outer"])"},
        {"//! inner", R"(P:# P:! [I:doc P:= L:" inner"])"},
        {"///", R"(P:# [I:doc P:= L:""])"},
        {"/** block */", R"(P:# [I:doc P:= L:" block "])"},
        {"/*! inner */", R"(P:# P:! [I:doc P:= L:" inner "])"},
        {"/** a /* nested */ b */", R"(P:# [I:doc P:= L:" a /* nested */ b "])"},
        {"/**\n * x\n */", R"(P:# [I:doc P:= L:"\n * x\n "])"},
        {R"(/// "q" 'a' \ #)", R"(P:# [I:doc P:= L:" \"q\" \'a\' \\ #"])"},
        {"/// t\te\xCC\x81\xE2\x80\x8B\x07", R"(P:# [I:doc P:= L:" t\te\u{301}\u{200b}\u{7}"])"},
        {"/// x\r\ny", R"(P:# [I:doc P:= L:" x"] I:y)"},
    });
}

TEST(Lexer, GroupsNest) {
    // Delimiters take no `I:` or `P:` mark, and an empty group prints as the bare pair.
    expect_cases({
        {"( [ { } ] ) () {[()]}", "([{}]) () {[()]}"},
        {"f(a, b[0]) { c }", "I:f (I:a P:, I:b [L:0]) {I:c}"},
    });
}

TEST(Lexer, WhitespaceIsWhatTheCompilerCallsWhitespace) {
    // The C++ literals are split after some escapes because `\x` takes as many hex digits as
    // follow: `"\x85d"` would be read as one escape, swallowing the `d`.
    expect_cases({
        // Vertical tab, form feed, next line, the direction marks, the line
        // and paragraph separators; a lone carriage return too.
        {"a\vb\fc\xC2\x85" "d\xE2\x80\x8E" "e\xE2\x80\x8F" "f\xE2\x80\xA8g\xE2\x80\xA9h\ri", "I:a I:b I:c I:d I:e I:f I:g I:h I:i"},
        {"\xEF\xBB\xBF" "a", "I:a"},  // a leading byte order mark
        {"a \xEF\xBB\xBF", "error 1:3 unexpected character U+FEFF"},  // one elsewhere
        {"", ""},
        {" // only a comment\n /* and another */ ", ""},
    });
}

// Every rejection, with its line and column.
TEST(Lexer, ErrorsNameTheirPlace) {
    // `text` is a `string_view` so that rows with the `sv` suffix keep their NUL bytes; through a
    // `const char*`, `"a\n\0"` would end after the newline and lex without error.
    struct ErrorCase {
        std::string_view text;
        uint32_t line;
        uint32_t column;
        const char* message;  // a part of it
    };
    // Something left open is reported where it opens, a wrong closing delimiter at itself, and a
    // bad escape at its backslash. A NUL written as an escape in a C string is reported just past
    // the escape: in `c"\x00"` the backslash is column 3 and the error column 7. In a raw C string
    // the place is the NUL byte itself. `'e` plus a combining accent holds two characters, since
    // literals are not composed first.
    const ErrorCase cases[] = {
        {"a\n  \"abc", 2, 3, "unterminated string literal"},
        {"'a' '\\n", 1, 5, "unterminated character literal"},
        {"x b'a", 1, 3, "unterminated byte literal"},
        {"b\"abc", 1, 1, "unterminated byte string literal"},
        {"r#\"abc\"", 1, 1, "unterminated raw string"},
        {"r##x", 1, 1, "only `#` is allowed"},
        {"a /* b /* c */", 1, 3, "unterminated block comment"},
        {"/** doc", 1, 1, "unterminated block doc comment"},
        {"( a", 1, 1, "unclosed delimiter"},
        {"{ ( [ ] }", 1, 9, "mismatched closing delimiter `}`: the `(` at line 1, column 3 is still open"},
        {"a )", 1, 3, "unexpected closing delimiter `)`"},
        {"r#crate", 1, 1, "`crate` cannot be a raw identifier"},
        {"r#self", 1, 1, "`self` cannot be a raw identifier"},
        {"r#super", 1, 1, "`super` cannot be a raw identifier"},
        {"r#Self", 1, 1, "`Self` cannot be a raw identifier"},
        {"r#_", 1, 1, "`_` cannot be a raw identifier"},
        {"'r#self", 1, 1, "`self` cannot be a raw lifetime"},
        {"'r#a'", 1, 1, "raw lifetime cannot be followed by `'`"},
        {"'1a", 1, 1, "lifetimes cannot start with a number"},
        {"'a#", 1, 1, "prefix `'a` is unknown"},
        {"a € b", 1, 3, "unexpected character `€` (U+20AC)"},
        {"a \\ b", 1, 3, "unexpected character `\\`"},
        {"a ` b", 1, 3, "unexpected character ```"},
        {"a\xF0\x9F\xA6\x80", 1, 2, "unexpected character"},
        {"a \xC2\xA0", 1, 3, "U+00A0"},
        {"a\n\0"sv, 2, 1, "U+0000"},
        {"foo\"x\"", 1, 1, "prefix `foo` is unknown"},
        {"foo#bar", 1, 1, "prefix `foo` is unknown"},
        {"x foo'a'", 1, 3, "prefix `foo` is unknown"},
        {"rb\"x\"", 1, 1, "prefix `rb` is unknown"},
        {"c'a'", 1, 1, "prefix `c` is unknown"},
        {"/// a\rb", 1, 6, "bare CR not allowed in a line doc comment"},
        {"/** a\rb */", 1, 6, "bare CR not allowed in a block doc comment"},
        {"\"a\rb\"", 1, 3, "bare CR not allowed in a string literal"},
        {"r\"a\rb\"", 1, 4, "bare CR not allowed in a raw string literal"},
        {R"(x "\q")", 1, 4, "unknown character escape: `\\q`"},
        {R"("\x80")", 1, 2, "out of range hex escape"},
        {R"("\x4")", 1, 2, "too short"},
        {R"("\xg0")", 1, 2, "invalid character in numeric character escape"},
        {R"("\u41")", 1, 2, "must be followed by `{`"},
        {R"("\u{}")", 1, 2, "empty unicode escape"},
        {R"("\u{1234567}")", 1, 2, "overlong unicode escape"},
        {R"("\u{D800}")", 1, 2, "surrogate"},
        {R"("\u{110000}")", 1, 2, "past U+10FFFF"},
        {R"("\u{_41}")", 1, 2, "invalid start of unicode escape"},
        {R"("\u{41")", 1, 2, "unterminated unicode escape"},
        {R"("\u{4g}")", 1, 2, "invalid character in unicode escape"},
        {"''", 1, 1, "empty character literal"},
        {"'ab'", 1, 1, "character literal may only contain one character"},
        {"'e\xCC\x81'", 1, 1, "may only contain one character"},
        {"'''", 1, 2, "must be escaped"},
        {"'\t'", 1, 2, "must be escaped"},
        {"b'\xC3\xA9'", 1, 3, "non-ASCII character in a byte literal"},
        {R"(b'\u{41}')", 1, 3, "unicode escape in a byte literal"},
        {"b\"\xC3\xA9\"", 1, 3, "non-ASCII character in a byte string literal"},
        {"br\"\xC3\xA9\"", 1, 4, "non-ASCII character in a raw byte string literal"},
        {R"(c"\0")", 1, 5, "null characters in C string literals"},
        {R"(c"\x00")", 1, 7, "null characters"},
        {R"(c"\u{0}")", 1, 8, "null characters"},
        {"cr\"a\0\""sv, 1, 5, "null characters"},
        {"0b102", 1, 5, "invalid digit for a base 2 literal"},
        {"0o78", 1, 4, "invalid digit for a base 8 literal"},
        {"0b", 1, 1, "no valid digits found for number"},
        {"0x_", 1, 1, "no valid digits"},
        {"0x1.5", 1, 1, "hexadecimal float literal is not supported"},
        {"0b1e3", 1, 1, "binary float literal is not supported"},
        {"0o7.0", 1, 1, "octal float literal is not supported"},
        {"2e", 1, 1, "expected at least one digit in exponent"},
        {"2.0e+", 1, 1, "expected at least one digit in exponent"},
        {"2em", 1, 1, "expected at least one digit in exponent"},
        {"a \xFF", 1, 3, "not valid UTF-8"},
        {"\xED\xA0\x80", 1, 1, "not valid UTF-8"},  // an encoded surrogate
        {"x\r\n\"\\q\"", 2, 2, "unknown character escape"},  // CRLF counts as one line end
    };
    for (const ErrorCase& c : cases) {
        LexResult r = tokens::lex(c.text);
        EXPECT_FALSE(r.ok) << "input: " << c.text;
        // `EXPECT_FALSE` does not stop the test, so a row that lexes after all is skipped here, as
        // it has no error to compare.
        if (r.ok) continue;
        // Line and column are joined into one string, so a mismatch shows the whole position in a
        // single failure.
        EXPECT_EQ(std::to_string(r.error.line) + ":" + std::to_string(r.error.column),
                  std::to_string(c.line) + ":" + std::to_string(c.column))
            << "input: " << c.text << "\nmessage: " << r.error.message;
        // Only a part of the message has to match, which lets a row name the telling words and
        // leave the rest of the wording free.
        EXPECT_NE(r.error.message.find(c.message), std::string::npos)
            << "input: " << c.text << "\nmessage: " << r.error.message;
    }
}

TEST(Lexer, SpansArePreOrderAndMapped) {
    // The base of 5 is deliberate in the checks below: it separates a span index from an entry
    // index, so entry 0 has index 5 and the 19 entries end at index 23.
    auto src = testing_support::rust("fn f(x: u8) {\n    'a: loop {}\n}  /// d\n\"é\" é", 5);
    const TokenStream& s = src.stream;
    // Pre-order: every entry has the next span index, groups before their contents.
    for (uint32_t i = 0; i < s.entry_count(); ++i) EXPECT_EQ(s.entry(i).span, Span::from_index(5 + i)) << i;
    // One position per entry, in the same order. A group has a single entry and thus one position,
    // running from its opening to its closing delimiter.
    ASSERT_EQ(src.map.positions.size(), s.entry_count());
    struct Where {
        uint32_t entry;
        const char* start;
        const char* end;
    };
    // Tokens made from one piece of source share its range: the quote and name of `'a` both cover
    // 2:5 to 2:6, and the tokens of `/// d` listed here all cover the comment, 3:4 to 3:8.
    const Where expected[] = {
        {0, "1:1", "1:2"},    // fn
        {2, "1:5", "1:11"},   // ( x: u8 ): its delimiters
        {5, "1:9", "1:10"},   // u8
        {6, "1:13", "3:1"},   // the brace group, over three lines
        {7, "2:5", "2:6"},    // the quote of 'a: the whole lifetime
        {8, "2:5", "2:6"},    // its identifier too
        {9, "2:7", "2:7"},    // :
        {12, "3:4", "3:8"},   // # of the doc comment
        {13, "3:4", "3:8"},   // its bracket group
        {16, "3:4", "3:8"},   // its string
        {17, "4:1", "4:3"},   // "é": columns count characters
        {18, "4:5", "4:5"},   // é
    };
    for (const Where& w : expected) {
        Span span = s.entry(w.entry).span;
        EXPECT_EQ(src.start(span), w.start) << "entry " << w.entry;
        EXPECT_EQ(src.end(span), w.end) << "entry " << w.entry;
    }
    EXPECT_EQ(src.start(Span::call_site()), "call_site");
    EXPECT_EQ(testing_support::rust("\xEF\xBB\xBF" "ab").start(Span::from_index(1)), "1:1");  // no column for the mark
    // Index 4 lies just below the base and the next check uses 24, one past the last entry. Both
    // print `?`, as the map covers neither.
    EXPECT_EQ(src.start(Span::from_index(4)), "?");
    EXPECT_EQ(src.start(Span::from_index(5 + static_cast<uint32_t>(s.entry_count()))), "?");
}

TEST(Lexer, FixedSpanGivesEveryTokenTheSameSpan) {
    Span span = Span::from_index(42);
    LexResult r = tokens::lex_with_span("a::b<'c>(/** d */ 1)", span);
    ASSERT_TRUE(r.ok);
    // Guards the loop below against passing on a nearly empty stream. The input gives 15 entries,
    // among them the five that the doc comment expands to.
    ASSERT_GT(r.stream.entry_count(), 10u);
    for (uint32_t i = 0; i < r.stream.entry_count(); ++i) EXPECT_EQ(r.stream.entry(i).span, span) << i;
}

TEST(Lexer, MapIsEmptiedOnError) {
    tokens::SourceMap map;
    tokens::LexOptions options;
    // The options hold a plain pointer, so `map` has to outlive the calls that use them. The same
    // map serves both calls.
    options.map = &map;
    EXPECT_TRUE(tokens::lex("a b", options).ok);
    EXPECT_EQ(map.positions.size(), 2u);
    EXPECT_FALSE(tokens::lex("a b )", options).ok);
    // `a` and `b` are read before the stray `)` is met, and the first call had left two positions.
    // An empty map shows that neither the old entries nor those of the failed text remain.
    EXPECT_TRUE(map.positions.empty());
}

// Nesting is held on the heap: a hundred thousand levels lex, or fail,
// without deep recursion.
TEST(Lexer, DeepNestingNeedsNoStack) {
    const size_t depth = 100000;
    std::string text = std::string(depth, '(') + "x" + std::string(depth, ')');
    LexResult r = tokens::lex(text);
    ASSERT_TRUE(r.ok);
    // One entry per pair of parentheses plus the `x`.
    EXPECT_EQ(r.stream.entry_count(), depth + 1);
    // `inner` counts the entries at every level inside the group: the 99999 other groups and the
    // `x`.
    EXPECT_EQ(r.stream.entry(0).inner, depth);

    // One closing brace short. The closers pair up from the inside out, so the brace without a
    // partner is the first one, at column 1.
    LexResult open = tokens::lex(std::string(depth, '{') + std::string(depth - 1, '}'));
    EXPECT_FALSE(open.ok);
    EXPECT_EQ(open.error.column, 1u);  // the outermost brace is the one left open

    std::string comment;
    for (size_t i = 0; i < depth; ++i) comment += "/*";
    for (size_t i = 0; i < depth; ++i) comment += "*/";
    EXPECT_TRUE(tokens::lex(comment + " a").ok);
}

TEST(Lexer, TestHelperFailsTheTestOnALexError) {
    // The macro from `gtest-spi.h` catches the failure raised by the statement and passes if there
    // is exactly one, non-fatal, whose text contains the given words. `rust` must therefore report
    // a lex error once and without a fatal assertion.
    EXPECT_NONFATAL_FAILURE(testing_support::rust("a )"), "unexpected closing delimiter");
}

}  // namespace
