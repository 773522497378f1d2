// The select helper's output enum: the items for each branch count, the mask
// type, what counts as a branch, and the two failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib.hpp"
#include "select/output_enum.hpp"
#include "std_str.hpp"
#include "tokens/wire.hpp"

using tokens::Delimiter;
using tokens::Spacing;
using tokens::Span;
using tokens::TokenStream;
using velkor_macros::select::declare_output_enum;

namespace {

// An input as the adapter would send it, kept alive with its bytes.
struct Input {
    // The wire form of one stream. The input built here and the pointer and length handed to the
    // adapter both come from this buffer, so an `Input` has to outlive whatever reads them.
    base::Vec<uint8_t> bytes;
    // Undoes the framing of `encode_input`: one stream went in, so the one wanted is at index 0.
    // Used as `input_of(s).raw()` inside a call, the temporary `Input` lives until the full
    // expression ends, which covers the whole expansion.
    wire::RawStream raw() const {
        base::Vec<wire::RawStream> streams;
        EXPECT_TRUE(wire::split_input(bytes.data(), bytes.size(), streams));
        return streams[0];
    }
};

Input input_of(const TokenStream& s) { return Input{wire::encode_input({&s})}; }

// A group of `n` identifiers with the given delimiter.
TokenStream group_of(size_t n, Delimiter d = Delimiter::Parenthesis) {
    TokenStream s;
    uint32_t g = s.open_group(d, Span::from_index(1));
    // Spans are numbered 1 for the group and from 2 up for its identifiers, while the expansion is
    // expected to use `call_site()` instead.
    for (size_t i = 0; i < n; ++i) s.push_ident("b", Span::from_index(static_cast<uint32_t>(i + 2)));
    s.close_group(g);
    return s;
}

// Lets an `ExpansionFailure` pass through, so a case that should expand fails its test rather than
// comparing an empty text.
std::string expand(const TokenStream& s) {
    return testing_support::std_string(declare_output_enum(input_of(s).raw()).to_string());
}

// The message of the failure, or "" when it expands.
std::string failure_of(const TokenStream& s) {
    try {
        declare_output_enum(input_of(s).raw());
    } catch (const velkor_macros::select::ExpansionFailure& e) {
        return e.what();
    }
    return "";
}

// Cuts out the word after "Mask = ", which is seven characters long. In `type Mask = u8 ;` the cut
// starts at `u` and stops before the next space, giving "u8". Output with no such marker gives "",
// which matches none of the expected types.
std::string mask_of(const std::string& out) {
    auto at = out.rfind("Mask = ");
    return at == std::string::npos ? "" : out.substr(at + 7, out.find(' ', at + 7) - at - 7);
}

}  // namespace

// With no branches the angle brackets stay, `Disabled` is the only variant and the mask is still
// `u8`.
TEST(OutputEnum, WholeOutputForSmallCounts) {
    EXPECT_EQ(expand(group_of(0)), "pub ( super ) enum Out < > { Disabled , } pub ( super ) type Mask = u8 ;");
    EXPECT_EQ(expand(group_of(1)),
              "pub ( super ) enum Out < _0 > { _0 ( _0 ) , Disabled , } pub ( super ) type Mask = u8 ;");
    EXPECT_EQ(expand(group_of(3)),
              "pub ( super ) enum Out < _0 , _1 , _2 > { _0 ( _0 ) , _1 ( _1 ) , _2 ( _2 ) , Disabled , } "
              "pub ( super ) type Mask = u8 ;");
}

TEST(OutputEnum, MaskIsTheSmallestTypeWithABitPerBranch) {
    // Each pair sits on both sides of a width: 8 branches fill a `u8`, and the ninth needs a
    // `u16`. 64 is the last count that has a mask at all.
    const base::Vec<std::pair<size_t, std::string>> cases = {
        {8, "u8"}, {9, "u16"}, {16, "u16"}, {17, "u32"}, {32, "u32"}, {33, "u64"}, {64, "u64"},
    };
    for (const auto& [n, mask] : cases) EXPECT_EQ(mask_of(expand(group_of(n))), mask) << n;
}

TEST(OutputEnum, VariantsCountUpInDecimal) {
    // Eleven is the smallest count with a two-digit name, since numbering starts at `_0` and ends
    // at `_10`.
    std::string eleven = expand(group_of(11));
    EXPECT_NE(eleven.find("_9 , _10 >"), std::string::npos) << eleven;
    EXPECT_NE(eleven.find("_10 ( _10 ) , Disabled"), std::string::npos) << eleven;
    std::string wide = expand(group_of(64));
    EXPECT_NE(wide.find("< _0 , _1 ,"), std::string::npos);
    EXPECT_NE(wide.find("_62 , _63 >"), std::string::npos);
    // 64 branches end at `_63`; a `_64` would mean the numbering was off by one.
    EXPECT_EQ(wide.find("_64"), std::string::npos);
}

