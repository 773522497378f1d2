// Runtime configuration, the option setters and the literal parsers: option
// texts, the cross-checks of Configuration::build, and every setter message
// with the place it points at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry/entry.hpp"
#include "entry_cases.hpp"

namespace {

using entry::RuntimeFlavor;
using entry::UnhandledPanic;
using testing_support::describe;
using testing_support::EntryInput;

// The text opens with the backtick that closes the quoted name, so a case writes "No such runtime
// flavor `" plus the rejected text in front of it. The setter cases further down append " @ " and
// a place to the same tail.
constexpr std::string_view kNoSuchFlavor =
    "`. The runtime flavors are `current_thread`, `local`, and `multi_thread`.";

TEST(RuntimeFlavorFromStr, NamesAndMessages) {
    struct Case {
        std::string_view text;
        base::Opt<RuntimeFlavor> flavor;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"current_thread", RuntimeFlavor::CurrentThread, ""},
        {"multi_thread", RuntimeFlavor::MultiThread, ""},
        {"local", RuntimeFlavor::Local, ""},
        {"single_thread", base::none, "The single threaded runtime flavor is called `current_thread`."},
        {"basic_scheduler", base::none, "The `basic_scheduler` runtime flavor has been renamed to `current_thread`."},
        {"threaded_scheduler", base::none,
         "The `threaded_scheduler` runtime flavor has been renamed to `multi_thread`."},
        // Compared exactly: no case folding, no trimming.
        {"Local", base::none, "No such runtime flavor `Local" + std::string(kNoSuchFlavor)},
        {"single_threaded", base::none, "No such runtime flavor `single_threaded" + std::string(kNoSuchFlavor)},
        {" local", base::none, "No such runtime flavor ` local" + std::string(kNoSuchFlavor)},
        {"", base::none, "No such runtime flavor `" + std::string(kNoSuchFlavor)},
        {"a\"b", base::none, "No such runtime flavor `a\"b" + std::string(kNoSuchFlavor)},
    };
    for (const Case& c : cases) {
        auto r = entry::runtime_flavor_from_str(c.text);
        EXPECT_EQ(r.value, c.flavor) << c.text;
        EXPECT_EQ(r.error, c.error) << c.text;
    }
}

TEST(UnhandledPanicFromStr, NamesAndMessages) {
    EXPECT_EQ(entry::unhandled_panic_from_str("ignore").value, UnhandledPanic::Ignore);
    EXPECT_EQ(entry::unhandled_panic_from_str("shutdown_runtime").value, UnhandledPanic::ShutdownRuntime);
    // Differs from an accepted name only in its capital letter, which is enough to refuse it. The
    // message repeats the text as written.
    auto r = entry::unhandled_panic_from_str("Ignore");
    EXPECT_FALSE(r.value);
    EXPECT_EQ(r.error,
              "No such unhandled panic behavior `Ignore`. The unhandled panic behaviors are `ignore` and "
              "`shutdown_runtime`.");
}

// The macro name follows the first constructor argument alone; the second, multi-thread
// availability, changes nothing in it. The fallback configuration describes as a bare
// `current_thread`, with no option set beside the flavor.
TEST(Configuration, MacroNameAndFallback) {
    EXPECT_EQ(entry::Configuration(false, true).macro_name(), "velkor::main");
    EXPECT_EQ(entry::Configuration(false, false).macro_name(), "velkor::main");
    EXPECT_EQ(entry::Configuration(true, true).macro_name(), "velkor::test");
    EXPECT_EQ(entry::Configuration(true, false).macro_name(), "velkor::test");
    EXPECT_EQ(describe(entry::fallback_config()), "current_thread");
}

// One attribute on `async fn f() {}`: its arguments, which macro, and what
// the configuration comes to (the FinalConfig, or the error and its place).
struct BuildCase {
    // Only a view, so the text must outlive the case. The tables below pass string literals, which
    // do.
    std::string_view args;
    bool is_test;
    bool multi_thread_available;
    // On success this is the flavor followed by the options that were set, such as `multi_thread
    // workers=2`. On failure it is "message @ start..end", with columns counted from 1 and the end
    // column included: the lone `4` in `worker_threads = 4` is `args 1:18..args 1:18`.
    std::string expected;
};

