#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry/entry.hpp"
#include "invisible_groups.hpp"
#include "rust_text.hpp"
#include "tokens/lexer.hpp"

using entry::FinalConfig;
using entry::RuntimeFlavor;
using entry::UnhandledPanic;
using testing_support::rust;
using tokens::Span;
using tokens::TokenStream;
using tokens::TreeKind;

namespace {

// `src` must be kept with `out`: spans copied from the item can be located only through its map.
struct Expansion {
    testing_support::Source src;
    TokenStream out;
};

Expansion expand(const std::string& item, bool is_test, FinalConfig config) {
    // Item spans start at 1000, so they cannot be mistaken for small hand-picked ones such as the
    // 77 of the crate path test.
    Expansion e{rust(item, 1000), {}};
    auto f = syntax::parse_all(e.src.stream, [](syntax::ParseStream& in) { return entry::ItemFn::parse(in); });
    if (!f) {
        // The output stays empty after this failure, and the caller's own checks then run on an
        // empty stream.
        ADD_FAILURE() << item << ": " << f.error().message();
        return e;
    }
    // The configuration was taken by value, so moving it here leaves the caller's copy intact for
    // another expansion.
    e.out = entry::parse_knobs(std::move(f).value(), is_test, std::move(config));
    return e;
}

// Expected output written as Rust text; compared as printed tokens.
std::string printed(const std::string& rust_text) {
    return testing_support::std_string(rust(rust_text).stream.to_string());
}

// A joint punctuation character must be followed by another one inside the
// same group: `::` is joint then alone, never joint-joint before a word.
void expect_jointness_well_formed(const TokenStream& out) {
    base::Vec<uint32_t> group_ends;
    for (uint32_t i = 0; i < out.entry_count(); ++i) {
        while (!group_ends.empty() && group_ends.back() == i) group_ends.pop_back();
        const tokens::Entry& e = out.entry(i);
        if (e.kind == TreeKind::Group) group_ends.push_back(i + 1 + e.inner);
        if (e.kind != TreeKind::Punct || static_cast<tokens::Spacing>(e.flag) != tokens::Spacing::Joint) continue;
        if (e.ch == '\'') continue;  // a lifetime's quote is joint to its name
        bool next_is_sibling_punct = i + 1 < out.entry_count() && out.entry(i + 1).kind == TreeKind::Punct &&
                                     (group_ends.empty() || group_ends.back() != i + 1);
        EXPECT_TRUE(next_is_sibling_punct) << "joint `" << e.ch << "` at entry " << i;
    }
}

std::string entry_text(const TokenStream& s, uint32_t i) {
    const tokens::Entry& e = s.entry(i);
    switch (e.kind) {
        case TreeKind::Punct: return std::string(1, e.ch);
        case TreeKind::Group: return "<group>";
        default: return testing_support::std_string(s.text_of(e));
    }
}

// Span of the n-th entry (0-based) printed as `text`; groups are `<group>`.
Span span_of(const TokenStream& s, const std::string& text, int n = 0) {
    // n is counted down only on a match, because the text comparison comes first. With n = 1 the
    // first match lowers it to 0 and the second is returned.
    for (uint32_t i = 0; i < s.entry_count(); ++i)
        if (entry_text(s, i) == text && n-- == 0) return s.entry(i).span;
    ADD_FAILURE() << "no " << text;
    // The failure is already recorded; this odd index only gives the caller a value to go on with.
    return Span::from_index(~0u);
}

// Span of the first entry printed as `text` after the n-th `after`.
Span span_after(const TokenStream& s, const std::string& after, const std::string& text, int n = 0) {
    uint32_t i = 0;
    for (; i < s.entry_count(); ++i)
        if (entry_text(s, i) == after && n-- == 0) break;
    // The search starts one entry behind the match, so `text` may be the same as `after`. If
    // `after` was not found, i is already at the end and the loop does not run.
    for (++i; i < s.entry_count(); ++i)
        if (entry_text(s, i) == text) return s.entry(i).span;
    ADD_FAILURE() << "no " << text << " after " << after;
    return Span::from_index(~0u);
}

// Only the flavor is set; the test fills in the options it needs.
FinalConfig config(RuntimeFlavor flavor) {
    FinalConfig c;
    c.flavor = flavor;
    return c;
}

// Both full-text tests expect this attribute, so the order of the lints counts. The anchor test
// also relies on there being four `clippy` tokens, as it looks up the last of them.
const char* const allow_lints =
    "#[allow(clippy::expect_used, clippy::diverging_sub_expression, clippy::needless_return, "
    "clippy::unwrap_in_result)]";

}  // namespace

