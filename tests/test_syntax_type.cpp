// Types and bounds: the kind and structure of every type form, printing with
// input spans, refused inputs, deep nesting, and the types of real crates.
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
using testing_support::describe_bounds;
using testing_support::rust;
using tokens::same_tokens;

// Paths print from their structure, not from the type's saved tokens:
// every path inside `ty` must print back as its own input range.
void expect_paths_print_as_written(const Type& ty) {
    // A list of types still to visit takes the place of recursion. It holds pointers into `ty`,
    // which must stay alive and unchanged during the walk.
    base::Vec<const Type*> pending{&ty};
    while (!pending.empty()) {
        const Type* t = pending.back();
        pending.pop_back();
        // Children are queued before the kind is tested, so paths below a reference, tuple or
        // slice are reached although those kinds print nothing here.
        for (const Type& e : t->elems) pending.push_back(&e);
        // t->path is read only past this line, for the kind that has one.
        if (t->kind != TypeKind::Path) continue;
        TokenStream out;
        qpath_to_tokens(out, t->qself, *t->path);
        EXPECT_TRUE(same_tokens(t->tokens.cursor(), out.cursor())) << t->tokens.to_string() << " printed as "
                                                                   << out.to_string();
        for (const PathSegment& seg : t->path->segments) {
            // A segment without `<...>` or `(...)` has empty lists here, so no test is needed. In
            // `Vec<Vec<u8>>` the outer path queues the inner `Vec<u8>`, which in turn queues `u8`.
            for (const auto& a : seg.angle)
                for (const auto& arg : a.args.items)
                    for (const Type& at : arg.ty) pending.push_back(&at);
            for (const auto& p : seg.paren) {
                for (const Type& in : p.inputs.items) pending.push_back(&in);
                // The output of `Fn(u8) -> u8` is a list as well, empty when there is no arrow.
                for (const Type& out_ty : p.output) pending.push_back(&out_ty);
            }
        }
    }
}

// The text of a type and the short form that describe should give for it.
struct TypeCase {
    const char* text;
    const char* structure;
};

