// SyntaxError rendering: the compile_error! invocation, its spans and the
// escaping of its message; and the two fixed errors of main_fail/test_fail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib.hpp"
#include "std_str.hpp"
#include "syntax/parse.hpp"

using syntax::SyntaxError;
using tokens::Delimiter;
using tokens::Spacing;
using tokens::Span;
using tokens::TokenStream;
using tokens::TreeKind;

namespace {

// Every entry's span, in buffer order.
std::vector<Span> spans_of(const TokenStream& s) {
    // The buffer is flat: a group is one entry followed directly by its contents, with no entry
    // for the closing delimiter. Walking the indexes therefore reaches the message inside the
    // braces too.
    std::vector<Span> out;
    for (uint32_t i = 0; i < s.entry_count(); ++i) out.push_back(s.entry(i).span);
    return out;
}

// The literal's text in a rendered error.
std::string literal_of(const TokenStream& s) {
    // Stops at the first literal, which is enough because a rendered error holds one. An empty
    // message still yields its two quotes, so "" means that no literal was found.
    for (uint32_t i = 0; i < s.entry_count(); ++i)
        if (s.entry(i).kind == TreeKind::Literal) return testing_support::std_string(s.text_of(s.entry(i)));
    return "";
}

}  // namespace

TEST(SyntaxErrorRendering, PathAndBangAtStartBracesAndStringAtEnd) {
    // The two ends differ, so an entry given the wrong one fails the comparison below.
    const Span start = Span::from_index(3), end = Span::from_index(8);
    TokenStream out = SyntaxError("bad", start, end).to_compile_error();
    EXPECT_EQ(out.to_string(), ":: core :: compile_error ! { \"bad\" }");
    // `::` is a joint `:` and an alone one, twice.
    ASSERT_EQ(out.entry_count(), 9u);
    // What `flag` holds depends on the entry's kind: the spacing for a punct, as here, and the
    // delimiter for a group, as in entry 7.
    EXPECT_EQ(out.entry(0).flag, static_cast<uint8_t>(Spacing::Joint));
    EXPECT_EQ(out.entry(1).flag, static_cast<uint8_t>(Spacing::Alone));
    EXPECT_EQ(out.entry(7).kind, TreeKind::Group);
    EXPECT_EQ(out.entry(7).flag, static_cast<uint8_t>(Delimiter::Brace));
    // Entries 0 to 6 are four `:`, `core`, `compile_error` and `!`; the group and the literal
    // inside it take the end span.
    std::vector<Span> expected(7, start);
    expected.push_back(end);
    expected.push_back(end);
    EXPECT_EQ(spans_of(out), expected);

    // Made from one span, that span is both ends; appending keeps what was there.
    TokenStream appended;
    appended.push_ident("item", Span::from_index(1));
    SyntaxError("one", Span::from_index(5)).to_compile_error(appended);
    EXPECT_EQ(appended.to_string(), "item :: core :: compile_error ! { \"one\" }");
    std::vector<Span> appended_spans(1, Span::from_index(1));
    appended_spans.insert(appended_spans.end(), 9, Span::from_index(5));
    EXPECT_EQ(spans_of(appended), appended_spans);
}

TEST(SyntaxErrorRendering, MessageIsEscapedAsARustStringLiteral) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "\"plain\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"two\nlines\tand\rreturn", "\"two\\nlines\\tand\\rreturn\""},
        {std::string("nul\0!", 5), "\"nul\\0!\""},
        {"bell\x07 del\x7f", "\"bell\\u{07} del\\u{7f}\""},
        {"non-ASCII é ✓ stays", "\"non-ASCII é ✓ stays\""},
        {"", "\"\""},
    };
    for (const auto& [message, literal] : cases)
        EXPECT_EQ(literal_of(SyntaxError(base::String(message), Span::call_site()).to_compile_error()), literal)
            << message;
}

TEST(FailingAttributes, OnlyTheirErrorAtTheCallSite) {
    const std::vector<std::pair<TokenStream, std::string>> cases = {
        {velkor_macros::main_fail(), "The #[velkor::main] macro requires rt or rt-multi-thread."},
        {velkor_macros::test_fail(), "The #[velkor::test] macro requires rt or rt-multi-thread."},
    };
    for (const auto& [out, message] : cases) {
        // Neither message holds a character that needs escaping, so quoting it as it stands gives
        // the literal.
        EXPECT_EQ(out.to_string(), ":: core :: compile_error ! { \"" + message + "\" }");
        EXPECT_EQ(spans_of(out), std::vector<Span>(9, Span::call_site()));
    }
}