// The `if false` block never runs; it only makes the compiler check that the body is a future with
// the declared output type. The worker count becomes a literal with a `usize` suffix, and the
// import sits inside the last block, which keeps `Builder` out of the rest of the function.
TEST(ParseKnobs, WritesTheMainFunctionTokenForToken) {
    FinalConfig c = config(RuntimeFlavor::MultiThread);
    c.worker_threads = 4;
    auto e = expand("async fn main() { run().await; }", false, c);
    std::string expected = std::string(
                               "fn main() { let body = async { run().await; }; let body = { if false { let _: &dyn "
                               "::core::future::Future<Output = ()> = &body; } body }; ") +
                           allow_lints +
                           " { use velkor::runtime::Builder; return Builder::new_multi_thread().worker_threads(4usize)"
                           ".enable_all().build().expect(\"Failed building the Runtime\").block_on(body); } }";
    EXPECT_EQ(e.out.to_string(), printed(expected));
    expect_jointness_well_formed(e.out);
}

// The inner attribute `#![allow(x)]` leaves the body and becomes an outer one, after `#[ignore]`
// and before the generated test attribute. Instead of the `if false` check, the body is pinned and
// rebound as a pinned dyn future. The Local flavor uses the current-thread builder and differs
// only in its build_local call.
TEST(ParseKnobs, WritesTheTestTokenForToken) {
    auto e = expand("#[ignore] pub(crate) async fn check() -> Result<(), E> { #![allow(x)] ok() }", true,
                    config(RuntimeFlavor::Local));
    std::string expected =
        std::string(
            "#[ignore] #[allow(x)] #[::core::prelude::v1::test] pub(crate) fn check() -> Result<(), E> { let body = "
            "async { ok() }; velkor::pin!(body); let body: ::core::pin::Pin< &mut dyn "
            "::core::future::Future<Output = Result<(), E> >> = body; ") +
        allow_lints +
        " { use velkor::runtime::Builder; return Builder::new_current_thread().enable_all()"
        ".build_local(Default::default()).expect(\"Failed building the Runtime\").block_on(body); } }";
    EXPECT_EQ(e.out.to_string(), printed(expected));
    expect_jointness_well_formed(e.out);
}

TEST(ParseKnobs, EmitsTheOptionCallsInAFixedOrder) {
    struct Case {
        FinalConfig config;
        const char* chain;  // from `return` up to `. enable_all`
        const char* build;
    };
    auto with = [](RuntimeFlavor flavor, auto fill) {
        FinalConfig c = config(flavor);
        fill(c);
        return c;
    };
    const Case cases[] = {
        {FinalConfig{}, "Builder::new_current_thread()", "build()"},
        {with(RuntimeFlavor::CurrentThread,
              [](FinalConfig& c) {
                  c.name = base::String("n");
                  c.unhandled_panic = UnhandledPanic::Ignore;
                  c.start_paused = false;
              }),
         "Builder::new_current_thread().start_paused(false)"
         ".unhandled_panic(velkor::runtime::UnhandledPanic::Ignore).name(\"n\")",
         "build()"},
        {with(RuntimeFlavor::MultiThread,
              [](FinalConfig& c) {
                  c.name = base::String("n");
                  c.worker_threads = 18446744073709551615u;
              }),
         "Builder::new_multi_thread().worker_threads(18446744073709551615usize).name(\"n\")", "build()"},
        {with(RuntimeFlavor::Local,
              [](FinalConfig& c) {
                  c.start_paused = true;
                  c.unhandled_panic = UnhandledPanic::ShutdownRuntime;
              }),
         "Builder::new_current_thread().start_paused(true)"
         ".unhandled_panic(velkor::runtime::UnhandledPanic::ShutdownRuntime)",
         "build_local(Default::default())"},
        // The name is a fresh string literal, escaped anew.
        {with(RuntimeFlavor::CurrentThread, [](FinalConfig& c) { c.name = base::String("a\"b\\c\n"); }),
         "Builder::new_current_thread().name(\"a\\\"b\\\\c\\n\")", "build()"},
    };
    for (const Case& c : cases) {
        for (bool is_test : {false, true}) {
            auto e = expand("async fn f() { x }", is_test, c.config);
            std::string want = printed(std::string("return ") + c.chain + ".enable_all()." + c.build + ".expect");
            EXPECT_NE(e.out.to_string().find(want), std::string::npos) << e.out.to_string() << "\nwanted: " << want;
        }
    }
}

