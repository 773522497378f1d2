// Lexer: Rust source text to token trees, as the compiler lexes it.
#pragma once

#include <cstdint>

#include "base/str.hpp"
#include "base/vec.hpp"

#include "tokens/token_stream.hpp"

namespace tokens {

// Where a lexed token stands in its text: 1-based lines, 1-based columns
// counted in characters, the end being the token's last character (a group's
// closing delimiter).
struct SourcePosition {
    uint32_t start_line = 0;
    uint32_t start_column = 0;
    uint32_t end_line = 0;
    uint32_t end_column = 0;
};

// Span index -> position, for the spans that one lex call handed out.
struct SourceMap {
    uint32_t first_index = 0;
    base::Vec<SourcePosition> positions;  // positions[i] is span first_index + i
    const SourcePosition* find(Span span) const {
        if (span.loc < first_index || span.loc - first_index >= positions.size()) return nullptr;
        return &positions[span.loc - first_index];
    }
};

struct LexError {
    base::String message;
    uint32_t line = 0;
    uint32_t column = 0;
};

struct LexResult {
    bool ok = false;
    TokenStream stream;
    LexError error;  // when !ok
};

struct LexOptions {
    // Spans are handed out in pre-order from this index on, one per token
    // (a group's span for the whole group); ignored when `fixed_span` is set.
    uint32_t first_span_index = 1;
    // Every token gets this span instead (reading a path out of a string).
    bool use_fixed_span = false;
    Span fixed_span;
    // Filled with each handed-out span's position when not null.
    SourceMap* map = nullptr;
};

LexResult lex(base::Str text, const LexOptions& options = {});

// Every token with one span: how text generated or taken from a string
// literal becomes tokens.
inline LexResult lex_with_span(base::Str text, Span span) {
    LexOptions o;
    o.use_fixed_span = true;
    o.fixed_span = span;
    return lex(text, o);
}

}  // namespace tokens
