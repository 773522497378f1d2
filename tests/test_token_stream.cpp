/*
 * Builds token streams by pushing identifiers, punctuation, literals and groups, then checks them
 * through cursors, printed text and comparison. Most tests start from one sample stream whose
 * spans are numbered in push order, so a span tells which push a token came from. A group is
 * opened, filled by the pushes that follow, and closed with the handle that opening returned.
 */
#include <gtest/gtest.h>

#include "std_str.hpp"
#include "tokens/token_stream.hpp"

using tokens::Cursor;
using tokens::Delimiter;
using tokens::Spacing;
using tokens::Span;
using tokens::TokenStream;

namespace {

// `pub ( super ) a :: b` with spans 1.. in push order.
TokenStream sample() {
    TokenStream s;
    s.push_ident("pub", Span::from_index(1));
    auto g = s.open_group(Delimiter::Parenthesis, Span::from_index(2));
    s.push_ident("super", Span::from_index(3));
    s.close_group(g);
    s.push_ident("a", Span::from_index(4));
    s.push_punct(':', Spacing::Joint, Span::from_index(5));
    s.push_punct(':', Spacing::Alone, Span::from_index(6));
    s.push_ident("r#b", Span::from_index(7));
    return s;
}

}  // namespace

TEST(TokenStream, BuildsAndWalksTrees) {
    TokenStream s = sample();
    // The six are `pub`, the group, `a`, two colons and `r#b`; `super` counts only inside the
    // group.
    EXPECT_EQ(s.tree_count(), 6u);
    Cursor c = s.cursor();
    ASSERT_TRUE(c.tree().is_ident("pub"));
    c = c.next();
    ASSERT_TRUE(c.tree().is_group(Delimiter::Parenthesis));
    Cursor inner = c.inside();
    EXPECT_EQ(inner.count(), 1u);
    EXPECT_TRUE(inner.tree().is_ident("super"));
    EXPECT_EQ(inner.tree().span(), Span::from_index(3));
    c = c.next();
    EXPECT_TRUE(c.tree().is_ident("a"));
    tokens::TreeRef last;
    // Peeking counts trees from the cursor: `a` is 0, the colons are 1 and 2, `r#b` is 3, so 4
    // runs past the end and returns false.
    ASSERT_TRUE(c.peek(3, last));
    EXPECT_TRUE(last.is_raw());
    EXPECT_EQ(last.text(), "r#b");
    EXPECT_FALSE(c.peek(4, last));
}

TEST(TokenStream, DisplaysTokensWithJointPunctuationGlued) {
    EXPECT_EQ(sample().to_string(), "pub ( super ) a :: r#b");
    TokenStream s;
    s.push_punct('=', Spacing::Joint, {});  // joint before a group: not glued
    auto g = s.open_group(Delimiter::Bracket, {});
    s.close_group(g);
    // An invisible group prints no delimiters, so only its literal shows in the text.
    auto none = s.open_group(Delimiter::None, {});
    s.push_literal("1u8", {});
    s.close_group(none);
    s.push_punct('\'', Spacing::Joint, {});
    s.push_ident("a", {});
    EXPECT_EQ(s.to_string(), "= [ ] 1u8 'a");
}

TEST(TokenStream, AppendCopiesTreesWithSpans) {
    TokenStream src = sample();
    TokenStream out;
    out.push_ident("x", Span::call_site());
    out.append(src.cursor().next());  // from the group on
    EXPECT_EQ(out.to_string(), "x ( super ) a :: r#b");
    Cursor c = out.cursor().next();
    EXPECT_EQ(c.tree().span(), Span::from_index(2));
    EXPECT_EQ(c.inside().tree().text(), "super");

    // Appending a stream to itself copies the original contents once.
    out.append(out.cursor());
    EXPECT_EQ(out.to_string(), "x ( super ) a :: r#b x ( super ) a :: r#b");
}

TEST(TokenStream, LocatedAtKeepsResolutionAndMovesLocation) {
    Span s = Span::call_site().located_at(Span::from_index(9));
    EXPECT_EQ(s.site, 0u);
    EXPECT_EQ(s.loc, 9u);
    EXPECT_FALSE(s == Span::call_site());
}

TEST(TokenStream, SameTokensComparesStructureTextAndSpans) {
    TokenStream a = sample(), b = sample();
    EXPECT_TRUE(a == b);
    // Entry 0 is `pub`, pushed with span 1. Equality includes spans, while passing false to
    // same_tokens leaves them out.
    b.set_span(0, Span::from_index(42));
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(tokens::same_tokens(a.cursor(), b.cursor(), false));
    TokenStream c;
    // A matching first token is not enough: this stream ends where the other goes on.
    c.push_ident("pub", Span::from_index(1));
    EXPECT_FALSE(tokens::same_tokens(a.cursor(), c.cursor(), false));
}

TEST(TokenStream, DeepNestingNeedsNoRecursion) {
    constexpr int depth = 100000;
    TokenStream s;
    std::vector<uint32_t> open;
    for (int i = 0; i < depth; ++i) open.push_back(s.open_group(Delimiter::Parenthesis, {}));
    s.push_ident("x", {});
    // Handles are closed from the back, innermost group first.
    while (!open.empty()) {
        s.close_group(open.back());
        open.pop_back();
    }
    EXPECT_EQ(s.tree_count(), 1u);
    Cursor c = s.cursor();
    for (int i = 0; i < depth; ++i) c = c.inside();
    EXPECT_TRUE(c.tree().is_ident("x"));
    std::string text = testing_support::std_string(s.to_string());
    // Each level adds `( ` and ` )`, four characters, and `x` adds one: depth 1 gives `( x )`, 5
    // characters.
    EXPECT_EQ(text.size(), static_cast<size_t>(depth) * 4 + 1);
    TokenStream copy;
    copy.append(s);
    EXPECT_TRUE(copy == s);
}