// The check names the return type inside a `let` type, where Rust does not allow `impl Trait`, so
// it is left out when `impl` occurs anywhere in the type, even nested in a Result. It is also left
// out for a bare `!`, but kept for `(!)`.
TEST(ParseKnobs, ChecksTheBodyTypeOfMainFunctionsOnly) {
    struct Case {
        const char* ret;
        const char* check;  // "" when left out
    };
    const Case cases[] = {
        {"", "if false { let _: &dyn ::core::future::Future<Output = ()> = &body; }"},
        {"-> u8", "if false { let _: &dyn ::core::future::Future<Output = u8> = &body; }"},
        {"-> (!)", "if false { let _: &dyn ::core::future::Future<Output = (!)> = &body; }"},
        {"-> Vec<u8>", "if false { let _: &dyn ::core::future::Future<Output = Vec<u8> > = &body; }"},
        {"-> !", ""},
        {"-> impl Sized", ""},
        {"-> Result<(), impl std::error::Error>", ""},
    };
    for (const Case& c : cases) {
        auto main = expand(std::string("async fn f() ") + c.ret + " { x }", false, FinalConfig{});
        // With an empty check this asks for `let body = { body };`, so the surrounding block must
        // be written even when the check is left out.
        std::string want = printed(std::string("let body = async { x }; let body = { ") + c.check + " body };");
        EXPECT_NE(main.out.to_string().find(want), std::string::npos) << c.ret << "\n" << main.out.to_string();
        expect_jointness_well_formed(main.out);

        auto test = expand(std::string("async fn f() ") + c.ret + " { x }", true, FinalConfig{});
        EXPECT_EQ(test.out.to_string().find("if false"), std::string::npos) << c.ret;
        // Cuts the three characters `-> ` off, so `-> u8` gives `u8`; without a return type the
        // output is `()`. Tests name the type in every row, including those where main functions
        // get no check.
        std::string output = *c.ret ? std::string(c.ret).substr(3) : "()";
        std::string pinned = printed("Future<Output = " + output + " >> = body;");
        EXPECT_NE(test.out.to_string().find(pinned), std::string::npos) << c.ret << "\n" << test.out.to_string();
    }
}

// `-> $t` with `$t:ty`: checked as the type the invisible group holds, and
// named in the check with the group kept.
TEST(ParseKnobs, AForwardedReturnTypeIsCheckedAsTheTypeItHolds) {
    const struct {
        const char* ret;
        bool checked;
    } cases[] = {
        {"$[!]", false},
        {"$[$[!]]", false},
        {"$[impl Sized]", false},
        {"$[u8]", true},
        {"$[(!)]", true},
    };
    for (const auto& c : cases) {
        TokenStream item = testing_support::with_invisible_groups(std::string("async fn f() -> ") + c.ret + " { x }");
        auto f = syntax::parse_all(item, [](syntax::ParseStream& in) { return entry::ItemFn::parse(in); });
        ASSERT_TRUE(f) << c.ret << ": " << f.error().message();
        TokenStream ret = f.value().sig.output->ty->tokens;
        TokenStream out = entry::parse_knobs(std::move(f).value(), false, FinalConfig{});
        EXPECT_EQ(out.to_string().find("if false") != std::string::npos, c.checked) << c.ret;
        if (!c.checked) continue;
        // `Output =` then the type as it came, invisible group and all.
        bool found = false;
        for (tokens::Cursor at = out.cursor(); !found && at.pos() + ret.entry_count() <= out.entry_count();
             at = tokens::Cursor(&out, at.pos() + 1, static_cast<uint32_t>(out.entry_count()))) {
            tokens::Cursor range(&out, at.pos(), at.pos() + static_cast<uint32_t>(ret.entry_count()));
            found = out.entry(at.pos()).kind == TreeKind::Group && tokens::same_tokens(range, ret.cursor());
        }
        EXPECT_TRUE(found) << c.ret << "\n" << out.to_string();
    }
}

