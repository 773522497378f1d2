// Unicode properties the lexer and the option names need, from generated
// range tables (tools/unicode/generate.py writes unicode_tables.inc).
#pragma once

#include <string>
#include <string_view>

namespace tokens {

// Identifier characters as the compiler's lexer sees them (`_` is not
// XID_Start; the lexer adds it itself).
bool is_xid_start(char32_t c);
bool is_xid_continue(char32_t c);

// The full lowercase mapping of a UTF-8 text, the same as Rust's
// `str::to_lowercase`: multi-character mappings included, and a capital sigma
// that ends a word becomes the final sigma. Bytes that are not valid UTF-8 are
// copied unchanged.
std::string to_lowercase(std::string_view utf8);

// Whether Rust's `char::escape_debug` writes `c` as `\u{...}` (characters
// that are not printable, and grapheme extenders): how the compiler escapes a
// doc comment's text when it hands it to a macro as a string literal.
bool is_debug_escaped(char32_t c);

}  // namespace tokens