// Each case gets its own input, which `describe` also needs to turn an error's spans into places.
// A mismatch is labelled like an invocation, for instance `main_rt(worker_threads = 4)`, and the
// remaining cases still run.
void run_cases(const std::vector<BuildCase>& cases) {
    for (const BuildCase& c : cases) {
        EntryInput input(c.args, "async fn f() {}");
        EXPECT_EQ(describe(input, testing_support::configure(input, c.is_test, c.multi_thread_available)), c.expected)
            << (c.is_test ? "test" : "main") << (c.multi_thread_available ? "" : "_rt") << "(" << c.args << ")";
    }
}

// Readable names for the two flags of a case. `kMain` and `kRt` are both false and `kTest` and
// `kMulti` both true, so the compiler will not notice if the two columns are swapped.
constexpr bool kMain = false, kTest = true, kRt = false, kMulti = true;

// Used when no flavor was written and the default turns out to be unavailable. The place is the
// call site, not a token of the argument list.
const std::string kDefaultNeedsFeature =
    "The default runtime flavor is `multi_thread`, but the `rt-multi-thread` feature is disabled. @ "
    "call_site..call_site";
// Used when the flavor was written out. It too points at the call site, although there is a flavor
// literal it could have named.
const std::string kFlavorNeedsFeature =
    "The runtime flavor `multi_thread` requires the `rt-multi-thread` feature. @ call_site..call_site";

// Without a flavor, main resolves to `multi_thread` and test to `current_thread`. Switching the
// feature off therefore breaks a bare main but not a bare test, and main is refused rather than
// quietly moved to another flavor.
TEST(ConfigurationBuild, FlavorsDefaultsAndTheFeatureSwitch) {
    run_cases({
        {"", kMain, kMulti, "multi_thread"},
        {"", kTest, kMulti, "current_thread"},
        {"", kMain, kRt, kDefaultNeedsFeature},
        {"", kTest, kRt, "current_thread"},
        {R"(flavor = "multi_thread")", kMain, kRt, kFlavorNeedsFeature},
        {R"(flavor = "multi_thread")", kTest, kRt, kFlavorNeedsFeature},
        {R"(flavor = "multi_thread")", kTest, kMulti, "multi_thread"},
        {R"(flavor = "current_thread")", kMain, kRt, "current_thread"},
        {R"(flavor = "local")", kMain, kRt, "local"},
        // The feature is reported whatever else MultiThread brings along.
        {"worker_threads = 4", kMain, kRt, kDefaultNeedsFeature},
        {"start_paused = true", kMain, kRt, kDefaultNeedsFeature},
        {R"(name = "n", crate = "::velkor")", kMain, kMulti, R"(multi_thread name="n" crate=:: velkor)"},
    });
}

// Checks made once the flavor is settled, whether written or defaulted. `worker_threads = 4` alone
// fails for a test because its default is `current_thread`, while `start_paused = true` alone
// fails for main because its default is `multi_thread`. The error points at the value of the
// offending option, not at its name or at the flavor.
TEST(ConfigurationBuild, OptionsAgainstTheFlavor) {
    // These prefixes stop at `#[` because the rest of the advice names the macro in use,
    // `velkor::main` or `velkor::test`, which differs from case to case.
    const std::string workers = "The `worker_threads` option requires the `multi_thread` runtime flavor. Use `#[";
    const std::string paused = "The `start_paused` option requires the `current_thread` runtime flavor. Use `#[";
    const std::string panic = "The `unhandled_panic` option requires the `current_thread` runtime flavor. Use `#[";
    // The `local` flavor sits between the other two: it refuses `worker_threads` as
    // `current_thread` does, yet accepts `start_paused` and `unhandled_panic`, although their
    // messages mention only `current_thread`.
    run_cases({
        {R"(flavor = "current_thread", worker_threads = 4)", kMain, kMulti,
         workers + "velkor::main(flavor = \"multi_thread\")]` @ args 1:45..args 1:45"},
        {R"(flavor = "current_thread", worker_threads = 4)", kTest, kMulti,
         workers + "velkor::test(flavor = \"multi_thread\")]` @ args 1:45..args 1:45"},
        {R"(flavor = "local", worker_threads = 4)", kTest, kRt,
         workers + "velkor::test(flavor = \"multi_thread\")]` @ args 1:36..args 1:36"},
        {"worker_threads = 4", kTest, kMulti,
         workers + "velkor::test(flavor = \"multi_thread\")]` @ args 1:18..args 1:18"},
        {R"(flavor = "multi_thread", worker_threads = 2)", kTest, kMulti, "multi_thread workers=2"},
        {"start_paused = true", kMain, kMulti,
         paused + "velkor::main(flavor = \"current_thread\")]` @ args 1:16..args 1:19"},
        {R"(unhandled_panic = "ignore")", kMain, kMulti,
         panic + "velkor::main(flavor = \"current_thread\")]` @ args 1:19..args 1:26"},
        {R"(flavor = "local", start_paused = true, unhandled_panic = "shutdown_runtime")", kMain, kMulti,
         "local paused=true panic=shutdown_runtime"},
        {R"(start_paused = false, unhandled_panic = "ignore")", kTest, kRt,
         "current_thread paused=false panic=ignore"},
        // Both forbidden: start_paused is checked first; false counts as present.
        {R"(flavor = "multi_thread", start_paused = false, unhandled_panic = "ignore")", kMain, kMulti,
         paused + "velkor::main(flavor = \"current_thread\")]` @ args 1:41..args 1:45"},
    });
}

