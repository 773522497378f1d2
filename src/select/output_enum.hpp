// The output enum of one `select!` invocation: `Out` with a variant per
// branch plus `Disabled`, and `Mask`, an unsigned type with a bit per branch.
#pragma once

#include <exception>
#include <string>

#include "tokens/token_stream.hpp"
#include "tokens/wire.hpp"

// Under the library's namespace: a global `select` namespace would collide
// with the POSIX `select()` that the C library's headers declare.

namespace velkor_macros::select {

// A failure of the whole expansion, with the message the compiler reports.
// It unwinds to the C entry point, which hands the message to the compiler.
class ExpansionFailure : public std::exception {
public:
    explicit ExpansionFailure(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// The branch count is the number of top-level trees in the input's first
// group; nothing else of the input is read. Throws ExpansionFailure with
// "unexpected macro input" or "up to 64 branches supported".
tokens::TokenStream declare_output_enum(wire::RawStream input);

}  // namespace velkor_macros::select
