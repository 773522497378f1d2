// The wire between the Rust adapter and the core: input decoding with the
// adapter's span numbering, output records, malformed buffers, deep nesting,
// and the C entry point's outcomes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib.hpp"
#include "std_str.hpp"
#include "tokens/token_stream.hpp"
#include "tokens/wire.hpp"

using tokens::Delimiter;
using tokens::Spacing;
using tokens::Span;
using tokens::TokenStream;

namespace {

// Builds a stream giving each token the next span index, in pre-order: the
// numbering the adapter uses for its input.
struct Numbered {
    TokenStream s;
    uint32_t next;
    explicit Numbered(uint32_t first = 1) : next(first) {}
    Span span() { return Span::from_index(next++); }
    Numbered& ident(const char* t) { return s.push_ident(t, span()), *this; }
    Numbered& lit(const char* t) { return s.push_literal(t, span()), *this; }
    Numbered& punct(char c, Spacing sp = Spacing::Alone) { return s.push_punct(c, sp, span()), *this; }
    template <class F>
    Numbered& group(Delimiter d, F body) {
        uint32_t h = s.open_group(d, span());
        body(*this);
        s.close_group(h);
        return *this;
    }
};

// One of every kind: raw and plain identifiers, a lifetime, joint and alone
// punctuation, literals whose text must survive byte for byte, every
// delimiter including the invisible one, and an empty group.
TokenStream every_kind(uint32_t first = 1) {
    Numbered n(first);
    n.ident("r#match").ident("fn").punct('\'', Spacing::Joint).ident("a");
    n.punct(':', Spacing::Joint).punct(':').punct('-', Spacing::Joint).punct('>');
    n.lit("\"tab\\t\"").lit("b'x'").lit("1_000u64").lit("0x1Fi8").lit("2.5e-3f32").lit("r#\"raw\"#").lit("'\\u{e9}'");
    n.lit("c\"c\"").lit("\"é\"");
    n.group(Delimiter::Parenthesis, [](Numbered& n) {
        n.group(Delimiter::Bracket, [](Numbered& n) { n.group(Delimiter::Brace, [](Numbered&) {}); });
    });
    n.group(Delimiter::None, [](Numbered& n) { n.ident("x").punct('+').lit("1"); });
    n.punct('#').punct(';');
    return std::move(n.s);
}

// 100,000 nested groups alternating the delimiters, `x` at the bottom.
TokenStream deep(uint32_t depth) {
    TokenStream s;
    base::Vec<uint32_t> open;
    for (uint32_t i = 0; i < depth; ++i)
        open.push_back(s.open_group(static_cast<Delimiter>(i % 4), Span::from_index(i + 1)));
    s.push_ident("x", Span::from_index(depth + 1));
    while (!open.empty()) {
        s.close_group(open.back());
        open.pop_back();
    }
    return s;
}

base::Vec<wire::RawStream> split(const base::Vec<uint8_t>& buf) {
    base::Vec<wire::RawStream> streams;
    EXPECT_TRUE(wire::split_input(buf.data(), buf.size(), streams));
    return streams;
}

TokenStream decoded(wire::RawStream raw) {
    TokenStream out;
    EXPECT_TRUE(wire::decode(raw, out));
    return out;
}

}  // namespace

TEST(WireInput, DecodesEveryKindWithPreOrderSpans) {
    TokenStream s = every_kind();
    auto buf = wire::encode_input({&s});
    auto streams = split(buf);
    ASSERT_EQ(streams.size(), 1u);
    TokenStream back = decoded(streams[0]);
    EXPECT_TRUE(tokens::same_tokens(back.cursor(), s.cursor())) << back.to_string();
    EXPECT_EQ(back.to_string(), s.to_string());
}

TEST(WireInput, AttributeStreamsContinueTheNumbering) {
    TokenStream args = every_kind(1);
    TokenStream item = every_kind(static_cast<uint32_t>(args.entry_count()) + 1);
    auto buf = wire::encode_input({&args, &item});
    auto streams = split(buf);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[1].first_span, args.entry_count() + 1);
    EXPECT_TRUE(tokens::same_tokens(decoded(streams[0]).cursor(), args.cursor()));
    EXPECT_TRUE(tokens::same_tokens(decoded(streams[1]).cursor(), item.cursor()));

    // An empty argument list is a stream of its own, holding nothing.
    TokenStream none;
    auto streams2 = split(wire::encode_input({&none, &args}));
    ASSERT_EQ(streams2.size(), 2u);
    EXPECT_TRUE(decoded(streams2[0]).empty());
    EXPECT_EQ(streams2[1].first_span, 1u);
}