const std::string kNotZero = "`worker_threads` may not be 0.";

// Radix prefixes, underscores and type suffixes are resolved before the value is judged: `0o17` is
// 1*8 + 7 = 15, and `0b101u8` is 5. Zero is likewise refused by value, so `0x0` and `0_0` fail
// like `0`. The largest accepted number is 2^64 - 1; one more is an integer literal that no longer
// fits and gets the longer message.
TEST(Setters, IntegerOption) {
    run_cases({
        {R"(flavor = "multi_thread", worker_threads = 0x10)", kMain, kMulti, "multi_thread workers=16"},
        {R"(flavor = "multi_thread", worker_threads = 1_000)", kMain, kMulti, "multi_thread workers=1000"},
        {R"(flavor = "multi_thread", worker_threads = 0b101u8)", kMain, kMulti, "multi_thread workers=5"},
        {"worker_threads = 0o17", kMain, kMulti, "multi_thread workers=15"},
        {"worker_threads = 18446744073709551615", kMain, kMulti, "multi_thread workers=18446744073709551615"},
        {"worker_threads = 0", kMain, kMulti, kNotZero + " @ args 1:18..args 1:18"},
        {"worker_threads = 0x0", kMain, kMulti, kNotZero + " @ args 1:18..args 1:20"},
        {"worker_threads = 0_0", kMain, kMulti, kNotZero + " @ args 1:18..args 1:20"},
        {"worker_threads = 18446744073709551616", kMain, kMulti,
         "Failed to parse value of `worker_threads` as integer: number too large to fit in target type @ "
         "args 1:18..args 1:37"},
        {R"(worker_threads = "4")", kMain, kMulti,
         "Failed to parse value of `worker_threads` as integer. @ args 1:18..args 1:20"},
        {"worker_threads = 4.0", kMain, kMulti,
         "Failed to parse value of `worker_threads` as integer. @ args 1:18..args 1:20"},
        // The letter case of the option name plays no part in the message.
        {"Worker_Threads = true", kMain, kMulti,
         "Failed to parse value of `worker_threads` as integer. @ args 1:18..args 1:21"},
    });
}

