/*
 * Checks two yes-or-no questions asked of parsed syntax: whether an attribute is the built-in test
 * attribute, and whether a type contains `impl Trait` in a place the search looks into. Small
 * helpers lex and parse one attribute or one type from text, and tables pair each spelling with
 * its answer. Nodes or streams are altered or built by hand for shapes that plain text does not
 * give.
 */
#include <gtest/gtest.h>

#include <string>

#include "entry/entry.hpp"
#include "rust_text.hpp"

using testing_support::rust;

namespace {

// The first attribute of `text`, outer or inner as written.
syntax::Attribute attribute(const std::string& text) {
    auto src = rust(text);
    // `rfind` with position 0 can match only at the very start, so it serves as a prefix test:
    // `#!` selects the inner-attribute parser, anything else the outer one.
    auto attrs = syntax::parse_all(src.stream, [&](syntax::ParseStream& in) {
        return text.rfind("#!", 0) == 0 ? syntax::parse_inner_attributes(in) : syntax::parse_outer_attributes(in);
    });
    // The failure is non-fatal, so the caller carries on with an empty attribute while the test is
    // already marked as failed.
    if (!attrs || attrs.value().empty()) {
        ADD_FAILURE() << "no attribute in " << text;
        return {};
    }
    return attrs.value().front();
}

bool impl_trait_in(const std::string& type_text) {
    auto src = rust(type_text);
    auto ty = syntax::parse_all(src.stream, syntax::parse_type);
    // `false` is also the expected answer for many rows, so without the recorded failure a type
    // that does not parse would pass unnoticed.
    if (!ty) {
        ADD_FAILURE() << type_text << ": " << ty.error().message();
        return false;
    }
    return entry::contains_impl_trait(ty.value());
}

}  // namespace

TEST(IsTestAttribute, RecognisesTheBareAndThePreludeSpellingsOnly) {
    struct Case {
        const char* attr;
        bool is_test;
    };
    // Two shapes match: `test` alone, and four segments from `core` or `std` through `prelude` to
    // `test`, with or without a leading `::`. The third segment varies (`v1`, `rust_2021`). A
    // leading `::` before the bare name, an argument list, a value or a raw spelling rules the
    // attribute out.
    const Case cases[] = {
        {"#[test]", true},
        {"#![test]", true},
        {"#[core::prelude::v1::test]", true},
        {"#[std::prelude::rust_2021::test]", true},
        {"#[::core::prelude::v1::test]", true},
        {"#[::test]", false},
        {"#[test(x)]", false},
        {"#[test = \"x\"]", false},
        {"#[r#test]", false},
        {"#[Test]", false},
        {"#[core::prelude::test]", false},
        {"#[std::prelude::v1::bench]", false},
        {"#[alloc::prelude::v1::test]", false},
        {"#[velkor::test]", false},
        {"#[core::prelude::v1::test::x]", false},
    };
    for (const Case& c : cases) EXPECT_EQ(entry::is_test_attribute(attribute(c.attr)), c.is_test) << c.attr;
}

TEST(IsTestAttribute, ASegmentWithGenericArgumentsNeverMatches) {
    // Attribute paths rarely carry arguments, so the node is altered by hand.
    for (size_t seg : {0, 2, 3}) {
        // Parsed afresh each round, so exactly one segment carries arguments. Index 2 is `v1`, the
        // segment whose name may vary but which still may not take arguments.
        syntax::Attribute attr = attribute("#[core::prelude::v1::test]");
        attr.meta.path.segments[seg].args_kind = syntax::PathArgsKind::AngleBracketed;
        attr.meta.path.segments[seg].angle.emplace_back();
        EXPECT_FALSE(entry::is_test_attribute(attr)) << seg;
    }
    syntax::Attribute bare = attribute("#[test]");
    bare.meta.path.segments[0].args_kind = syntax::PathArgsKind::AngleBracketed;
    bare.meta.path.segments[0].angle.emplace_back();
    EXPECT_FALSE(entry::is_test_attribute(bare));
}

TEST(ContainsImplTrait, FollowsTheKindsItLooksThrough) {
    struct Case {
        const char* type;
        bool contains;
    };
    // The search enters tuples, references, slices, arrays, pointers, parentheses and the
    // arguments of a path's last segment, including `Item = ..` bindings and `Fn(..) -> ..`. It
    // stops at `fn` pointers, `dyn` types, macros, the `<T as Tr>` part and earlier path segments,
    // so `Box<impl Trait>` counts but `a::B<impl Trait>::C` does not.
    const Case cases[] = {
        {"impl Trait", true},
        {"Box<impl Trait>", true},
        {"Result<(), impl Error>", true},
        {"((), impl Trait)", true},
        {"(u8, (u8, impl Trait))", true},
        {"&'static impl Trait", true},
        {"&mut [impl Trait]", true},
        {"[impl Trait; 3]", true},
        {"*const impl Trait", true},
        {"(impl Trait)", true},
        {"Foo<Item = impl Trait>", true},
        {"FnOnce() -> impl Trait", true},
        {"Fn(impl Trait)", true},
        {"Fn(u8) -> Box<impl Trait>", true},
        {"fn() -> impl Trait", false},
        {"Pin<Box<dyn Future<Output = impl Trait>>>", false},
        {"a::B<impl Trait>::C", false},
        {"<impl Trait as Tr>::X", false},
        {"Foo<'a, 3, N = 1>", false},
        {"Foo<T: Bound>", false},
        {"()", false},
        {"!", false},
        {"_", false},
        {"u8", false},
        {"Vec<u8>", false},
        {"m!(impl Trait)", false},
    };
    for (const Case& c : cases) EXPECT_EQ(impl_trait_in(c.type), c.contains) << c.type;
}

TEST(ContainsImplTrait, LooksThroughAMacroSubstitutedType) {
    // `-> $t` with `$t:ty` = `Box<impl Trait>` arrives in an invisible group.
    auto inner = rust("Box<impl Trait>");
    tokens::TokenStream stream;
    // A group with delimiter `None` has no spelling in source text, so the stream is assembled by
    // hand.
    uint32_t g = stream.open_group(tokens::Delimiter::None, tokens::Span::call_site());
    stream.append(inner.stream);
    stream.close_group(g);
    auto ty = syntax::parse_all(stream, syntax::parse_type);
    ASSERT_TRUE(ty) << ty.error().message();
    EXPECT_TRUE(entry::contains_impl_trait(ty.value()));
}