// Two places in the last statement carry the generated runtime code: its first token for the
// import and the start of the builder chain, its last token for the rest. With `run(x)` these are
// `run` and the argument group.
TEST(ParseKnobs, AnchorsTheRuntimeCodeAtTheLastStatement) {
    FinalConfig c = config(RuntimeFlavor::MultiThread);
    c.worker_threads = 2;
    auto e = expand("async fn main() {\n    let x = 1;\n    run(x)\n}", false, c);
    const TokenStream& out = e.out;
    const Span start = span_of(e.src.stream, "run");
    const Span end = span_after(e.src.stream, "run", "<group>");
    // The positions are confirmed first, since every later comparison rests on these two spans.
    ASSERT_EQ(e.src.start(start), "3:5");
    ASSERT_EQ(e.src.start(end), "3:8");
    // Combines the call site's name resolution with the location of the start anchor.
    const Span import = Span::call_site().located_at(start);

    // Builder import: call-site resolution at the start anchor.
    EXPECT_EQ(span_of(out, "use"), import);
    EXPECT_EQ(span_of(out, "velkor"), import);
    EXPECT_EQ(span_of(out, "runtime"), import);
    // `Builder` occurs twice in the output: number 0 is in the import, number 1 begins the chain.
    EXPECT_EQ(span_of(out, "Builder", 0), import);
    EXPECT_EQ(span_after(out, "Builder", ";"), import);
    // Builder chain and build call: the start anchor.
    EXPECT_EQ(span_of(out, "Builder", 1), start);
    EXPECT_EQ(span_of(out, "new_multi_thread"), start);
    EXPECT_EQ(span_after(out, "new_multi_thread", "<group>"), start);
    EXPECT_EQ(span_after(out, "new_multi_thread", "."), start);
    EXPECT_EQ(span_of(out, "worker_threads"), start);
    EXPECT_EQ(span_after(out, "worker_threads", "<group>"), start);
    EXPECT_EQ(span_of(out, "build"), start);
    // Option values, the generated wrapper and `body` in `block_on`: call site.
    EXPECT_EQ(span_of(out, "2usize"), Span::call_site());
    EXPECT_EQ(span_of(out, "let"), Span::call_site());
    EXPECT_EQ(span_of(out, "if"), Span::call_site());
    EXPECT_EQ(span_after(out, "block_on", "body"), Span::call_site());
    // The final block: the end anchor.
    EXPECT_EQ(span_of(out, "#"), end);
    EXPECT_EQ(span_of(out, "allow"), end);
    EXPECT_EQ(span_of(out, "clippy", 3), end);
    EXPECT_EQ(span_after(out, "unwrap_in_result", "<group>"), end);  // the block's braces
    EXPECT_EQ(span_of(out, "return"), end);
    // The anchor changes exactly here. The dot after `new_multi_thread()` is still at the start
    // anchor, the one after the last option call already at the end anchor.
    EXPECT_EQ(span_after(out, "worker_threads", "."), end);  // before enable_all
    EXPECT_EQ(span_of(out, "enable_all"), end);
    EXPECT_EQ(span_of(out, "expect"), end);
    EXPECT_EQ(span_of(out, "\"Failed building the Runtime\""), end);
    EXPECT_EQ(span_of(out, "block_on"), end);
    EXPECT_EQ(span_after(out, "block_on", ";"), end);
    // The user's body keeps its braces and tokens.
    EXPECT_EQ(e.src.start(span_after(out, "async", "<group>")), "1:17");
    // The first `x` in the output is the one from the user's `let`, which must still point to its
    // place in the item.
    EXPECT_EQ(e.src.start(span_of(out, "x", 0)), "2:9");
}