// The short form names the kind and the types inside, but drops details: `&T` and `&'a mut T` are
// both `Ref(T)`, and a function pointer is just `Fn` whatever its parameters. In
// `<T@1>Iterator::Item` the number is how many segments belong to the trait.
TEST(SyntaxType, FormsParseToTheirStructureAndPrintAsWritten) {
    const TypeCase cases[] = {
        // paths, with every kind of argument
        {"u8", "u8"},
        {"::std::vec::Vec<T>", "::std::vec::Vec<T>"},
        {"Vec::<u8>", "Vec<u8>"},
        {"Self", "Self"},
        {"self::a::B", "self::a::B"},
        {"crate::a::B<super::C>", "crate::a::B<super::C>"},
        {"r#type::X", "r#type::X"},
        {"Result<(), Box<dyn Error + Send + Sync>>", "Result<Tuple(),Box<Dyn{Error+Send+Sync}>>"},
        {"Vec<Vec<u8>>", "Vec<Vec<u8>>"},
        {"Foo<'a, 'static, '_, T, 3, -1, { N + 1 }, true, 'c'>", "Foo<',',',T,const,const,const,const,const>"},
        {"Iterator<Item = &'a str>", "Iterator<Item=Ref(str)>"},
        {"Lending<Item<'a> = &'a T>", "Lending<Item=Ref(T)>"},
        {"Foo<N = 3, M = { 4 }, K = -1>", "Foo<N=const,M=const,K=const>"},
        {"Foo<T: Send + 'static, U:>", "Foo<T:,U:>"},
        {"Fn(u8, &str) -> bool", "Fn(u8,Ref(str))->bool"},
        {"FnOnce()", "FnOnce()"},
        {"Fn::(u8)", "Fn(u8)"},
        {"a::Fn(u8)::Output", "a::Fn(u8)::Output"},
        {"Fn() -> Fn() -> u8", "Fn()->Fn()->u8"},
        // qualified paths
        {"<T as Iterator>::Item", "<T@1>Iterator::Item"},
        {"<T>::Assoc", "<T@0>::Assoc"},
        {"<Vec<T> as ::core::iter::IntoIterator>::IntoIter", "<Vec<T>@3>::core::iter::IntoIterator::IntoIter"},
        {"<<A as B>::C as D<E>>::F<G>", "<<A@1>B::C@1>D<E>::F<G>"},
        {"<[u8]>::len", "<Slice(u8)@0>::len"},
        // the other kinds
        {"impl Trait", "Impl{Trait}"},
        {"impl Iterator<Item = u8> + Send + 'a", "Impl{Iterator<Item=u8>+Send+'}"},
        {"impl Sized + use<'a, T, Self>", "Impl{Sized+use}"},
        {"impl ?Sized + for<'a> Fn(&'a u8) + ~const Tr + async Fn()", "Impl{Sized+Fn(Ref(u8))+Tr+Fn()}"},
        {"impl (Tr) + Send", "Impl{Tr+Send}"},
        {"impl Fn() -> u8 + Send", "Impl{Fn()->u8+Send}"},
        {"impl Tr +", "Impl{Tr}"},
        {"[u8; 4]", "Array(u8)"},
        {"[[u8; 2]; N * { 3 + 1 }]", "Array(Array(u8))"},
        {"[impl Trait; 3]", "Array(Impl{Trait})"},
        {"[T]", "Slice(T)"},
        {"(T)", "Paren(T)"},
        {"(dyn A + B)", "Paren(Dyn{A+B})"},
        {"(T,)", "Tuple(T)"},
        {"()", "Tuple()"},
        {"(A, B, (C, D),)", "Tuple(A,B,Tuple(C,D))"},
        {"*const T", "Ptr(T)"},
        {"*mut [u8]", "Ptr(Slice(u8))"},
        {"&T", "Ref(T)"},
        {"&'a mut T", "Ref(T)"},
        {"&&T", "Ref(Ref(T))"},
        {"&&mut &'a T", "Ref(Ref(Ref(T)))"},
        {"&mut dyn Fn() -> u8", "Ref(Dyn{Fn()->u8})"},
        {"&'static impl Trait", "Ref(Impl{Trait})"},
        {"fn()", "Fn"},
        {"fn(u8) -> u8", "Fn"},
        {"for<'a, 'b> unsafe extern \"C\" fn(&'a u8, b: u16, _: &'b i8, ...) -> i32", "Fn"},
        {"extern fn()", "Fn"},
        {"extern r\"system\" fn(x: u8, args: ...)", "Fn"},
        {"unsafe fn(#[cfg(x)] x: u8, #[a] u16,)", "Fn"},
        {"fn() -> impl Trait", "Fn"},
        {"_", "Infer"},
        {"m!()", "Macro"},
        {"::a::m![x y]", "Macro"},
        {"m! { . }", "Macro"},
        {"!", "Never"},
        {"dyn Trait", "Dyn{Trait}"},
        {"dyn A + B + 'a", "Dyn{A+B+'}"},
        {"dyn for<'a> Fn(&'a u8) + Send", "Dyn{Fn(Ref(u8))+Send}"},
        // trait objects without `dyn`, where the grammar has them
        {"Trait + Send", "Dyn{Trait+Send}"},
        {"Box<Trait + Send>", "Box<Dyn{Trait+Send}>"},
        {"?Sized", "Dyn{Sized}"},
        {"'a + Trait", "Dyn{'+Trait}"},
        {"(Trait) + Send", "Dyn{Trait+Send}"},
        {"(?Sized) + Send", "Dyn{Sized+Send}"},
        {"for<'a> Tr<'a>", "Dyn{Tr<'>}"},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.text);
        auto src = rust(c.text);
        auto ty = parse_all(src.stream, parse_type);
        ASSERT_TRUE(ty) << ty.error().message();
        EXPECT_EQ(describe(ty.value()), c.structure);
        TokenStream out;
        // A type prints from the tokens it saved while parsing, so this shows that it saved the
        // right range. It says nothing about the paths inside, which get their own check below.
        ty.value().to_tokens(out);
        EXPECT_TRUE(same_tokens(src.stream.cursor(), out.cursor())) << out.to_string();
        expect_paths_print_as_written(ty.value());
    }
}