// The kind of the literal decides first: `"true"` is no bool, `1` is no bool, and byte strings, C
// strings and characters are no strings. Only then is the decoded content looked up, so a wrong
// name gives the lookup's own message at the literal's place.
TEST(Setters, BoolAndStringOptions) {
    // The C++ raw strings hand backslashes on untouched. In `"lo\x63al"` the escape reaches the
    // option parser as written and becomes `c` there, which gives `local`.
    run_cases({
        {R"(start_paused = "true")", kTest, kMulti,
         "Failed to parse value of `start_paused` as bool. @ args 1:16..args 1:21"},
        {"start_paused = 1", kTest, kMulti, "Failed to parse value of `start_paused` as bool. @ args 1:16..args 1:16"},
        {R"(flavor = r"local")", kMain, kMulti, "local"},
        {R"(flavor = r#"local"#)", kMain, kMulti, "local"},
        {R"(flavor = "lo\x63al")", kMain, kMulti, "local"},
        {"flavor = 'x'", kMain, kMulti, "Failed to parse value of `flavor` as string. @ args 1:10..args 1:12"},
        {R"(name = b"x")", kTest, kMulti, "Failed to parse value of `name` as string. @ args 1:8..args 1:11"},
        {R"(name = c"x")", kTest, kMulti, "Failed to parse value of `name` as string. @ args 1:8..args 1:11"},
        {"name = 1", kTest, kMulti, "Failed to parse value of `name` as string. @ args 1:8..args 1:8"},
        {"unhandled_panic = false", kTest, kMulti,
         "Failed to parse value of `unhandled_panic` as string. @ args 1:19..args 1:23"},
        {R"(name = "")", kTest, kMulti, R"(current_thread name="")"},
        // parse_string ignores a suffix.
        {R"(name = "worker"x)", kTest, kMulti, R"(current_thread name="worker")"},
        {R"(flavor = "single_thread")", kMain, kMulti,
         "The single threaded runtime flavor is called `current_thread`. @ args 1:10..args 1:24"},
        {R"(flavor = "Local")", kMain, kMulti, "No such runtime flavor `Local" + std::string(kNoSuchFlavor) +
                                                   " @ args 1:10..args 1:16"},
        {R"(unhandled_panic = "ignore")", kTest, kMulti, "current_thread panic=ignore"},
        {R"(unhandled_panic = "Ignore")", kTest, kMulti,
         "No such unhandled panic behavior `Ignore`. The unhandled panic behaviors are `ignore` and "
         "`shutdown_runtime`. @ args 1:19..args 1:26"},
    });
}

