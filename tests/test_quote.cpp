// The quasi-quoting builder: tokens, spacing and spans as the generated code
// needs them.
#include <gtest/gtest.h>

#include "tokens/quote.hpp"

using tokens::Delimiter;
using tokens::Quote;
using tokens::Spacing;
using tokens::Span;
using tokens::TokenStream;

TEST(Quote, BuildsTokensWithTheirSpansAndSpacing) {
    // Index 4 marks what the builder is told to place, and index 9 what the user wrote, so the two
    // can be told apart in the output.
    const Span anchor = Span::from_index(4);
    TokenStream user;
    user.push_ident("value", Span::from_index(9));

    TokenStream out;
    Quote q(out);
    // use velkor::runtime::Builder;   (at `anchor`)
    q.at(anchor).ident("use").ident("velkor").op("::").ident("runtime").op("::").ident("Builder").punct(';');
    // f(4usize, "a\"b", value) -> r#type   (call site; `value` keeps its span)
    q.ident("f").group(Delimiter::Parenthesis, [&](Quote& q) {
        // The lambda's q shadows the outer one and writes inside the parentheses. usize() adds the
        // suffix, string() escapes the quote, and stream() splices the user's token in with its
        // own span.
        q.usize(4).punct(',').string("a\"b").punct(',').stream(user);
    });
    q.op("->").ident("r#type");
    q.group(Delimiter::Bracket, user);

    EXPECT_EQ(out.to_string(), "use velkor :: runtime :: Builder ; f ( 4usize , \"a\\\"b\" , value ) -> r#type [ value ]");
    // `::` and `->`: joint then alone.
    EXPECT_EQ(out.entry(2).flag, static_cast<uint8_t>(Spacing::Joint));
    EXPECT_EQ(out.entry(3).flag, static_cast<uint8_t>(Spacing::Alone));
    // The first statement has nine entries, 0 to 8, as both `::` count twice. The anchor ends with
    // that chain: from entry 9 on, q writes at the call site again.
    for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(out.entry(i).span, anchor) << i;
    for (uint32_t i = 9; i < out.entry_count(); ++i) {
        // The user's token appears twice, in the call and in the brackets, and keeps index 9 in
        // both places.
        bool from_user = out.text_of(out.entry(i)) == "value" && out.entry(i).kind == tokens::TreeKind::Ident;
        EXPECT_EQ(out.entry(i).span, from_user ? Span::from_index(9) : Span::call_site()) << i;
    }
}

TEST(Quote, StringLiteralEscapesBackToItsValue) {
    EXPECT_EQ(tokens::string_literal("plain"), "\"plain\"");
    EXPECT_EQ(tokens::string_literal("q\"b\\n\nt\tr\rz"), "\"q\\\"b\\\\n\\nt\\tr\\rz\"");
    EXPECT_EQ(tokens::string_literal(std::string_view("\0\x1f\x7f", 3)), "\"\\0\\u{1f}\\u{7f}\"");
    EXPECT_EQ(tokens::string_literal("ünï ✓"), "\"ünï ✓\"");
    // Text-direction controls are escaped, their neighbours (U+2029,
    // U+202F, U+2065, U+206A) and a cut-off sequence are not.
    EXPECT_EQ(tokens::string_literal("a\u202ab\u202ec\u2066d\u2069"), "\"a\\u{202a}b\\u{202e}c\\u{2066}d\\u{2069}\"");
    EXPECT_EQ(tokens::string_literal("\u2029\u202f\u2065\u206a"), "\"\u2029\u202f\u2065\u206a\"");
    EXPECT_EQ(tokens::string_literal("x\xe2\x80"), "\"x\xe2\x80\"");
}