// The parser looks through the group to decide on the kind, but must not lose the group, since the
// tokens of the type are passed on with it.
TEST(SyntaxType, InvisibleGroupIsTheTypeItHolds) {
    // What a declarative macro's `$t:ty` and `$e:expr` become: the node has
    // the kind of the type inside, its tokens keep the group.
    auto inner = rust("Vec<u8>");
    TokenStream input;
    uint32_t g = input.open_group(Delimiter::None, Span::from_index(90));
    input.append(inner.stream);
    input.close_group(g);
    input.push_punct('+', Spacing::Alone, Span::from_index(91));  // stays for the caller
    // Uses a stream directly and not parse_all, because the `+` behind the group has to be left
    // over and parse_all would refuse it.
    ParseStream in(input.cursor(), Span::call_site(), nullptr);
    auto ty = parse_type(in);
    ASSERT_TRUE(ty) << ty.error().message();
    EXPECT_EQ(describe(ty.value()), "Vec<u8>");
    EXPECT_TRUE(in.peek_punct('+'));
    TokenStream expected;
    // The first tree of the input is the whole group with its contents, and nothing of the `+`
    // that follows.
    expected.push_tree(input.cursor().tree());
    EXPECT_TRUE(same_tokens(ty.value().tokens.cursor(), expected.cursor()));

    // Inside generic arguments, a group that holds no type is a const argument.
    TokenStream args;
    args.push_ident("A", Span::from_index(1));
    args.push_punct('<', Spacing::Alone, Span::from_index(2));
    // Builds `A<u8, N + 1,>` with each argument in a group of its own. `N + 1` starts like a type
    // but is none as a whole, so the entire group must be read as a constant.
    for (const char* text : {"u8", "N + 1"}) {
        uint32_t h = args.open_group(Delimiter::None, Span::from_index(3));
        args.append(rust(text).stream);
        args.close_group(h);
        args.push_punct(',', Spacing::Alone, Span::from_index(4));
    }
    args.push_punct('>', Spacing::Alone, Span::from_index(5));
    auto path = parse_all(args, parse_type);
    ASSERT_TRUE(path) << path.error().message();
    EXPECT_EQ(describe(path.value()), "A<u8,const>");
    expect_paths_print_as_written(path.value());
}

// The same three parts as a row for refused paths: the text, the full message and the place.
struct RefusedCase {
    const char* text;
    const char* message;
    const char* at;  // where the error starts
};