TEST(WireInput, RawTreesWalkTopLevelAndNumberInnerStreams) {
    Numbered n;
    n.ident("a").group(Delimiter::Bracket, [](Numbered& n) { n.ident("b").group(Delimiter::None, [](Numbered& n) {
        n.ident("c");
    }); }).lit("1").punct(',');
    auto buf = wire::encode_input({&n.s});
    wire::RawTrees trees(split(buf)[0]);
    wire::RawTree t;
    ASSERT_TRUE(trees.next(t));
    EXPECT_EQ(t.kind, tokens::TreeKind::Ident);
    ASSERT_TRUE(trees.next(t));
    ASSERT_EQ(t.kind, tokens::TreeKind::Group);
    // The group's contents start at span 3 (a = 1, the group = 2).
    EXPECT_EQ(t.inner.first_span, 3u);
    EXPECT_EQ(wire::RawTrees(t.inner).count(), 2u);
    TokenStream inner = decoded(t.inner);
    EXPECT_EQ(inner.to_string(), "b c");
    EXPECT_EQ(inner.entry(2).span, Span::from_index(5));
    EXPECT_EQ(trees.count(), 2u);  // the literal and the comma
    EXPECT_FALSE(trees.malformed());
}

TEST(WireOutput, KeepsSpansIncludingRelocatedOnes) {
    TokenStream s = every_kind();
    // Mix call-site, plain and relocated spans.
    s.set_span(0, Span::call_site());
    s.set_span(1, Span::call_site().located_at(Span::from_index(7)));
    s.set_span(3, Span::from_index(9).located_at(Span::from_index(2)));
    auto buf = wire::encode_output(s);
    TokenStream back;
    ASSERT_TRUE(wire::decode_output(buf.data(), buf.size(), back));
    EXPECT_TRUE(tokens::same_tokens(back.cursor(), s.cursor()));
    EXPECT_EQ(back.entry(1).span.site, 0u);
    EXPECT_EQ(back.entry(1).span.loc, 7u);
}

namespace {

// The input indices of the Reuse records in output records, in order.
base::Vec<uint32_t> reused(const base::Vec<uint8_t>& out) {
    base::Vec<uint32_t> found;
    auto u32 = [&](size_t at) {
        return uint32_t(out[at]) | uint32_t(out[at + 1]) << 8 | uint32_t(out[at + 2]) << 16 | uint32_t(out[at + 3]) << 24;
    };
    for (size_t i = 0; i < out.size();) {
        switch (static_cast<wire::Tag>(out[i])) {
            case wire::Tag::Reuse: found.push_back(u32(i + 1)), i += 5; break;
            case wire::Tag::GroupClose: i += 1; break;
            case wire::Tag::GroupOpen:
            case wire::Tag::PunctAlone:
            case wire::Tag::PunctJoint: i += 10; break;
            case wire::Tag::Ident:
            case wire::Tag::Literal: i += 13 + u32(i + 9); break;
            case wire::Tag::Opaque: ADD_FAILURE() << "an Opaque record in output"; return found;
        }
    }
    return found;
}

}  // namespace

TEST(WireOutput, TreesIdenticalToInputTreesGoBackAsReuseRecords) {
    TokenStream in = every_kind();
    wire::InputTrees inputs;
    inputs.add(in, 1);

    // Unchanged, every top-level tree is one record, a group with all it holds.
    auto whole = wire::encode_output(in, inputs);
    EXPECT_EQ(reused(whole).size(), in.tree_count());
    TokenStream back;
    ASSERT_TRUE(wire::decode_output(whole.data(), whole.size(), back, inputs));
    EXPECT_TRUE(tokens::same_tokens(back.cursor(), in.cursor()));
    EXPECT_FALSE(wire::decode_output(whole.data(), whole.size(), back)) << "a Reuse record needs the inputs";

    // Rebuilt by hand: a tree counts as identical by its tokens and spans,
    // however it was made. Changing one token inside `( [ { } ] )` leaves
    // only the brace group reusable; a different text, spacing or a
    // relocated span at an input's index is new.
    uint32_t paren = 0;
    for (tokens::Cursor c = in.cursor(); !c.eof(); c = c.next())
        if (c.tree().is_group(Delimiter::Parenthesis)) paren = c.pos();
    TokenStream out;
    out.push_ident("fn", Span::from_index(2));                             // identical to input 2
    out.push_ident("gn", Span::from_index(2));                             // other text
    out.push_punct(':', Spacing::Alone, Span::from_index(5));              // input 5 is joint
    out.push_ident("fn", Span::call_site().located_at(Span::from_index(2)));
    uint32_t p = out.open_group(Delimiter::Parenthesis, Span::from_index(paren + 1));
    uint32_t b = out.open_group(Delimiter::Bracket, Span::from_index(paren + 2));
    out.push_tree(tokens::TreeRef(&in, paren + 2));  // the brace group
    out.push_ident("new", Span::from_index(paren + 3));
    out.close_group(b);
    out.close_group(p);
    auto rebuilt = wire::encode_output(out, inputs);
    EXPECT_EQ(reused(rebuilt), (base::Vec<uint32_t>{2, paren + 3}));
    ASSERT_TRUE(wire::decode_output(rebuilt.data(), rebuilt.size(), back, inputs));
    EXPECT_TRUE(tokens::same_tokens(back.cursor(), out.cursor()));
}

