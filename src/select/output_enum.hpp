// The output enum of one `select!` invocation: `Out` with a variant per
// branch plus `Disabled`, and `Mask`, an unsigned type with a bit per branch.
#pragma once

#include <exception>

#include "base/str.hpp"

#include "tokens/token_stream.hpp"
#include "tokens/wire.hpp"

// Under the library's namespace: a global `select` namespace would collide
// with the POSIX `select()` that the C library's headers declare.

namespace velkor_macros::select {

// A failure of the whole expansion, with the message the compiler reports.
// It unwinds to the C entry point, which hands the message to the compiler.
class ExpansionFailure : public std::exception {
public:
    explicit ExpansionFailure(base::String message) : message_(std::move(message)) { message_ += '\0'; }
    const char* what() const noexcept override { return message_.data(); }

private:
    base::String message_;  // NUL-terminated, for what()
};

// The branch count is the number of top-level trees in the input's first
// group; nothing else of the input is read. Throws ExpansionFailure with
// "unexpected macro input" or "up to 64 branches supported".
tokens::TokenStream declare_output_enum(wire::RawStream input);

}  // namespace velkor_macros::select