// Where the input ends decides the place of the error. At the end of the whole text it is
// `call_site`, as for `&`. Inside a group it is the group's opening, so `[u8; ]` is reported at
// `1:1` although the gap is further right.
TEST(SyntaxType, MalformedTypesAreRefused) {
    const RefusedCase cases[] = {
        {"", "unexpected end of input, expected type", "call_site"},
        {"&", "unexpected end of input, expected type", "call_site"},
        {"*T", "expected `const` or `mut`", "1:2"},
        {"*const", "unexpected end of input, expected type", "call_site"},
        {"[u8; ]", "unexpected end of input, expected expression", "1:1"},
        {"[u8 4]", "expected `;`", "1:5"},
        {"[]", "unexpected end of input, expected type", "1:1"},
        {"(u8 u16)", "expected `,`", "1:5"},
        {"{ u8 }", "expected type", "1:1"},
        {"'a", "expected type", "1:1"},
        {"5", "expected type", "1:1"},
        {"fn", "unexpected end of input, expected `(`", "call_site"},
        {"unsafe u8", "expected `fn`", "1:8"},
        {"fn(u8 u16)", "expected `,`", "1:7"},
        {"fn(..., u8)", "unexpected token", "1:9"},
        {"for<T> fn()", "expected lifetime", "1:5"},
        {"impl", "unexpected end of input, expected trait bound", "call_site"},
        {"dyn + A", "expected trait bound", "1:5"},
        {"impl (A + B)", "expected `)`", "1:9"},
        {"impl use<8>", "expected lifetime or type parameter", "1:10"},
        {"Vec<u8", "unexpected end of input, expected `,` or `>`", "call_site"},
        {"Vec<u8 u16>", "expected `,` or `>`", "1:8"},
        {"Vec<u8>::", "unexpected end of input, expected identifier", "call_site"},
        {"a::fn", "expected identifier", "1:4"},
        {"<T as Tr>", "unexpected end of input, expected `::`", "call_site"},
        {"<T Tr>::X", "expected `as` or `>`", "1:4"},
        {"<T as Tr::X", "unexpected end of input, expected `>`", "call_site"},
        {"m!", "unexpected token", "1:2"},
        {"a<T>!()", "unexpected token", "1:5"},
        // `+` where only one bound is allowed
        {"&dyn A + B", "unexpected token", "1:8"},
        {"fn() -> impl A + B", "unexpected token", "1:16"},
        {"*const A + B", "unexpected token", "1:10"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.text);
        auto src = rust(c.text);
        auto ty = parse_all(src.stream, parse_type);
        // Prints the structure of a type that should not have parsed, which shows how the parser
        // understood it.
        ASSERT_FALSE(ty) << describe(ty.value());
        EXPECT_EQ(ty.error().message(), c.message);
        EXPECT_EQ(src.start(ty.error().start()), c.at);
    }
}

// Some places allow only a single bound, so the parser must stop in front of the `+`. In the first
// row that leaves `A` as a path and not as a trait object of two bounds.
TEST(SyntaxType, NoPlusLeavesThePlusToTheCaller) {
    for (const char* text : {"A + B", "dyn A + B", "impl A + B", "(A) + B", "&A + B"}) {
        SCOPED_TRACE(text);
        auto src = rust(text);
        ParseContext context;
        ParseStream in(src.stream.cursor(), Span::call_site(), &context);
        auto ty = parse_type_no_plus(in);
        ASSERT_TRUE(ty) << ty.error().message();
        // Looks without consuming: the `+` has to be the very next token for the caller to go on
        // from it.
        EXPECT_TRUE(in.peek_punct('+'));
    }
}

