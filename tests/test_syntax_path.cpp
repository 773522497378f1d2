// Paths in their three styles, generic arguments, qualified paths, the
// single-identifier query, printing with input spans, and real crates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "describe_syntax.hpp"
#include "real_rust.hpp"
#include "rust_text.hpp"
#include "syntax/ast.hpp"

namespace {

using namespace syntax;
using testing_support::describe;
using testing_support::describe_path;
using testing_support::rust;
using tokens::same_tokens;

// Path has its own to_tokens, which writes from the segments and arguments. That makes the
// comparison with the input a test of the structure and not of stored tokens.
TokenStream printed(const Path& path) {
    TokenStream out;
    path.to_tokens(out);
    return out;
}

// One refused text. The message must match in full. The place is line and column counted from one,
// as in `1:3` for the `b` of `a b`, or `call_site` where the input ran out and there is no token
// to point at.
struct Refused {
    const char* text;
    const char* message;
    const char* at;  // where the error starts
};

// Each text, parsed whole with `parse`, fails with its message at its place.
template <class Parse>
void expect_refused(Parse parse, std::initializer_list<Refused> cases) {
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.text);
        // src has to stay alive until the place is checked, because it is what turns the span of
        // the error back into a line and column.
        auto src = rust(c.text);
        auto result = parse_all(src.stream, parse);
        // A text that parses after all ends the helper here, as there is no error to look at, and
        // the remaining rows are skipped.
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message(), c.message);
        EXPECT_EQ(src.start(result.error().start()), c.at);
    }
}

// The text of a path and the short form that describe_path should give for it.
struct PathCase {
    const char* text;
    const char* structure;
};

// Paths print from their structure: each token with its span and spacing
// (`::<` has a joint second colon, `>>` two puncts, the first joint).
TEST(SyntaxPath, TypeStylePathsParseAndPrintAsWritten) {
    // The short form leaves things out: `Vec::<u8>` and `Vec<u8>` look alike, a trailing comma
    // vanishes, a lifetime is just `'` and a constant is `const`. It shows how the path was split
    // up, and the token comparison in the loop covers what it hides.
    const PathCase cases[] = {
        {"a", "a"},
        {"::a::b", "::a::b"},
        {"Vec::<u8>", "Vec<u8>"},
        {"Vec<u8>::new", "Vec<u8>::new"},
        {"a::b<'a, T>::c<U>", "a::b<',T>::c<U>"},
        {"HashMap<K, Vec<Vec<V>>>", "HashMap<K,Vec<Vec<V>>>"},
        {"Self::Item", "Self::Item"},
        {"super::super::X", "super::super::X"},
        {"crate::X", "crate::X"},
        {"self::r#fn::r#type", "self::r#fn::r#type"},
        {"Fn(u8, &str) -> Vec<u8>", "Fn(u8,Ref(str))->Vec<u8>"},
        {"Fn::() -> ()", "Fn()->Tuple()"},
        {"FnMut(&mut dyn A,)", "FnMut(Ref(Dyn{A}))"},
        {"Tr<Item = u8, N = 3, T: Clone + 'a, 'a, { 1 }, -2, Gat<'a> = &'a u8>",
         "Tr<Item=u8,N=const,T:,',const,const,Gat=Ref(u8)>"},
        {"Tr<>", "Tr<>"},
        {"Tr<T,>", "Tr<T>"},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.text);
        auto src = rust(c.text);
        auto path = parse_all(src.stream, parse_path);
        ASSERT_TRUE(path) << path.error().message();
        EXPECT_EQ(describe_path(path.value()), c.structure);
        EXPECT_TRUE(same_tokens(src.stream.cursor(), printed(path.value()).cursor()))
            << printed(path.value()).to_string();
    }
}

