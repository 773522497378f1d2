// Cleaning of one `select!` branch pattern: the `ref` and `mut` markers of its
// bindings removed and its `&mut` reference patterns turned into `&`, so that
// the branch's value can be tested against it by reference without moving it.
#pragma once


#include "syntax/ast.hpp"
#include "tokens/token_stream.hpp"
#include "tokens/wire.hpp"

namespace velkor_macros::select {

// Cleans `pattern` in place, descending through tuple, tuple-struct, slice,
// struct, or- and typed patterns and the sub-pattern after `@`; parenthesised,
// guard, constant-block, macro and verbatim patterns are left as written.
void clean_pattern(syntax::Pat& pattern);

// The pattern helper. Reads the input as exactly one pattern (no top-level
// alternatives, no guard, nothing left over) and returns the printout of the
// cleaned pattern, every token with its input span; for any other input,
// nullopt: the caller returns the very stream it was given. Never fails.
base::Opt<tokens::TokenStream> clean_pattern_macro(wire::RawStream input);
// The same over an input already converted.
base::Opt<tokens::TokenStream> clean_pattern_macro(const tokens::TokenStream& input);

}  // namespace velkor_macros::select
