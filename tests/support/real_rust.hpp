// Real Rust that nobody here wrote: the crates Debian packages as source.
// Parser tests scan them for the constructs they parse and check that each
// parses and prints back as written.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tokens/token_stream.hpp"

namespace testing_support {

// Where the packaged crates live.
const char* registry_dir();

// Lexes every .rs file of the crates named in registry_crates.txt (a fixed
// set, whatever else the machine has; parsing crates and files written not to
// compile left out) and hands each to `visit`. When the list cannot be read or
// a listed crate is missing, fails the running test with a message naming them
// and returns false without visiting anything. Files the lexer refuses are
// counted in `unlexed`, not visited.
bool for_each_registry_file(const std::function<void(const std::string& path, const tokens::TokenStream&)>& visit,
                            size_t* unlexed = nullptr);

// Every sibling range of a stream (the top level and each group's contents)
// outside macro invocations, whose bodies are not Rust syntax until expanded.
std::vector<tokens::Cursor> sibling_ranges_outside_macros(const tokens::TokenStream& stream);

}  // namespace testing_support