// Sorting an argument takes more than its first token: `T` is a type, `Item = u8` an associated
// type, `C = 4` an associated constant and `B: Send` a constraint. The expected list runs in the
// order of the text, so a new argument needs an entry at the same index.
TEST(SyntaxPath, GenericArgumentKinds) {
    auto src = rust("Tr<'a, T, 3, -1, {N}, true, Item = u8, Gat<'b> = T, C = 4, B: Send, U:, <X as Y>::Z>");
    auto path = parse_all(src.stream, parse_path);
    ASSERT_TRUE(path) << path.error().message();
    using K = GenericArgumentKind;
    const base::Vec<std::pair<K, const char*>> expected = {
        {K::Lifetime, ""},   {K::Type, ""},      {K::Const, ""},      {K::Const, ""},      {K::Const, ""},
        {K::Const, ""},      {K::AssocType, "Item"}, {K::AssocType, "Gat"}, {K::AssocConst, "C"}, {K::Constraint, "B"},
        {K::Constraint, "U"}, {K::Type, ""},
    };
    // The text has one segment with one `<...>` list, so both indexes are zero. The list is
    // reached through a container, which is empty for a segment without angle arguments.
    const auto& args = path.value().segments[0].angle[0].args;
    // Must stop the test on a mismatch, because the loop indexes the arguments by the length of
    // the expected list.
    ASSERT_EQ(args.size(), expected.size());
    // No comma stands before the closing `>`, so the list must not report a trailing one.
    EXPECT_FALSE(args.trailing());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(args.items[i].kind, expected[i].first);
        // An argument without a name of its own, such as `3` or `'a`, is compared as the empty
        // string.
        EXPECT_EQ(args.items[i].ident ? args.items[i].ident->text : "", expected[i].second);
        // Types and bound types are reachable (what the predicates walk).
        bool has_type = expected[i].first == K::Type || expected[i].first == K::AssocType;
        // A constraint or constant has no entry in ty, so code that walks the types of a path can
        // loop over ty without asking for the kind first.
        EXPECT_EQ(args.items[i].ty.size(), has_type ? 1u : 0u);
    }
}

// These are the paths used where no generic arguments can appear. `crate`, `self`, `super` and raw
// identifiers are accepted as segments, but `Self` and other keywords are not.
TEST(SyntaxPath, ModuleStylePathsTakeNoArguments) {
    const PathCase ok_cases[] = {
        {"a", "a"}, {"::a::b", "::a::b"}, {"self::a", "self::a"}, {"super::super::a", "super::super::a"},
        {"crate::a", "crate::a"}, {"r#async::x", "r#async::x"},
    };
    for (const PathCase& c : ok_cases) {
        SCOPED_TRACE(c.text);
        auto src = rust(c.text);
        auto path = parse_all(src.stream, parse_mod_style_path);
        ASSERT_TRUE(path) << path.error().message();
        EXPECT_EQ(describe_path(path.value()), c.structure);
        EXPECT_TRUE(same_tokens(src.stream.cursor(), printed(path.value()).cursor()));
    }
    // Two ways to fail are mixed here. After `a::` the parser must have a name, so `a::<T>` fails
    // at the `<` in column 4 with its own message. In `a<T>` the path ends properly after `a`, and
    // the `<` in column 2 is refused as a leftover.
    expect_refused(parse_mod_style_path, {
        {"", "unexpected end of input, expected identifier", "call_site"},
        {"::", "unexpected end of input, expected identifier", "call_site"},
        {"a::", "unexpected end of input, expected identifier", "call_site"},
        {"a b", "unexpected token", "1:3"},
        {"a::<T>", "expected identifier", "1:4"},
        {"a<T>", "unexpected token", "1:2"},
        {"a()", "unexpected token", "1:2"},
        {"Self::a", "expected identifier", "1:1"},
        {"fn", "expected identifier", "1:1"},
        {"a::impl", "expected identifier", "1:4"},
        {"_", "expected identifier", "1:1"},
        {"\"a\"", "expected identifier", "1:1"},
    });
}

TEST(SyntaxPath, DollarCrateIsASegment) {
    // What `$crate` becomes when a declarative macro hands it over.
    TokenStream input;
    // The `$` is part of the identifier's text here, so the stream is put together by hand and not
    // from source text. Each token gets a different span index, which makes a lost or swapped span
    // show up in the comparison.
    input.push_ident("$crate", Span::from_index(1));
    // The first colon is joint and the second alone, which is how the two halves of `::` are told
    // apart from single colons.
    input.push_punct(':', Spacing::Joint, Span::from_index(2));
    input.push_punct(':', Spacing::Alone, Span::from_index(3));
    input.push_ident("rt", Span::from_index(4));
    // Both parsers have the same signature, so they can share one loop and must give the same
    // result for this input.
    for (auto parse : {parse_path, parse_mod_style_path}) {
        auto path = parse_all(input, parse);
        ASSERT_TRUE(path) << path.error().message();
        EXPECT_EQ(describe_path(path.value()), "$crate::rt");
        EXPECT_TRUE(same_tokens(input.cursor(), printed(path.value()).cursor()));
    }
}

