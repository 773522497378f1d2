/*
 * Turns an attribute's two texts into token streams, runs them through the item parser and
 * build_config, and flattens what comes out into one line that a test can compare. Spans are
 * resolved by asking the argument map first and the item map second, which works because their
 * index ranges do not overlap. A separate helper walks an expansion's top-level trees to part
 * ordinary tokens from compile errors.
 */
#include "entry_cases.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace testing_support {

using tokens::Span;
using tokens::TokenStream;

// The ranges stay disjoint only while the arguments use fewer than 1000 span indexes; beyond that
// an item span could be found in the argument map.
EntryInput::EntryInput(std::string_view args_text, std::string_view item_text)
    : args(rust(args_text, 1)), item(rust(item_text, 1000)) {}

std::string EntryInput::start(Span span) const {
    if (span.loc == 0) return "call_site";
    if (args.map.find(span)) return "args " + args.start(span);
    if (item.map.find(span)) return "item " + item.start(span);
    return "?";
}

std::string EntryInput::end(Span span) const {
    if (span.loc == 0) return "call_site";
    if (args.map.find(span)) return "args " + args.end(span);
    if (item.map.find(span)) return "item " + item.end(span);
    return "?";
}

std::string EntryInput::describe(const syntax::SyntaxError& error) const {
    return std_string(error.message()) + " @ " + start(error.start()) + ".." + end(error.end());
}

entry::ItemFn parse_item(const EntryInput& input) {
    auto parsed = syntax::parse_all(input.item.stream, entry::ItemFn::parse);
    if (!parsed) {
        ADD_FAILURE() << "item does not parse: " << input.describe(parsed.error());
        // ADD_FAILURE does not end the function, so a default item is returned and the test runs
        // on, already marked as failed.
        return entry::ItemFn{};
    }
    return std::move(parsed).value();
}

syntax::Result<entry::FinalConfig> configure(const EntryInput& input, bool is_test, bool multi_thread_available) {
    entry::ItemFn item = parse_item(input);
    auto list = syntax::parse_all(input.args.stream, syntax::parse_meta_list);
    // A syntax error in the arguments leaves by the same Result as a configuration error, so both
    // are described alike.
    if (!list) return std::move(list).error();
    return entry::build_config(item, std::move(list).value(), is_test, multi_thread_available);
}

std::string describe(const entry::FinalConfig& config) {
    std::string out;
    switch (config.flavor) {
        case entry::RuntimeFlavor::CurrentThread: out = "current_thread"; break;
        case entry::RuntimeFlavor::MultiThread: out = "multi_thread"; break;
        case entry::RuntimeFlavor::Local: out = "local"; break;
    }
    if (config.worker_threads) out += " workers=" + std::to_string(*config.worker_threads);
    // An optional bool: an explicit `false` prints ` paused=false`, an absent setting prints
    // nothing.
    if (config.start_paused) out += *config.start_paused ? " paused=true" : " paused=false";
    if (config.unhandled_panic) {
        out += *config.unhandled_panic == entry::UnhandledPanic::Ignore ? " panic=ignore" : " panic=shutdown_runtime";
    }
    if (config.name) out += " name=\"" + *config.name + "\"";
    if (config.crate_name) {
        TokenStream path;
        config.crate_name->to_tokens(path);
        out += " crate=" + path.to_string();
    }
    return out;
}

std::string describe(const EntryInput& input, const syntax::Result<entry::FinalConfig>& result) {
    return result ? describe(result.value()) : input.describe(result.error());
}

namespace {

// The content of a plain string literal: quotes dropped, `\"` and `\\` undone.
std::string decode_message(std::string_view literal) {
    std::string out;
    if (literal.size() < 2) return out;
    for (size_t i = 1; i + 1 < literal.size(); ++i) {
        // A backslash yields the next character as it stands, so `\n` would give `n`. The bound
        // keeps the closing quote from being taken as the escaped character.
        if (literal[i] == '\\' && i + 2 < literal.size()) ++i;
        out += literal[i];
    }
    return out;
}

}  // namespace

SplitOutput split_errors(const TokenStream& output) {
    // Top-level trees; a compile error is `: : core : : compile_error ! { "..." }`.
    std::vector<tokens::TreeRef> trees;
    for (tokens::Cursor c = output.cursor(); !c.eof(); c = c.next()) trees.push_back(c.tree());

    SplitOutput split;
    size_t cut = trees.size();
    // Five trees precede `compile_error`: two colons, `core`, two colons. With the error at the
    // very start i is 5, `core` is at i - 3 = 2 and the first colon at i - 5 = 0.
    for (size_t i = 5; i + 2 < trees.size(); ++i) {
        if (!trees[i].is_ident("compile_error") || !trees[i + 1].is_punct('!') ||
            !trees[i + 2].is_group(tokens::Delimiter::Brace) || !trees[i - 3].is_ident("core")) {
            continue;
        }
        // Only the first error sets the cut, the spans and the message; later ones just raise the
        // count.
        if (split.error_count++ == 0) {
            cut = i - 5;
            split.start = trees[i - 5].span();
            split.end = trees[i + 2].span();
            tokens::Cursor inside = tokens::Cursor(&output, trees[i + 2].index(), trees[i + 2].end_index()).inside();
            if (!inside.eof()) split.message = decode_message(std_string(inside.tree().text()));
        }
    }
    // Everything from the first error on is dropped, ordinary tokens included. Without an error,
    // `cut` is still the tree count and the whole output is copied.
    for (size_t i = 0; i < cut; ++i) split.rest.push_tree(trees[i]);
    return split;
}

}  // namespace testing_support