// `async fn main() ` is 16 characters long, so the brace is at column 17 and the first token of
// each spaced body at column 19. In `{ run().await; }` the semicolon lands on column 30. A body
// with nothing but an inner attribute has no statement to anchor at and counts as empty.
TEST(ParseKnobs, AnchorsFollowTheShapeOfTheLastRun) {
    struct Case {
        const char* body;
        const char* start;
        const char* end;
    };
    const Case cases[] = {
        {"{ run().await; }", "1:19", "1:30"},  // `run` .. `;`
        {"{ a; b }", "1:22", "1:22"},           // one tree: `b` both
        {"{ ; }", "1:19", "1:19"},              // the run `;`
        {"{ #![allow(x)] }", "call_site", "call_site"},
        {"{}", "call_site", "call_site"},
    };
    for (const Case& c : cases) {
        auto e = expand(std::string("async fn main() ") + c.body, false, FinalConfig{});
        // The second `Builder` stands for the start anchor and `return` for the end anchor.
        EXPECT_EQ(e.src.start(span_of(e.out, "Builder", 1)), c.start) << c.body;
        EXPECT_EQ(e.src.start(span_of(e.out, "return")), c.end) << c.body;
        // The import moves with the start anchor in location only; its resolution site stays that
        // of the call site.
        EXPECT_EQ(span_of(e.out, "use").site, 0u) << c.body;
        EXPECT_EQ(span_of(e.out, "use").loc, span_of(e.out, "Builder", 1).loc) << c.body;
    }
}

TEST(ParseKnobs, UsesTheConfiguredCratePathWithItsOwnSpans) {
    const Span literal = Span::from_index(77);
    auto lexed = tokens::lex_with_span("::velkor2", literal);
    ASSERT_TRUE(lexed.ok);
    auto path = syntax::parse_all(lexed.stream, syntax::parse_mod_style_path);
    ASSERT_TRUE(path) << path.error().message();
    FinalConfig c = config(RuntimeFlavor::CurrentThread);
    c.unhandled_panic = UnhandledPanic::Ignore;
    c.crate_name = path.value();

    auto e = expand("async fn t() { x }", true, c);
    std::string text = testing_support::std_string(e.out.to_string());
    EXPECT_NE(text.find(printed("use ::velkor2::runtime::Builder;")), std::string::npos) << text;
    EXPECT_NE(text.find(printed("::velkor2::pin!(body);")), std::string::npos) << text;
    EXPECT_NE(text.find(printed(".unhandled_panic(::velkor2::runtime::UnhandledPanic::Ignore)")), std::string::npos)
        << text;
    int uses = 0;
    for (uint32_t i = 0; i < e.out.entry_count(); ++i) {
        std::string t = entry_text(e.out, i);
        EXPECT_NE(t, "velkor");
        if (t == "velkor2") {
            ++uses;
            EXPECT_EQ(e.out.entry(i).span, literal);
            EXPECT_EQ(e.out.entry(i - 1).span, literal);  // the path's leading `::`
        }
    }
    EXPECT_EQ(uses, 3);
    // The generated rest of the unhandled-panic path stays at the call site.
    EXPECT_EQ(span_of(e.out, "UnhandledPanic"), Span::call_site());
    EXPECT_EQ(span_of(e.out, "Ignore"), Span::call_site());
    expect_jointness_well_formed(e.out);
}

// The item has no attribute of its own, so the first `#` in the output and the bracket group after
// it belong to the generated test attribute.
TEST(ParseKnobs, TheTestAttributeAndPinAreAtTheCallSite) {
    auto e = expand("async fn t() { x; }", true, FinalConfig{});
    EXPECT_EQ(span_of(e.out, "prelude"), Span::call_site());
    EXPECT_EQ(span_after(e.out, "#", "<group>"), Span::call_site());
    EXPECT_EQ(span_of(e.out, "pin"), Span::call_site());
    EXPECT_EQ(span_of(e.out, "Pin"), Span::call_site());
    // The default crate identifier is at the import span everywhere.
    const Span import = Span::call_site().located_at(span_of(e.src.stream, "x"));
    // Number 0 is the crate name in `velkor::pin!`, number 1 the one in the `use` line. The macro
    // name `pin` itself stays at the call site, as checked above.
    EXPECT_EQ(span_of(e.out, "velkor", 0), import);
    EXPECT_EQ(span_of(e.out, "velkor", 1), import);
}