// Accepted paths are described as tokens, hence the spaces around `::`. Generic arguments, a
// trailing `::` and empty text are all refused, and a literal carrying both an escape and a suffix
// fails even though its decoded text reads `velkor`. Places count source characters, so that
// literal spans 14 columns, 9 to 22.
TEST(Setters, PathOption) {
    // What follows this prefix tells two failures apart: a colon and the quoted value when a
    // string does not hold a path, a plain full stop when the literal is not a string at all.
    const std::string failed = "Failed to parse value of `crate` as path";
    run_cases({
        {R"(crate = "::velkor")", kTest, kMulti, "current_thread crate=:: velkor"},
        {R"(crate = "my_rt::velkor")", kTest, kMulti, "current_thread crate=my_rt :: velkor"},
        {R"(crate = "crate::rt")", kTest, kMulti, "current_thread crate=crate :: rt"},
        {R"(crate = "velkor::")", kTest, kMulti, failed + ": \"velkor::\" @ args 1:9..args 1:18"},
        {R"(crate = "a b")", kTest, kMulti, failed + ": \"a b\" @ args 1:9..args 1:13"},
        {R"(crate = "")", kTest, kMulti, failed + ": \"\" @ args 1:9..args 1:10"},
        {R"(crate = "velkor<u8>")", kTest, kMulti, failed + ": \"velkor<u8>\" @ args 1:9..args 1:20"},
        // Text that does not even lex.
        {R"(crate = "velkor /* open")", kTest, kMulti, failed + ": \"velkor /* open\" @ args 1:9..args 1:24"},
        // The value is quoted decoded and without its suffix.
        {R"(crate = "vel\x6bor"sfx)", kTest, kMulti, failed + ": \"velkor\" @ args 1:9..args 1:22"},
        {"crate = 5", kTest, kMulti, failed + ". @ args 1:9..args 1:9"},
        {R"(crate = b"velkor")", kTest, kMulti, failed + ". @ args 1:9..args 1:17"},
    });
}

// The path is parsed out of the text inside a literal, so its tokens have no source position of
// their own. Each must take the span of the whole literal, quotes included, which lets an error
// about the path point at what the user wrote.
TEST(Setters, CratePathTokensCarryTheLiteralSpan) {
    EntryInput input(R"(crate = "::a::b")", "async fn f() {}");
    auto config = testing_support::configure(input, true, true);
    // Has to stop the test on failure, since `value()` is read just below.
    ASSERT_TRUE(config) << input.describe(config.error());
    tokens::TokenStream path;
    config.value().crate_name->to_tokens(path);
    // Also guards the loop: an empty stream would run it zero times and pass without checking a
    // single span.
    ASSERT_EQ(path.to_string(), ":: a :: b");
    for (tokens::Cursor c = path.cursor(); !c.eof(); c = c.next()) {
        EXPECT_EQ(input.start(c.tree().span()), "args 1:9");
        EXPECT_EQ(input.end(c.tree().span()), "args 1:16");
    }
}

// Each second value is either unacceptable in itself or a plain repeat, yet the answer is the
// duplicate message in every case. Reading the value first would report `worker_threads = 0` as
// zero instead. The place is the second value, and `Name` counts as a repeat of `name`.
TEST(Setters, SecondUseIsReportedBeforeItsValueIsRead) {
    const std::vector<std::pair<std::string_view, std::string>> cases = {
        {R"(flavor = "local", flavor = 5)", "`flavor` set multiple times. @ args 1:28..args 1:28"},
        {R"(flavor = "local", flavor = "local")", "`flavor` set multiple times. @ args 1:28..args 1:34"},
        {R"(worker_threads = 2, worker_threads = 0)", "`worker_threads` set multiple times. @ args 1:38..args 1:38"},
        {"start_paused = true, start_paused = 1", "`start_paused` set multiple times. @ args 1:37..args 1:37"},
        {R"(crate = "a", crate = "b c")", "`crate` set multiple times. @ args 1:22..args 1:26"},
        {R"(unhandled_panic = "ignore", unhandled_panic = "")",
         "`unhandled_panic` set multiple times. @ args 1:47..args 1:48"},
        {R"(name = "a", Name = 'b')", "`name` set multiple times. @ args 1:20..args 1:22"},
    };
    for (const auto& [args, expected] : cases) {
        EntryInput input(args, "async fn f() {}");
        EXPECT_EQ(describe(input, testing_support::configure(input, true, true)), expected) << args;
    }
}

// A failed setter leaves its field unset: the first value stays, a refused
// one is never stored.
TEST(Setters, FailureLeavesTheConfigurationUnchanged) {
    // Parses the text as a single literal through the argument stream. The input lives only for
    // the duration of the call, while the returned literal is used afterwards. If parsing fails,
    // the expectation records it and a default literal lets the test go on.
    auto literal = [](std::string_view text) {
        EntryInput input(text, "async fn f() {}");
        auto lit = syntax::parse_all(input.args.stream, syntax::parse_lit);
        EXPECT_TRUE(lit) << text;
        return lit ? lit.value() : syntax::Lit{};
    };
    // One object takes all the calls, and their order is the test. The refused `0` and `"nope"`
    // come first: had either been stored, the valid values after them would be rejected as set
    // twice.
    entry::Configuration config(true, true);
    EXPECT_FALSE(config.set_worker_threads(literal("0"), tokens::Span::call_site()));
    EXPECT_FALSE(config.set_flavor(literal("\"nope\""), tokens::Span::call_site()));
    EXPECT_TRUE(config.set_flavor(literal("\"multi_thread\""), tokens::Span::call_site()));
    EXPECT_TRUE(config.set_worker_threads(literal("3"), tokens::Span::call_site()));
    // A valid name, refused only because the flavor is already set. If it replaced the first one,
    // `build` would fail, since `worker_threads` needs `multi_thread`.
    EXPECT_FALSE(config.set_flavor(literal("\"local\""), tokens::Span::call_site()));
    auto built = config.build();
    ASSERT_TRUE(built);
    EXPECT_EQ(describe(built.value()), "multi_thread workers=3");
}

// Builds the literal by hand to reach the `Verbatim` kind directly. Where a string is wanted its
// raw text is taken as the value, with no quotes to strip.
TEST(Setters, UnclassifiedLiteralPassesAsItsText) {
    syntax::Lit odd;
    odd.kind = syntax::LitKind::Verbatim;
    odd.text = "local";
    entry::Configuration config(false, true);
    EXPECT_TRUE(config.set_flavor(odd, tokens::Span::call_site()));
    odd.text = "9q";
    EXPECT_TRUE(config.set_name(odd, tokens::Span::call_site()));
    auto built = config.build();
    ASSERT_TRUE(built);
    // Main would default to `multi_thread` here, so seeing `local` shows that the flavor came from
    // the literal's text.
    EXPECT_EQ(describe(built.value()), R"(local name="9q")");
    // Refused wherever another kind than string is required.
    EXPECT_EQ(entry::parse_int(odd, tokens::Span::call_site(), "worker_threads").error().message(),
              "Failed to parse value of `worker_threads` as integer.");
    // A path needs a real string literal, so the leniency shown for the flavor and the name does
    // not extend here. The message ends without quoting the text, as it does for `crate = 5`.
    EXPECT_EQ(entry::parse_path(odd, tokens::Span::call_site(), "crate").error().message(),
              "Failed to parse value of `crate` as path.");
}

}  // namespace