// Anything beyond the bare name rules it out, even an empty `<>`, `()` or a leading `::`. A raw
// name keeps its `r#`, so `r#a` is not reported as `a`.
TEST(SyntaxPath, GetIdentIsTheLoneUnqualifiedName) {
    const std::pair<const char*, const char*> cases[] = {
        {"a", "a"},        {"r#a", "r#a"}, {"Self", "Self"}, {"::a", nullptr},
        {"a::b", nullptr}, {"a<T>", nullptr}, {"a<>", nullptr}, {"Fn()", nullptr},
    };
    for (const auto& [text, ident] : cases) {
        SCOPED_TRACE(text);
        auto src = rust(text);
        auto path = parse_all(src.stream, parse_path);
        ASSERT_TRUE(path) << path.error().message();
        // The result is a pointer, null when the path is more than a name, so each caller has to
        // test it first.
        const Ident* got = path.value().get_ident();
        if (ident == nullptr) {
            EXPECT_EQ(got, nullptr);
        } else {
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(got->text, ident);
            EXPECT_EQ(src.start(got->span), "1:1");
        }
    }
}

// For a qualified path, position is the number of leading segments that belong to the trait. In
// `<T as ::a::Tr<U>>::b::<V>` these are `a` and `Tr<U>`, which gives 2; `<T>::f` names no trait,
// so it is 0 and the path begins with `::`.
TEST(SyntaxPath, ExpressionStylePathsWithQualifiedSelf) {
    struct Case {
        const char* text;
        const char* self_type;  // nullptr: no qualified self
        size_t position;
        const char* structure;
    };
    const Case cases[] = {
        {"a::b", nullptr, 0, "a::b"},
        {"::a::b::<T>::c", nullptr, 0, "::a::b<T>::c"},
        {"Vec::<u8>::new", nullptr, 0, "Vec<u8>::new"},
        {"Self::CONST", nullptr, 0, "Self::CONST"},
        {"<T as Tr>::f", "T", 1, "Tr::f"},
        {"<T>::f", "T", 0, "::f"},
        {"<Vec<u8>>::new", "Vec<u8>", 0, "::new"},
        {"<T as ::a::Tr<U>>::b::<V>", "T", 2, "::a::Tr<U>::b<V>"},
        {"<[T] as Fn(u8) -> u8>::X::Y", "Slice(T)", 1, "Fn(u8)->u8::X::Y"},
        {"<<A as B>::C as D>::E", "<A@1>B::C", 1, "D::E"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto src = rust(c.text);
        auto q = parse_all(src.stream, parse_qpath_expr_style);
        ASSERT_TRUE(q) << q.error().message();
        const auto& [qself, path] = q.value();
        // Must stop the test on a mismatch, because a wrongly present qualified self would be
        // compared with a null self_type below.
        ASSERT_EQ(qself.has_value(), c.self_type != nullptr);
        if (qself) {
            EXPECT_EQ(describe(*qself->ty), c.self_type);
            EXPECT_EQ(qself->position, c.position);
        }
        EXPECT_EQ(describe_path(path), c.structure);
        TokenStream out;
        // Self type and path are printed together, since the closing `>` falls in the middle of
        // the path: position says after which segment.
        qpath_to_tokens(out, qself, path);
        EXPECT_TRUE(same_tokens(src.stream.cursor(), out.cursor())) << out.to_string();
    }
    // In expression style a `<` straight after a name could be a comparison, so `a<T>` ends after
    // `a` and the rest is left over. After a closed `<T>` a `::` and a name are required, which is
    // why `<T>` alone fails.
    expect_refused(parse_qpath_expr_style, {
        {"a<T>", "unexpected token", "1:2"},  // arguments only after `::`
        {"a::b(c)", "unexpected token", "1:5"},
        {"<T as Tr>", "unexpected end of input, expected `::`", "call_site"},
        {"<T>", "unexpected end of input, expected `::`", "call_site"},
        {"<T>::", "unexpected end of input, expected identifier", "call_site"},
        {"<>::a", "expected type", "1:2"},
        {"a::<T", "unexpected end of input, expected `,` or `>`", "call_site"},
    });
}

// Length and depth are told apart: a hundred thousand segments in a row must parse, the same
// number of nested argument lists must not.
TEST(SyntaxPath, LongAndDeepPaths) {
    const size_t n = 100000;
    std::string wide = "a", deep, close;
    // Counts from 1 because `wide` already holds the first segment, so the path has exactly n.
    for (size_t i = 1; i < n; ++i) wide += "::a";
    for (size_t i = 0; i < n; ++i) {
        // The `::<` spelling is accepted by the type style and by the expression style, so one
        // text can test the limit in both.
        deep += "a::<";
        close += ">";
    }
    // Many segments are no nesting: they parse.
    auto long_path = parse_all(rust(wide).stream, parse_mod_style_path);
    ASSERT_TRUE(long_path) << long_path.error().message();
    EXPECT_EQ(long_path.value().segments.size(), n);
    // Arguments inside arguments are nesting, and end in an error.
    auto nested = rust(deep + "T" + close);
    auto type_style = parse_all(nested.stream, parse_path);
    ASSERT_FALSE(type_style);
    // The exact message matters: it shows that the depth limit stopped the parser and not some
    // other error in the text.
    EXPECT_EQ(type_style.error().message(), "nesting too deep");
    auto expr_style = parse_all(nested.stream, parse_qpath_expr_style);
    ASSERT_FALSE(expr_style);
    EXPECT_EQ(expr_style.error().message(), "nesting too deep");
}

// ---- real Rust: `use` paths and attribute paths are module-style paths.

TEST(SyntaxPath, PathsOfRealCratesParseAndPrint) {
    size_t checked = 0;
    base::Vec<std::string> failures;
    // Parses a path at `at` and asks `stops` whether the stream then stands where such a path
    // should end. `stops` is a plain function pointer, so the lambdas passed for it cannot capture
    // anything.
    auto check = [&](const std::string& file, tokens::Cursor at, bool (*stops)(const ParseStream&)) {
        ParseContext context;
        ParseStream in(at, Span::call_site(), &context);
        auto path = parse_mod_style_path(in);
        ++checked;
        if (path && stops(in)) {
            TokenStream expected;
            // The expected tokens are the input from the start of the path to where the parser
            // stopped, so what follows the path in the file does not count.
            expected.append(tokens::Cursor(at.stream(), at.pos(), in.cursor().pos()));
            if (same_tokens(expected.cursor(), printed(path.value()).cursor())) return;
        }
        // Reached when the parse failed, when it stopped at an unexpected place and when the
        // printed tokens differ. The text is cut at 100 characters, because the range may run on
        // for a whole file.
        failures.push_back(file + ": " + (path ? "stopped early" : path.error().message()) + ": " +
                           TokenStream::to_string(at).substr(0, 100));
    };
    bool present = testing_support::for_each_registry_file([&](const std::string& file, const TokenStream& stream) {
        for (tokens::Cursor range : testing_support::sibling_ranges_outside_macros(stream)) {
            for (tokens::Cursor c = range; !c.eof(); c = c.next()) {
                TreeRef t = c.tree();
                // An inner attribute `#![...]` does not match, as its `!` stands between the `#`
                // and the brackets. The eof test comes first because tree() needs a token to stand
                // on.
                if (t.is_punct('#') && !c.next().eof() && c.next().tree().is_group(Delimiter::Bracket)) {
                    // #[path], #[path = value], or the path and a delimited
                    // input of any of the three kinds: #[path(...)], #[path {...}]
                    check(file, c.next().inside(), [](const ParseStream& in) {
                        return in.eof() || in.peek_punct('=') || in.peek_group(Delimiter::Parenthesis) ||
                               in.peek_group(Delimiter::Bracket) || in.peek_group(Delimiter::Brace);
                    });
                } else if (t.is_ident("use")) {
                    // use a::b::c; (no groups, globs or renames; no names that
                    // 2015-edition crates may use and later editions reserve)
                    bool simple = true;
                    tokens::Cursor k = c.next();
                    // Runs to the `;` in any case, so that k tells afterwards whether the
                    // statement had an end. One unfitting token, such as a brace group, a `*` or
                    // `as`, makes `simple` false for good.
                    for (; !k.eof() && !k.tree().is_punct(';'); k = k.next()) {
                        TreeRef u = k.tree();
                        simple = simple && (u.is_punct(':') || (u.is_ident() && !u.is_ident("as")));
                        for (const char* word : {"try", "async", "await", "dyn"}) simple = simple && !u.is_ident(word);
                    }
                    // Asks for a closing `;` and for at least one token before it; otherwise there
                    // would be no path to parse.
                    if (simple && !k.eof() && k.pos() > c.next().pos())
                        check(file, c.next(), [](const ParseStream& in) { return in.peek_punct(';'); });
                }
            }
        }
    });
    if (!present) return;  // failed already, naming the missing crates
    // A scan that found next to nothing would pass without testing anything, so a minimum number
    // of paths is required.
    EXPECT_GT(checked, 1000u);  // the scan found the paths it looks for
    // Only the first 30 failures are listed, so that one broken rule does not flood the output;
    // the line below gives the full count.
    for (size_t i = 0; i < failures.size() && i < 30; ++i) ADD_FAILURE() << failures[i];
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << checked << " paths failed";
}

}  // namespace
