// Fragments that a declarative macro forwards (`$p:path`, `$l:lifetime`,
// `$x:literal`, `$t:ty`, `$m:meta`, `$b:block`) arrive in invisible groups,
// written `$[...]` here: every place of the grammar where such a fragment may
// stand reads through them, prints them back where they were, and counts
// them against the nesting limit.
#include <gtest/gtest.h>

#include <string>

#include "describe_syntax.hpp"
#include "invisible_groups.hpp"
#include "syntax/ast.hpp"

namespace {

using namespace syntax;
using testing_support::describe;
using testing_support::with_invisible_groups;
using tokens::same_tokens;

enum class Parser { Type, Signature, Generics, Meta, Attributes, Pattern };

// Parses all of `input` with `parser` and prints the node back; the error
// message when the parse fails.
struct Outcome {
    bool ok = false;
    std::string error;
    std::string structure;  // types: describe(); patterns and metas: the kind
    TokenStream printed;
};

Outcome run(Parser parser, const TokenStream& input) {
    Outcome o;
    auto finish = [&](auto&& result, auto&& print) {
        if (!result) {
            o.error = testing_support::std_string(result.error().message());
            return;
        }
        o.ok = true;
        print(result.value());
    };
    switch (parser) {
        case Parser::Type:
            finish(parse_all(input, parse_type), [&](const Type& t) {
                o.structure = describe(t);
                t.to_tokens(o.printed);
            });
            break;
        case Parser::Signature:
            finish(parse_all(input, parse_signature), [&](const Signature& s) { s.to_tokens(o.printed); });
            break;
        case Parser::Generics:
            finish(parse_all(input, parse_generics), [&](const Generics& g) { g.to_tokens(o.printed); });
            break;
        case Parser::Meta:
            finish(parse_all(input, parse_meta), [&](const Meta& m) {
                const char* kinds[] = {"Path", "List", "NameValue"};
                o.structure = kinds[static_cast<int>(m.kind)];
                m.to_tokens(o.printed);
            });
            break;
        case Parser::Attributes:
            finish(parse_all(input, parse_outer_attributes), [&](const base::Vec<Attribute>& attrs) {
                for (const Attribute& a : attrs) a.to_tokens(o.printed);
            });
            break;
        case Parser::Pattern:
            finish(parse_all(input, parse_pat_single), [&](const Pat& p) {
                o.structure = p.kind == PatKind::TupleStruct ? "TupleStruct"
                              : p.kind == PatKind::Struct    ? "Struct"
                                                             : "other";
                p.to_tokens(o.printed);
            });
            break;
    }
    return o;
}

struct Case {
    Parser parser;
    const char* text;
    const char* structure;  // "" when not checked
};

TEST(SyntaxFragments, ReadThroughAndPrintedBackWhereTheyWere) {
    const Case cases[] = {
        // Path fragments in bounds, types and trait objects.
        {Parser::Type, "Box<dyn $[std::error::Error]>", "Box<Dyn{std::error::Error}>"},
        {Parser::Type, "dyn $[Tr] + Send", "Dyn{Tr+Send}"},
        {Parser::Type, "impl $[a::Tr<u8>]", "Impl{a::Tr<u8>}"},
        {Parser::Type, "impl ?$[Sized]", "Impl{Sized}"},
        {Parser::Type, "$[$[a::B]]", "a::B"},
        // Lifetime fragments.
        {Parser::Type, "&$['a] str", "Ref(str)"},
        {Parser::Type, "&$[$['a]] mut u8", "Ref(u8)"},
        {Parser::Type, "Box<dyn Tr + $['a]>", "Box<Dyn{Tr+'}>"},
        {Parser::Type, "Ref<$['a], u8>", "Ref<',u8>"},
        // A type fragment is the type it holds.
        {Parser::Type, "$[!]", "Never"},
        {Parser::Type, "Vec<$[impl Tr]>", "Vec<Impl{Tr}>"},
        {Parser::Type, "$[dyn A + B]", "Dyn{A+B}"},
        // Signatures: bounds, lifetimes, ABIs, where clauses.
        {Parser::Signature, "fn f<T: $[Tr]>(a: impl $[Tr], b: &$['a] u8) -> &$['a] u8 where T: $[Tr], $['a]: $['a]",
         ""},
        {Parser::Signature, "async extern $[\"C\"] fn f(g: extern $[$[\"C\"]] fn())", ""},
        {Parser::Signature, "fn f(x: $[u8]) -> $[Vec<u8>] where $[u8]: Copy", ""},
        {Parser::Generics, "<$['a], 'b: $['a], T: $['a] + $[Tr] = $[u8], const N: $[usize]>", ""},
        // Meta items: a whole meta, or its path.
        {Parser::Meta, "$[flavor = \"current_thread\"]", "NameValue"},
        {Parser::Meta, "$[$[flavor = \"current_thread\"]]", "NameValue"},
        {Parser::Meta, "$[flavor] = \"current_thread\"", "NameValue"},
        {Parser::Meta, "$[a::b](x)", "List"},
        {Parser::Meta, "name = $[\"x\"]", "NameValue"},
        {Parser::Attributes, "#[$[doc = \"x\"]] #[$[a::b]] #[$[cfg](x)]", ""},
        // Patterns: a path fragment in front of fields.
        {Parser::Pattern, "$[E::B](mut x)", "TupleStruct"},
        {Parser::Pattern, "$[$[E::C]] { f: mut x, .. }", "Struct"},
        {Parser::Pattern, "$[<T as Tr>::C](x)", "TupleStruct"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TokenStream input = with_invisible_groups(c.text);
        Outcome o = run(c.parser, input);
        ASSERT_TRUE(o.ok) << o.error;
        if (*c.structure) {
            EXPECT_EQ(o.structure, c.structure);
        }
        EXPECT_TRUE(same_tokens(o.printed.cursor(), input.cursor())) << o.printed.to_string();
    }
}

TEST(SyntaxFragments, ContentsThatAreNotTheThingExpectedAreRefused) {
    const struct {
        Parser parser;
        const char* text;
        const char* message;
    } cases[] = {
        {Parser::Type, "dyn $[Tr x]", "unexpected token"},
        {Parser::Type, "$[u8] u8", "unexpected token"},
        {Parser::Type, "$[]", "unexpected end of input, expected type"},
        {Parser::Signature, "extern $[\"C\" x] fn f()", "expected `fn`"},
        {Parser::Meta, "$[a = 1 b]", "unexpected token"},
        {Parser::Meta, "$[]", "unexpected end of input, expected identifier"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Outcome o = run(c.parser, with_invisible_groups(c.text));
        ASSERT_FALSE(o.ok);
        EXPECT_EQ(o.error, c.message);
    }
}

TEST(SyntaxFragments, DeepNestingEndsInTheOrdinaryError) {
    const size_t depth = 100000;
    auto nested = [&](const char* before, const char* inside, const char* after) {
        std::string text = before;
        for (size_t i = 0; i < depth; ++i) text += "$[";
        text += inside;
        for (size_t i = 0; i < depth; ++i) text += "]";
        return text + after;
    };
    const struct {
        Parser parser;
        std::string text;
        const char* message;
    } cases[] = {
        {Parser::Type, nested("", "u8", ""), "nesting too deep"},
        {Parser::Type, nested("dyn ", "Tr", " + Send"), "nesting too deep"},
        {Parser::Type, nested("&", "'a", " u8"), "nesting too deep"},
        {Parser::Meta, nested("", "a = 1", ""), "nesting too deep"},
        {Parser::Meta, nested("", "a", " = 1"), "nesting too deep"},
        {Parser::Pattern, nested("", "E::B", "(x)"), "nesting too deep"},
        {Parser::Pattern, nested("", "x", ""), "nesting too deep"},
        // Where only lookahead enters the groups (a name after `extern`),
        // past the limit they hold no name and the grammar goes on without.
        {Parser::Signature, nested("extern ", "\"C\"", " fn f()"), "expected `fn`"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 12));
        Outcome o = run(c.parser, with_invisible_groups(c.text));
        ASSERT_FALSE(o.ok);
        EXPECT_EQ(o.error, c.message);
    }
}

}  // namespace
