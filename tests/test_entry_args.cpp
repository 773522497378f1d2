// Reading the attribute's arguments: the missing `async`, the shape of each
// meta item, lowercased names and the messages for bare names and lists,
// each with the place it points at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry/entry.hpp"
#include "entry_cases.hpp"
#include "invisible_groups.hpp"

namespace {

using testing_support::describe;
using testing_support::EntryInput;
using tokens::TokenStream;

// One attribute reading: the argument text, whether it stands for `test` or `main`, and the single
// line that describe must give, be it a configuration or an error with its place.
struct ArgsCase {
    std::string_view args;
    bool is_test;
    std::string expected;
};

// Each row gets a fresh input, and the multi-thread runtime is always reported as available.
// EXPECT_EQ lets the later rows run after a mismatch.
void run_cases(const std::vector<ArgsCase>& cases, std::string_view item = "async fn f() {}") {
    for (const ArgsCase& c : cases) {
        EntryInput input(c.args, item);
        EXPECT_EQ(describe(input, testing_support::configure(input, c.is_test, true)), c.expected)
            << (c.is_test ? "test" : "main") << "(" << c.args << ") on " << item;
    }
}

// Names for the is_test flag, which also decides whether a message says `velkor::main` or
// `velkor::test`.
constexpr bool kMain = false, kTest = true;

// `name` is given as the message shows it, lowercased, and `where` as the two described ends
// joined by `..`.
std::string unknown(std::string_view name, std::string_view where) {
    return "Unknown attribute " + std::string(name) +
           " is specified; expected one of: `flavor`, `worker_threads`, `start_paused`, `crate`, `unhandled_panic`, "
           "`name`. @ " +
           std::string(where);
}

// The arguments in the first two rows are wrong as well, yet the item's error wins. It points at
// the `fn` keyword, with the end column on its last character: in `pub unsafe fn f() {}` that is
// 12 to 13.
TEST(BuildConfig, MissingAsyncComesBeforeAnyItem) {
    const std::string missing = "the `async` keyword is missing from the function declaration @ ";
    run_cases({{"runtime = 1", kMain, missing + "item 1:1..item 1:2"},
               {"flavor(x), worker_threads = 0", kTest, missing + "item 1:1..item 1:2"}},
              "fn f() {}");
    run_cases({{"", kMain, missing + "item 1:12..item 1:13"}}, "pub unsafe fn f() {}");
}

// Messages show the lowercased name, while the place covers the whole item as written. Columns
// count characters, not bytes: `Δ = 1` ends at column 5 although `Δ` takes two bytes in UTF-8.
TEST(BuildConfig, NamesAreLowercasedBeforeMatching) {
    run_cases({
        {R"(Flavor = "current_thread")", kMain, "current_thread"},
        {R"(FLAVOR = "local", NAME = "x")", kMain, R"(local name="x")"},
        {"Runtime = 1", kMain, unknown("runtime", "args 1:1..args 1:11")},
        // The full Unicode mapping, final sigma included.
        {"Δ = 1", kMain, unknown("δ", "args 1:1..args 1:5")},
        {"ΑΣ = 1", kMain, unknown("ας", "args 1:1..args 1:6")},
        // A raw identifier keeps its prefix, so it names no option.
        {R"(r#flavor = "local")", kMain, unknown("r#flavor", "args 1:1..args 1:18")},
        {R"(r#Crate = "x")", kMain, unknown("r#crate", "args 1:1..args 1:13")},
    });
}

// The rows fix the order of the checks: first the name must be a single plain identifier, then the
// value a literal, and only then is the name looked up. So `a::b = x` complains about the
// identifier and `core_threads = n` about the literal, and the rename hint needs a valid value as
// in `core_threads = 4`. An unknown name is reported over the whole item, a bad value over the
// value alone: the `0` in `worker_threads = 0` is 18 to 18.
TEST(BuildConfig, NameValueItems) {
    const std::string literal = "Must be a literal @ ";
    const std::string ident = "Must have specified ident @ ";
    run_cases({
        // The value's form is tested before the name.
        {"flavor = current_thread", kMain, literal + "args 1:10..args 1:23"},
        {"core_threads = n", kMain, literal + "args 1:16..args 1:16"},
        {"runtime = x", kMain, literal + "args 1:11..args 1:11"},
        {"worker_threads = -1", kMain, literal + "args 1:18..args 1:19"},
        {"worker_threads = (4)", kMain, literal + "args 1:18..args 1:20"},
        {"name = a.b(c)", kMain, literal + "args 1:8..args 1:13"},
        {"core_threads = 4", kMain,
         "Attribute `core_threads` is renamed to `worker_threads` @ args 1:1..args 1:16"},
        {R"(runtime::flavor = "local")", kMain, ident + "args 1:1..args 1:25"},
        {R"(::flavor = "local")", kMain, ident + "args 1:1..args 1:18"},
        {"a::b = x", kMain, ident + "args 1:1..args 1:8"},
        // The first failure ends the reading, and what was set is dropped.
        {"runtime = 1, flavor = 2", kMain, unknown("runtime", "args 1:1..args 1:11")},
        {R"(flavor = "local", runtime = 1)", kMain, unknown("runtime", "args 1:19..args 1:29")},
        {R"(worker_threads = 0, runtime = 1)", kMain, "`worker_threads` may not be 0. @ args 1:18..args 1:18"},
    });
}

// Old and current flavor names get a hint with the full spelling, and real options are told that
// they need an argument. Neighbouring names differ: `single_threaded` gets a hint but
// `single_thread` is unknown, bare `local` is unknown although it is a valid flavor value, and
// bare `core_threads` gets no rename message.
TEST(BuildConfig, BareNamesAreAlwaysErrors) {
    // The message is kept in pieces because the attribute's own name, `main` or `test`, stands in
    // the middle of it.
    const std::string multi = "Set the runtime flavor with #[velkor::";
    const std::string tail_multi = "(flavor = \"multi_thread\")].";
    const std::string tail_current = "(flavor = \"current_thread\")].";
    run_cases({
        {"multi_thread", kTest, multi + "test" + tail_multi + " @ args 1:1..args 1:12"},
        {"multi_thread", kMain, multi + "main" + tail_multi + " @ args 1:1..args 1:12"},
        {"Threaded_Scheduler", kMain, multi + "main" + tail_multi + " @ args 1:1..args 1:18"},
        {"current_thread", kMain, multi + "main" + tail_current + " @ args 1:1..args 1:14"},
        {"basic_scheduler", kTest, multi + "test" + tail_current + " @ args 1:1..args 1:15"},
        {"single_threaded", kMain, multi + "main" + tail_current + " @ args 1:1..args 1:15"},
        {"single_thread", kMain, unknown("single_thread", "args 1:1..args 1:13")},
        {"local", kMain, unknown("local", "args 1:1..args 1:5")},
        {"core_threads", kMain, unknown("core_threads", "args 1:1..args 1:12")},
        {"Flavor", kMain, "The `flavor` attribute requires an argument. @ args 1:1..args 1:6"},
        {"worker_threads", kMain, "The `worker_threads` attribute requires an argument. @ args 1:1..args 1:14"},
        {"start_paused", kMain, "The `start_paused` attribute requires an argument. @ args 1:1..args 1:12"},
        {"unhandled_panic", kMain, "The `unhandled_panic` attribute requires an argument. @ args 1:1..args 1:15"},
        {"name", kMain, "The `name` attribute requires an argument. @ args 1:1..args 1:4"},
        {"runtime::flavor", kMain, "Must have specified ident @ args 1:1..args 1:15"},
        {R"(flavor = "local", multi_thread)", kMain, multi + "main" + tail_multi + " @ args 1:19..args 1:30"},
    });
}

// The form is rejected before its name is looked at: `runtime::flavor(x)` gets this message and
// not the one about the identifier. Parentheses, brackets and braces count alike, and a valid
// option before the list does not help.
TEST(BuildConfig, ListItemsAreNeverOptions) {
    const std::string list = "Unknown attribute inside the macro @ ";
    run_cases({
        {R"(flavor("local"))", kMain, list + "args 1:1..args 1:15"},
        {"Flavor(x)", kMain, list + "args 1:1..args 1:9"},
        {"runtime::flavor(x)", kMain, list + "args 1:1..args 1:18"},
        {"flavor[x]", kTest, list + "args 1:1..args 1:9"},
        {R"(name = "n", flavor { x })", kTest, list + "args 1:13..args 1:24"},
    });
}

// A declarative macro forwards `$value:literal` or `$value:expr` in an
// invisible group; the literal inside is still the option's value.
TEST(BuildConfig, ValueInsideAnInvisibleGroup) {
    // The argument text is empty because its stream is replaced below by one built by hand; the
    // item is still lexed normally.
    EntryInput input("", "async fn f() {}");
    auto args_with = [](std::string_view literal) {
        TokenStream args;
        args.push_ident("flavor", tokens::Span::from_index(1));
        args.push_punct('=', tokens::Spacing::Alone, tokens::Span::from_index(2));
        // The group takes span 3 and the literal inside it span 4, so a test can tell which of the
        // two an error points at.
        uint32_t g = args.open_group(tokens::Delimiter::None, tokens::Span::from_index(3));
        args.push_literal(literal, tokens::Span::from_index(4));
        args.close_group(g);
        return args;
    };
    input.args.stream = args_with("\"local\"");
    EXPECT_EQ(describe(input, testing_support::configure(input, false, true)), "local");
    input.args.stream = args_with("\"nope\"");
    auto config = testing_support::configure(input, false, true);
    ASSERT_FALSE(config);
    // The error must point at the literal and not at the group around it. The span is compared
    // directly, since the source map belongs to the empty argument text and knows no place for it.
    EXPECT_EQ(config.error().start(), tokens::Span::from_index(4));
}

// `#[velkor::main($m)]` with `$m:meta`, or `$p = ...` with `$p:path`: the
// items inside the groups are read as written out.
TEST(BuildConfig, ItemsInsideInvisibleGroups) {
    EntryInput input("", "async fn f() {}");
    // The groups wrap different parts: a whole item, only the name, an item two groups deep, or
    // only the value. Columns count the written `$[` too, so in `$[flavor = "nope"]` the value
    // runs from 12 to 17.
    const struct {
        const char* args;
        const char* config;
    } cases[] = {
        {"$[flavor = \"multi_thread\"], $[worker_threads] = 2", "multi_thread workers=2"},
        {"$[$[flavor = \"local\"]], name = $[\"n\"]", "local name=\"n\""},
        {"$[flavor = \"nope\"]", "No such runtime flavor `nope`. The runtime flavors are `current_thread`, "
                                 "`local`, and `multi_thread`. @ args 1:12..args 1:17"},
        {"$[multi_thread]", "Set the runtime flavor with #[velkor::main(flavor = \"multi_thread\")]. @ "
                            "args 1:3..args 1:14"},
    };
    for (const auto& c : cases) {
        // Must come before the stream is replaced: the assignment sets both map and stream, and in
        // the other order the plain bracket groups would overwrite the invisible ones.
        input.args = testing_support::rust(c.args);  // its source map; the same spans
        input.args.stream = testing_support::with_invisible_groups(c.args);
        EXPECT_EQ(describe(input, testing_support::configure(input, false, true)), c.config) << c.args;
    }
}

}  // namespace
