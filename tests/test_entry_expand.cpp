// The expansion road of `main` and `test`: which check wins, what is emitted
// with the error (the echoed item or the fallback expansion), and that one
// invocation never carries more than one error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry/entry.hpp"
#include "entry_cases.hpp"

namespace {

using testing_support::EntryInput;
using testing_support::split_errors;
using tokens::TokenStream;

enum class Emitted { Config, Fallback, Echo };

struct RoadCase {
    bool is_test;
    bool multi_thread_available;
    std::string_view args;
    std::string_view item;
    // The error ("message @ start..end") or "" for none.
    std::string error;
    Emitted emitted;
};

TokenStream run(const RoadCase& c, const EntryInput& input) {
    return c.is_test ? entry::test(input.args.stream, input.item.stream, c.multi_thread_available)
                     : entry::main(input.args.stream, input.item.stream, c.multi_thread_available);
}

// What the road should have produced before the error, computed from the
// stages it is made of.
TokenStream expected_before_error(const RoadCase& c, const EntryInput& input) {
    if (c.emitted == Emitted::Echo) return input.item.stream;
    entry::FinalConfig config = entry::fallback_config();
    if (c.emitted == Emitted::Config) {
        auto built = testing_support::configure(input, c.is_test, c.multi_thread_available);
        EXPECT_TRUE(built) << input.describe(built.error());
        if (built) config = built.value();
    }
    return entry::parse_knobs(testing_support::parse_item(input), c.is_test, std::move(config));
}

void run_cases(const std::vector<RoadCase>& cases) {
    for (const RoadCase& c : cases) {
        EntryInput input(c.args, c.item);
        TokenStream out = run(c, input);
        auto split = split_errors(out);
        std::string what = std::string(c.is_test ? "test" : "main") + (c.multi_thread_available ? "" : "_rt") + "(" +
                           std::string(c.args) + ") on " + std::string(c.item);
        EXPECT_EQ(split.error_count, c.error.empty() ? 0 : 1) << what;
        if (!c.error.empty()) {
            EXPECT_EQ(split.message + " @ " + input.start(split.start) + ".." + input.end(split.end), c.error) << what;
        }
        TokenStream expected = expected_before_error(c, input);
        EXPECT_TRUE(tokens::same_tokens(split.rest.cursor(), expected.cursor())) << what << "\n  got: "
                                                                                 << split.rest.to_string()
                                                                                 << "\n  expected: "
                                                                                 << expected.to_string();
    }
}

constexpr bool kMain = false, kTest = true, kRt = false, kMulti = true;
const std::string kMainArgs = "the main function cannot accept arguments @ ";
const std::string kSecondTest =
    "second test attribute is supplied, consider removing or changing the order of your test attributes @ ";

TEST(ExpandRoad, UnparsableItemIsEchoedWithTheParserError) {
    run_cases({
        // The argument list is never looked at.
        {kMain, kMulti, "flavor = = ()", "struct S;", "expected `fn` @ item 1:1..item 1:6", Emitted::Echo},
        {kTest, kMulti, "", "#[inline] struct S;", "expected `fn` @ item 1:11..item 1:16", Emitted::Echo},
        {kMain, kMulti, "", "async fn main() {} x", "unexpected token @ item 1:20..item 1:20", Emitted::Echo},
        {kTest, kRt, "", "async fn f();", "expected curly braces @ item 1:13..item 1:13", Emitted::Echo},
    });
}

TEST(ExpandRoad, MainFunctionTakesNoArguments) {
    run_cases({
        // Reported before the (malformed) argument list is parsed.
        {kMain, kMulti, "flavor = = ()", "async fn main(x: u8) {}", kMainArgs + "item 1:10..item 1:13",
         Emitted::Fallback},
        {kMain, kRt, "", "async fn main(self) {}", kMainArgs + "item 1:10..item 1:13", Emitted::Fallback},
        // Only the name `main` is checked, by its text.
        {kMain, kMulti, "", "async fn f(x: u8) {}", "", Emitted::Config},
        {kMain, kMulti, "", "async fn r#main(x: u8) {}", "", Emitted::Config},
        // A C-variadic is no parameter.
        {kMain, kMulti, "", R"(async unsafe extern "C" fn main(...) {})", "", Emitted::Config},
        // Tests make no such check.
        {kTest, kMulti, "", "async fn main(x: u8) {}", "", Emitted::Config},
    });
}

TEST(ExpandRoad, TestCarriesNoSecondTestAttribute) {
    run_cases({
        {kTest, kMulti, "", "#[test] async fn f() {}", kSecondTest + "item 1:1..item 1:7", Emitted::Fallback},
        // The first one in outer-then-inner order is reported.
        {kTest, kMulti, "", "#[inline] #[core::prelude::v1::test] async fn f() { #![test] }",
         kSecondTest + "item 1:11..item 1:36", Emitted::Fallback},
        {kTest, kMulti, "", "async fn f() {\n    #![test]\n}", kSecondTest + "item 2:5..item 2:12",
         Emitted::Fallback},
        // Before the options are read at all.
        {kTest, kMulti, "worker_threads = 0", "#[test] async fn f() {}", kSecondTest + "item 1:1..item 1:7",
         Emitted::Fallback},
        {kTest, kMulti, "", "#[test(x)] async fn f() {}", "", Emitted::Config},
        // Mains make no such check.
        {kMain, kMulti, "", "#[test] async fn f() {}", "", Emitted::Config},
    });
}

TEST(ExpandRoad, ConfigurationErrorsComeWithTheFallbackExpansion) {
    run_cases({
        // The argument list is parsed before `async` is checked.
        {kMain, kMulti, R"(flavor = "local" runtime)", "fn f() {}", "expected `,` @ args 1:18..args 1:24",
         Emitted::Fallback},
        {kMain, kMulti, R"(flavor = "local")", "fn f() {}",
         "the `async` keyword is missing from the function declaration @ item 1:1..item 1:2", Emitted::Fallback},
        // Nothing of the failed configuration survives: no multi-thread
        // runtime, no crate path.
        {kMain, kMulti, R"(flavor = "multi_thread", crate = "rt", worker_threads = 0)", "async fn main() { go().await }",
         "`worker_threads` may not be 0. @ args 1:57..args 1:57", Emitted::Fallback},
        {kTest, kMulti, R"(crate = "rt", name = 1)", "async fn t() -> u8 { 1 }",
         "Failed to parse value of `name` as string. @ args 1:22..args 1:22", Emitted::Fallback},
        // The switch: a main under `main_rt` without a flavor.
        {kMain, kRt, "", "async fn main() {}",
         "The default runtime flavor is `multi_thread`, but the `rt-multi-thread` feature is disabled. @ "
         "call_site..call_site",
         Emitted::Fallback},
        {kTest, kRt, "", "async fn t() {}", "", Emitted::Config},
        {kMain, kRt, R"(flavor = "current_thread", name = "x")", "pub async fn main() {}", "", Emitted::Config},
    });
}

// The fallback expansion is that of the fallback configuration whatever the
// attribute asked for: spot-check its shape, not only its equality with a
// parse_knobs call.
TEST(ExpandRoad, FallbackIsTheCurrentThreadRuntimeUnderTheDefaultPath) {
    EntryInput input(R"(flavor = "multi_thread", crate = "rt", worker_threads = 0)", "async fn main() { go().await }");
    TokenStream out = entry::main(input.args.stream, input.item.stream, true);
    std::string text = testing_support::std_string(split_errors(out).rest.to_string());
    EXPECT_NE(text.find("new_current_thread"), std::string::npos) << text;
    EXPECT_EQ(text.find("new_multi_thread"), std::string::npos) << text;
    EXPECT_EQ(text.find("rt ::"), std::string::npos) << text;
    EXPECT_NE(text.find("velkor :: runtime :: Builder"), std::string::npos) << text;
}

// Nesting far beyond the parser's bound gives an ordinary outcome, never a
// stack overflow: the value and the body are never descended into, a type is
// given up on with an error.
TEST(ExpandRoad, DeepNestingEndsInAnOrdinaryOutcome) {
    const size_t depth = 50000;
    const std::string deep = std::string(depth, '(') + "1" + std::string(depth, ')');
    const std::string deep_type = std::string(depth, '(') + "u8" + std::string(depth, ')');
    struct Case {
        std::string args, item, message;
    };
    const std::vector<Case> cases = {
        {"worker_threads = " + deep, "async fn f() {}", "Must be a literal"},
        {"", "async fn f() { let _ = " + deep + "; }", ""},
        {"name = " + deep, "async fn f() {}", "Must be a literal"},
        {"", "async fn f() -> " + deep_type + " {}", "nesting too deep"},
    };
    for (const Case& c : cases) {
        EntryInput input(c.args, c.item);
        auto split = split_errors(entry::main(input.args.stream, input.item.stream, true));
        EXPECT_EQ(split.error_count, c.message.empty() ? 0 : 1) << c.message;
        EXPECT_EQ(split.message, c.message);
    }
}

TEST(TokenStreamWithError, AppendsOneCompileErrorAtTheErrorSpans) {
    EntryInput input("", "fn f() {}");
    tokens::Span a = input.item.stream.cursor().tree().span();
    tokens::Span b = input.item.stream.cursor().next().next().tree().span();
    TokenStream out = entry::token_stream_with_error(input.item.stream, syntax::SyntaxError("bad \"x\"", a, b));
    auto split = split_errors(out);
    EXPECT_EQ(split.error_count, 1);
    EXPECT_EQ(split.message, "bad \"x\"");
    EXPECT_EQ(input.start(split.start), "item 1:1");
    EXPECT_EQ(input.end(split.end), "item 1:6");
    EXPECT_TRUE(tokens::same_tokens(split.rest.cursor(), input.item.stream.cursor()));
}

}  // namespace
