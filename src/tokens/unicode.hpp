// Unicode properties the lexer and the option names need, from generated
// range tables (tools/unicode/generate.py writes unicode_tables.inc).
#pragma once

#include "base/str.hpp"

namespace tokens {

// The UTF-8 character at s[i]; `len` is set to its length, or to 0 where the
// bytes there are not UTF-8 (overlong forms and surrogates included).
char32_t decode_utf8(base::Str s, size_t i, size_t& len);
void append_utf8(base::String& out, char32_t c);

// Identifier characters as the compiler's lexer sees them (`_` is not
// XID_Start; the lexer adds it itself).
bool is_xid_start(char32_t c);
bool is_xid_continue(char32_t c);

// The full lowercase mapping of a UTF-8 text, the same as Rust's
// `str::to_lowercase`: multi-character mappings included, and a capital sigma
// that ends a word becomes the final sigma. Bytes that are not valid UTF-8 are
// copied unchanged.
base::String to_lowercase(base::Str utf8);

// Normalization Form C, which the compiler applies to every identifier.
// Text that is not valid UTF-8 is returned unchanged.
base::String to_nfc(base::Str utf8);

// Whether Rust's `char::escape_debug` writes `c` as `\u{...}` (characters
// that are not printable, and grapheme extenders): how the compiler escapes a
// doc comment's text when it hands it to a macro as a string literal.
bool is_debug_escaped(char32_t c);

}  // namespace tokens
