// Helpers for the entry-attribute tests: an attribute's two inputs as Rust
// text, and a readable account of what an expansion or a configuration gave.
#pragma once

#include <string>
#include <string_view>

#include "entry/entry.hpp"
#include "rust_text.hpp"
#include "std_str.hpp"

namespace testing_support {

// The attribute's arguments and the annotated item, lexed with disjoint span
// ranges (arguments from 1, item from 1000), as the compiler hands them over.
struct EntryInput {
    Source args;
    Source item;
    EntryInput(std::string_view args_text, std::string_view item_text);

    // "args 1:5", "item 2:3" or "call_site" for where a span starts or ends.
    std::string start(tokens::Span span) const;
    std::string end(tokens::Span span) const;
    // "message @ <start>..<end>".
    std::string describe(const syntax::SyntaxError& error) const;
};

// The item parsed as entry::main and entry::test parse it (it must parse).
entry::ItemFn parse_item(const EntryInput& input);

// build_config over the lexed arguments, as the expansion road calls it.
syntax::Result<entry::FinalConfig> configure(const EntryInput& input, bool is_test, bool multi_thread_available);

// "multi_thread workers=2 paused=true panic=ignore name=\"x\" crate=::velkor",
// only the fields that are present.
std::string describe(const entry::FinalConfig& config);

// A configuration outcome as one text: describe(config) or describe(error).
std::string describe(const EntryInput& input, const syntax::Result<entry::FinalConfig>& result);

// An expansion's output cut into the tokens before its compile errors and
// the first error found at the top level.
struct SplitOutput {
    tokens::TokenStream rest;
    int error_count = 0;
    std::string message;  // of the first error, decoded
    tokens::Span start;   // span of its leading `::`
    tokens::Span end;     // span of its brace group
};
SplitOutput split_errors(const tokens::TokenStream& output);

}  // namespace testing_support