TEST(WireDepth, HundredThousandLevelsBothWays) {
    TokenStream s = deep(100'000);
    auto in = wire::encode_input({&s});
    auto streams = split(in);
    EXPECT_TRUE(tokens::same_tokens(decoded(streams[0]).cursor(), s.cursor()));
    EXPECT_EQ(wire::RawTrees(streams[0]).count(), 1u);

    auto out = wire::encode_output(s);
    TokenStream back;
    ASSERT_TRUE(wire::decode_output(out.data(), out.size(), back));
    EXPECT_TRUE(tokens::same_tokens(back.cursor(), s.cursor()));
}

TEST(WireMalformed, EveryTruncationIsRefusedWithoutReadingPastTheEnd) {
    TokenStream s = every_kind();
    auto full = wire::encode_input({&s});
    for (size_t len = 0; len < full.size(); ++len) {
        // A copy of exactly `len` bytes, so the sanitizers see any overread.
        base::Vec<uint8_t> cut;
        cut.append(full.begin(), full.begin() + len);
        base::Vec<wire::RawStream> streams;
        EXPECT_FALSE(wire::split_input(cut.data(), cut.size(), streams)) << len;
    }
    // Inside one group, so that no proper prefix of the records is balanced.
    TokenStream wrapped;
    uint32_t g = wrapped.open_group(Delimiter::Brace, Span::from_index(1));
    wrapped.append(s);
    wrapped.close_group(g);
    auto out = wire::encode_output(wrapped);
    for (size_t len = 1; len < out.size(); ++len) {
        base::Vec<uint8_t> cut;
        cut.append(out.begin(), out.begin() + len);
        TokenStream back;
        EXPECT_FALSE(wire::decode_output(cut.data(), cut.size(), back)) << len;
    }
}

TEST(WireMalformed, BadRecordsAreRefused) {
    using V = base::Vec<uint8_t>;
    const base::Vec<std::pair<const char*, V>> cases = {
        {"unknown tag", {9}},
        {"bad delimiter", {0, 4, 1}},
        {"close without open", {1}},
        {"open without close", {0, 0}},
        {"empty identifier", {2, 0, 0, 0, 0}},
        {"identifier longer than the buffer", {2, 5, 0, 0, 0, 'a'}},
        {"letter as punct", {3, 'a'}},
        {"NUL as punct", {4, 0}},
    };
    for (const auto& [what, records] : cases) {
        TokenStream out;
        EXPECT_FALSE(wire::decode(wire::RawStream{records.data(), records.size(), 1}, out)) << what;
        wire::RawTrees trees(wire::RawStream{records.data(), records.size(), 1});
        trees.count();
        EXPECT_TRUE(trees.malformed()) << what;
    }
    // A stream that claims more bytes than the buffer holds.
    V header = {1, 0, 0, 0, 1, 0, 0, 0, 200, 0, 0, 0, 3, ','};
    base::Vec<wire::RawStream> streams;
    EXPECT_FALSE(wire::split_input(header.data(), header.size(), streams));
}

// ---- the C entry point

namespace {

struct Called {
    uint32_t status;
    std::string message;
    TokenStream output;
};

Called call(velkor_macros::MacroId id, const base::Vec<uint8_t>& input) {
    VkExpansion r = velkor_macros_expand(static_cast<uint32_t>(id), input.data(), input.size());
    Called c{r.status, {}, {}};
    if (r.status == VK_FAILURE) c.message.assign(reinterpret_cast<const char*>(r.data), r.len);
    if (r.status == VK_OUTPUT) {
        base::Vec<wire::RawStream> raw;
        EXPECT_TRUE(wire::split_input(input.data(), input.size(), raw));
        base::Vec<TokenStream> streams(raw.size());
        wire::InputTrees inputs;
        for (size_t i = 0; i < raw.size(); ++i) {
            EXPECT_TRUE(wire::decode(raw[i], streams[i]));
            inputs.add(streams[i], raw[i].first_span);
        }
        EXPECT_TRUE(wire::decode_output(r.data, r.len, c.output, inputs));
    }
    velkor_macros_free(r.handle);
    return c;
}

}  // namespace

TEST(EntryPoint, OutputFailureAndRefusedCalls) {
    TokenStream args, item = every_kind();
    Called ok = call(velkor_macros::MacroId::MainFail, wire::encode_input({&args, &item}));
    ASSERT_EQ(ok.status, VK_OUTPUT);
    EXPECT_EQ(ok.output.to_string(), ":: core :: compile_error ! { \"The #[velkor::main] macro requires rt or rt-multi-thread.\" }");

    // A failure of the expansion comes back as its message, never as a C++
    // exception crossing into the compiler.
    TokenStream ident;
    ident.push_ident("x", Span::from_index(1));
    Called failed = call(velkor_macros::MacroId::SelectPrivDeclareOutputEnum, wire::encode_input({&ident}));
    EXPECT_EQ(failed.status, VK_FAILURE);
    EXPECT_EQ(failed.message, "unexpected macro input");

    const base::Vec<uint8_t> garbage = {7, 7, 7};
    Called bad = call(velkor_macros::MacroId::SelectPrivDeclareOutputEnum, garbage);
    EXPECT_EQ(bad.status, VK_FAILURE);
    EXPECT_EQ(bad.message, "velkor-macros: malformed token buffer");

    Called missing = call(velkor_macros::MacroId::SelectPrivDeclareOutputEnum, wire::encode_input({}));
    EXPECT_EQ(missing.status, VK_FAILURE);
    Called unknown = call(static_cast<velkor_macros::MacroId>(99), wire::encode_input({&ident}));
    EXPECT_EQ(unknown.status, VK_FAILURE);
    EXPECT_EQ(unknown.message, "velkor-macros: no macro with id 99");
}

TEST(EntryPoint, OpaqueGroupsGoBackWholeOrTheCoreAsksForEverything) {
    // `async fn f() -> R { g(..); }` with the body's `(..)` sent without its
    // contents, as the adapter sends it: it comes back as the compiler's own.
    auto item_with = [](bool opaque_return) {
        Numbered n(1);
        n.ident("async").ident("fn").ident("f").group(Delimiter::Parenthesis, [](Numbered&) {});
        n.punct('-', Spacing::Joint).punct('>');
        if (opaque_return) n.s.push_opaque_group(Delimiter::Parenthesis, n.span());
        else n.ident("R");
        n.group(Delimiter::Brace, [](Numbered& b) {
            b.ident("g");
            b.s.push_opaque_group(Delimiter::Parenthesis, b.span());
            b.punct(';');
        });
        return n.s;
    };
    TokenStream args, item = item_with(false);
    auto input = wire::encode_input({&args, &item});
    VkExpansion r = velkor_macros_expand(static_cast<uint32_t>(velkor_macros::MacroId::Main), input.data(), input.size());
    ASSERT_EQ(r.status, VK_OUTPUT);
    base::Vec<uint8_t> out;
    out.append(r.data, r.data + r.len);
    velkor_macros_free(r.handle);
    // Input trees 8 and 10: the body, and the group in it.
    ASSERT_TRUE(tokens::is_opaque(item.entry(9)));
    bool reused_whole = false;
    for (uint32_t k : reused(out)) reused_whole |= k == 8 || k == 10;
    EXPECT_TRUE(reused_whole);

    // A type must be read: the core asks for the whole input instead.
    item = item_with(true);
    input = wire::encode_input({&args, &item});
    r = velkor_macros_expand(static_cast<uint32_t>(velkor_macros::MacroId::Main), input.data(), input.size());
    EXPECT_EQ(r.status, VK_RETRY);
    velkor_macros_free(r.handle);

    // Output never holds one.
    const base::Vec<uint8_t> opaque_output = {7, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    TokenStream back;
    EXPECT_FALSE(wire::decode_output(opaque_output.data(), opaque_output.size(), back));
}