// With allow_plus the list takes further bounds and even a trailing `+`. Without it the parser
// stops after the first bound and `+ 'a` stays in the stream.
TEST(SyntaxType, BoundsListsAndTheirTokens) {
    struct Case {
        const char* text;
        bool allow_plus;
        const char* structure;
        const char* left;  // what stays unconsumed
    };
    const Case cases[] = {
        {"Send + Sync + 'static", true, "Send+Sync+'", ""},
        {"?Sized + (Tr) +", true, "Sized+Tr", ""},
        {"for<'a> Fn(&'a u8) -> &'a u8 + use<>", true, "Fn(Ref(u8))->Ref(u8)+use", ""},
        {"Iterator<Item: Clone> + 'a", false, "Iterator<Item:>", "+ 'a"},
        {"A + B, C", true, "A+B", ", C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto src = rust(c.text);
        ParseContext context;
        ParseStream in(src.stream.cursor(), Span::call_site(), &context);
        auto bounds = parse_type_param_bounds(in, c.allow_plus);
        ASSERT_TRUE(bounds) << bounds.error().message();
        EXPECT_EQ(describe_bounds(bounds.value()), c.structure);
        // The expected rest is lexed and printed in the same way as the real one, so differences
        // in white space between the two texts do not matter.
        EXPECT_EQ(TokenStream::to_string(in.cursor()), rust(c.left).stream.to_string());
        // Each bound keeps its own tokens: the input minus the `+` between them.
        TokenStream joined, expected;
        for (const auto& b : bounds.value()) joined.append(b.tokens);
        // Copies the consumed siblings without the `+` signs. Angle brackets are plain tokens and
        // not groups, so a `+` between `<` and `>` would be dropped here too; a new row must not
        // have one there.
        for (tokens::Cursor k = src.stream.cursor(); k.pos() < in.cursor().pos(); k = k.next())
            if (!k.tree().is_punct('+')) expected.push_tree(k.tree());
        EXPECT_TRUE(same_tokens(joined.cursor(), expected.cursor())) << joined.to_string();
    }
}

// Input nested this deep must end in an ordinary error, not a stack overflow.
TEST(SyntaxType, DeepNestingEndsInAnError) {
    // The same depth for all rows, far beyond what real code nests.
    const size_t depth = 100000;
    auto repeat = [](const char* s, size_t n) {
        std::string out;
        for (size_t i = 0; i < n; ++i) out += s;
        return out;
    };
    // Each row reaches the type parser again by a different way: references, generic arguments,
    // parentheses, slices, return types, bounds, qualified self types and the inputs of a trait
    // object. A new recursive form needs a row here, and its limit must give the same message.
    const std::string cases[] = {
        repeat("&", depth) + "T",
        repeat("Vec<", depth) + "T" + repeat(">", depth),
        repeat("(", depth) + repeat(")", depth),
        repeat("[", depth) + "u8" + repeat("]", depth),
        repeat("fn() -> ", depth) + "u8",
        repeat("Tr<A: ", depth) + "Tr" + repeat(">", depth),
        repeat("<", depth) + "T" + repeat(">::A", depth),
        repeat("dyn Fn(", depth) + repeat(")", depth),
    };
    for (const std::string& text : cases) {
        // Shows only the first characters, as the full texts are hundreds of thousands of
        // characters long.
        SCOPED_TRACE(text.substr(0, 12));
        auto src = rust(text);
        auto ty = parse_all(src.stream, parse_type);
        ASSERT_FALSE(ty);
        EXPECT_EQ(ty.error().message(), "nesting too deep");
    }
}

// ---- real Rust

// Parses a type at `at` (a position inside `range`) and requires that it
// stops where one of `followers` stands (an identifier, a punctuation
// character or `{`), or at the end of the range. Gives where it stopped.
struct RealScan {
    // Counts attempts, failed ones included, so that the test can tell a clean scan from one that
    // found nothing.
    size_t checked = 0;
    base::Vec<std::string> failures;

    // Returns the place behind the type, or nothing after a failure, in which case the caller does
    // not know where the type ends. `range` only supplies the end of the text shown in the
    // message; parsing starts at `at`.
    base::Opt<tokens::Cursor> check(const std::string& path, tokens::Cursor range, tokens::Cursor at,
                                        std::initializer_list<const char*> followers) {
        ParseContext context;
        ParseStream in(at, Span::call_site(), &context);
        auto ty = parse_type(in);
        ++checked;
        // The end of the range is always a fair place to stop; only otherwise does the next token
        // have to be one of the followers.
        bool stopped = in.eof();
        TreeRef next;
        if (!stopped && in.peek(next)) {
            for (const char* f : followers) {
                std::string_view s(f);
                // A follower of one character is compared as punctuation and a word as an
                // identifier. `{` needs a test of its own, because a brace is the start of a group
                // and not a punctuation token.
                if ((s.size() == 1 && next.is_punct(s[0])) || next.is_ident(s) ||
                    (s == "{" && next.is_group(Delimiter::Brace)))
                    stopped = true;
            }
        }
        if (ty && stopped) {
            expect_paths_print_as_written(ty.value());
            return in.cursor();
        }
        // The text starts at the type and not at the range, so the message opens with the tokens
        // that caused the failure.
        std::string text =
            testing_support::std_string(TokenStream::to_string(tokens::Cursor(range.stream(), at.pos(), range.end())));
        failures.push_back(path + ": " + (ty ? "stopped early" : ty.error().message()) + ": " + text.substr(0, 120));
        return base::none;
    }
};

// A `:` that is not half of a `::`.
bool is_single_colon(tokens::Cursor c, bool after_joint_colon) {
    // In `a::B` the first colon is joint and fails the spacing test. The second is alone, so only
    // the caller's note that a joint colon came just before keeps it from counting.
    return c.tree().is_punct(':') && c.tree().spacing() == Spacing::Alone && !after_joint_colon;
}

// The type after the first top-level single `:` of each comma-separated
// element of a parameter or field list.
void scan_typed_list(RealScan& scan, const std::string& path, tokens::Cursor list) {
    // Cleared once the type of an element is checked and set again by the next comma.
    bool want_colon = true;  // this element's `:` is still to come
    bool after_joint_colon = false;
    for (tokens::Cursor c = list; !c.eof();) {
        TreeRef t = c.tree();
        if (t.is_punct(',')) want_colon = true;
        if (want_colon && is_single_colon(c, after_joint_colon)) {
            want_colon = false;
            auto end = scan.check(path, list, c.next(), {","});
            // Without the end of the type its inner commas cannot be told from those between
            // elements, so the rest of the list is given up.
            if (!end) return;
            // In `m: HashMap<K, V>, n: u8` the comma after `K` is on the same level as the one
            // after `>`. Jumping to the end of the type lands on the second one, so `V` is not
            // taken for the start of an element.
            c = *end;  // past the type, whose inner commas do not count
            after_joint_colon = false;
            continue;
        }
        after_joint_colon = t.is_punct(':') && t.spacing() == Spacing::Joint;
        c = c.next();
    }
}

// Looks for keywords on each sibling level and works out from there where a type must begin. It
// searches by tokens only, so each branch first checks that the keyword is used as expected and
// skips the place if not.
void scan_file(RealScan& scan, const std::string& path, const TokenStream& stream) {
    for (tokens::Cursor range : testing_support::sibling_ranges_outside_macros(stream)) {
        for (tokens::Cursor c = range; !c.eof(); c = c.next()) {
            TreeRef t = c.tree();
            if (t.is_ident("fn")) {
                // fn name <generics>? (params) -> Type
                tokens::Cursor k = c.next();
                // A function pointer type such as `fn(u8)` has no name after the keyword and is
                // skipped.
                if (k.eof() || !k.tree().is_ident()) continue;
                k = k.next();
                // Depth of open angle brackets. In `fn f<F: Fn(u8) -> u8>(x: F)` the group `(u8)`
                // is passed at depth 1, and `(x: F)` is the first one at depth 0, hence the
                // parameter list.
                int angle = 0;
                while (!k.eof() && !(angle == 0 && k.tree().is_group(Delimiter::Parenthesis))) {
                    TreeRef u = k.tree();
                    if (u.is_punct('-') && u.spacing() == Spacing::Joint) {
                        k = k.next();  // `->` closes no angle bracket
                    } else if (u.is_punct('<')) {
                        ++angle;
                    } else if (u.is_punct('>')) {
                        --angle;
                    }
                    // The branch for `->` has already moved one token on and may have reached the
                    // end, so it is tested again before moving.
                    if (!k.eof()) k = k.next();
                }
                if (k.eof()) continue;
                scan_typed_list(scan, path, k.inside());
                tokens::Cursor after = k.next();
                // Two more tokens must exist before both halves of the arrow can be read. A
                // function without a return type has nothing further to check.
                if (after.pos() + 1 < after.end() && after.tree().is_punct('-') && after.next().tree().is_punct('>'))
                    scan.check(path, range, after.next().next(), {"{", ";", "where"});
            } else if (t.is_ident("struct") || t.is_ident("union")) {
                // The field list: the first brace or parenthesis group after the
                // name. (`union` is also an ordinary name: `let union = ...`.)
                tokens::Cursor k = c.next();
                if (k.eof() || !k.tree().is_ident() || k.next().eof()) continue;
                TreeRef after_name = k.next().tree();
                // Goes on only if the name is followed by generics, a brace or `where`. That drops
                // tuple structs such as `struct A(u8);` and unit structs.
                if (!after_name.is_punct('<') && !after_name.is_group(Delimiter::Brace) && !after_name.is_ident("where"))
                    continue;
                while (!k.eof() && !k.tree().is_group(Delimiter::Brace) && !k.tree().is_punct(';')) {
                    // A parenthesis before the brace, like the one in the bound `F: Fn(u8)`, ends
                    // the search, and the fields of that struct are not scanned.
                    if (k.tree().is_group(Delimiter::Parenthesis)) break;
                    k = k.next();
                }
                if (!k.eof() && k.tree().is_group(Delimiter::Brace)) scan_typed_list(scan, path, k.inside());
            } else if (t.is_ident("type")) {
                // type Name<...> = Type; the `=` of a binding in the generics does not count.
                // Without the name, `type` is something else: a named format
                // argument, `#[error("{type}", type = 1)]`.
                if (c.next().eof() || !c.next().tree().is_ident()) continue;
                int angle = 0;
                // An associated type such as `type Item;` reaches its `;` without an `=` and gives
                // nothing to check.
                for (tokens::Cursor k = c.next(); !k.eof() && !k.tree().is_punct(';'); k = k.next()) {
                    TreeRef u = k.tree();
                    if (u.is_punct('-') && u.spacing() == Spacing::Joint) {
                        // Moves onto the `>` of the arrow while u still holds the `-`, so the
                        // depth does not change; the loop header then steps past the `>`.
                        k = k.next();  // `->`
                        if (k.eof()) break;
                    }
                    angle += u.is_punct('<') ? 1 : u.is_punct('>') ? -1 : 0;
                    // In `type A<T = u8> = Vec<T>;` the first `=` is met at depth 1 and passed
                    // over, and the second, at depth 0, starts the type.
                    if (angle == 0 && u.is_punct('=') && u.spacing() == Spacing::Alone) {
                        scan.check(path, range, k.next(), {";", "where"});
                        break;
                    }
                }
            } else if (t.is_ident("let")) {
                // let pattern: Type = ...;
                bool after_joint_colon = false;
                for (tokens::Cursor k = c.next(); !k.eof(); k = k.next()) {
                    TreeRef u = k.tree();
                    // An `=` or `;` before any single colon means that the `let` has no written
                    // type. Stopping here also keeps colons in the value from being looked at.
                    if (u.is_punct('=') || u.is_punct(';')) break;
                    if (is_single_colon(k, after_joint_colon)) {
                        scan.check(path, range, k.next(), {"=", ";", "else"});
                        break;
                    }
                    // Remembers the first half of a `::` for the next round, so that the path in
                    // `let a::B(x) = y;` is not read as a type annotation.
                    after_joint_colon = u.is_punct(':') && u.spacing() == Spacing::Joint;
                }
            }
        }
    }
}

TEST(SyntaxType, TypesOfRealCratesParseAndPrint) {
    RealScan scan;
    // Filled in by the file walk through the pointer. It is only printed at the end and does not
    // make the test fail.
    size_t unlexed = 0;
    bool present = testing_support::for_each_registry_file(
        [&](const std::string& path, const TokenStream& stream) { scan_file(scan, path, stream); }, &unlexed);
    if (!present) return;  // failed already, naming the missing crates
    // Guards against an empty scan, which would have no failures and would pass for that reason
    // alone.
    EXPECT_GT(scan.checked, 1000u);  // the scan found the types it looks for
    // Lists at most 30 failures; the total follows in the next check.
    for (size_t i = 0; i < scan.failures.size() && i < 30; ++i) ADD_FAILURE() << scan.failures[i];
    EXPECT_TRUE(scan.failures.empty()) << scan.failures.size() << " of " << scan.checked << " types failed";
    std::printf("checked %zu types; %zu files not lexed\n", scan.checked, unlexed);
}

}  // namespace