TEST(OutputEnum, EveryTokenAtTheCallSitePunctuationAlone) {
    TokenStream out = declare_output_enum(input_of(group_of(5)).raw());
    for (uint32_t i = 0; i < out.entry_count(); ++i) {
        EXPECT_EQ(out.entry(i).span, Span::call_site()) << i;
        // The flag is compared with a spacing only on punctuation entries; the span check above
        // covers every entry.
        if (out.entry(i).kind == tokens::TreeKind::Punct) {
            EXPECT_EQ(out.entry(i).flag, static_cast<uint8_t>(Spacing::Alone)) << i;
        }
    }
}

TEST(OutputEnum, WhatCountsAsABranch) {
    const std::string three = expand(group_of(3));
    // Any delimiter, the invisible one included.
    for (Delimiter d : {Delimiter::Brace, Delimiter::Bracket, Delimiter::None}) EXPECT_EQ(expand(group_of(3, d)), three);

    // A nested group counts once; kinds do not matter; trees after the
    // first group are never looked at, not even a malformed-looking one.
    TokenStream mixed;
    // The first group holds three direct children: `a`, the bracket group and the literal.
    // Counting the three `x` inside as well would give six.
    uint32_t g = mixed.open_group(Delimiter::Parenthesis, Span::from_index(1));
    mixed.push_ident("a", Span::from_index(2));
    uint32_t inner = mixed.open_group(Delimiter::Bracket, Span::from_index(3));
    for (uint32_t i = 0; i < 3; ++i) mixed.push_ident("x", Span::from_index(4 + i));
    mixed.close_group(inner);
    mixed.push_literal("\"s\"", Span::from_index(7));
    mixed.close_group(g);
    // Nine more identifiers in a second group: adding them to the three would need a `u16` mask,
    // so the comparison below would show it.
    mixed.append(group_of(9));
    mixed.push_ident("tail", Span::from_index(20));
    EXPECT_EQ(expand(mixed), three);

    // Each character of an operator is its own tree: `a :: b` is four.
    TokenStream op;
    g = op.open_group(Delimiter::Parenthesis, Span::from_index(1));
    op.push_ident("a", Span::from_index(2));
    op.push_punct(':', Spacing::Joint, Span::from_index(3));
    op.push_punct(':', Spacing::Alone, Span::from_index(4));
    op.push_ident("b", Span::from_index(5));
    op.close_group(g);
    EXPECT_EQ(expand(op), expand(group_of(4)));

    // 100,000 nested groups inside the first group are one branch.
    TokenStream deep;
    g = deep.open_group(Delimiter::Parenthesis, Span::from_index(1));
    base::Vec<uint32_t> open;
    for (uint32_t i = 0; i < 100'000; ++i) open.push_back(deep.open_group(Delimiter::Bracket, Span::from_index(i + 2)));
    // Closes the innermost group first, by taking the indices from the back in the reverse of the
    // order they were opened.
    for (; !open.empty(); open.pop_back()) deep.close_group(open.back());
    deep.close_group(g);
    EXPECT_EQ(expand(deep), expand(group_of(1)));
}

TEST(OutputEnum, Failures) {
    TokenStream empty;
    EXPECT_EQ(failure_of(empty), "unexpected macro input");
    // The first tree decides, even when a group follows it.
    for (int kind = 0; kind < 3; ++kind) {
        TokenStream s;
        if (kind == 0) s.push_ident("a", Span::from_index(1));
        if (kind == 1) s.push_punct('#', Spacing::Alone, Span::from_index(1));
        if (kind == 2) s.push_literal("1", Span::from_index(1));
        // The added group would expand on its own, so the failure can only come from the tree
        // before it.
        s.append(group_of(2));
        EXPECT_EQ(failure_of(s), "unexpected macro input") << kind;
    }
    // The limit is inclusive: 64 expands, and 65 is the first count refused.
    EXPECT_EQ(failure_of(group_of(64)), "");
    EXPECT_EQ(failure_of(group_of(65)), "up to 64 branches supported");
    EXPECT_EQ(failure_of(group_of(10'000)), "up to 64 branches supported");
}

TEST(OutputEnum, FailureReachesTheAdapterAsItsMessageAlone) {
    Input in = input_of(group_of(65));
    VkExpansion r = velkor_macros_expand(static_cast<uint32_t>(velkor_macros::MacroId::SelectPrivDeclareOutputEnum),
                                         in.bytes.data(), in.bytes.size());
    EXPECT_EQ(r.status, VK_FAILURE);
    // The text is built from pointer and length, and copied before the handle is released below.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data), r.len), "up to 64 branches supported");
    velkor_macros_free(r.handle);

    in = input_of(group_of(2));
    r = velkor_macros_expand(static_cast<uint32_t>(velkor_macros::MacroId::SelectPrivDeclareOutputEnum),
                             in.bytes.data(), in.bytes.size());
    // Stops here on any other status, because the bytes are decoded as tokens only when the result
    // is an output.
    ASSERT_EQ(r.status, VK_OUTPUT);
    TokenStream out;
    ASSERT_TRUE(wire::decode_output(r.data, r.len, out));
    // The adapter's route must give the same text as calling the helper directly.
    EXPECT_EQ(out.to_string(), expand(group_of(2)));
    velkor_macros_free(r.handle);
}
