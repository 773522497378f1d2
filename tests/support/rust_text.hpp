// Test inputs written as Rust text: lexed with a span per token and a source
// map, so expectations can name the line and column a span points at.
#pragma once

#include <string>
#include <string_view>

#include "tokens/lexer.hpp"
#include "tokens/token_stream.hpp"
#include "std_str.hpp"

namespace testing_support {

struct Source {
    tokens::TokenStream stream;
    tokens::SourceMap map;
    // "line:column" of a span's start ("call_site" for span 0, "?" if unknown).
    std::string start(tokens::Span span) const;
    // "line:column" of a span's end.
    std::string end(tokens::Span span) const;
};

// Lexes `text` (failing the current test on a lex error). Spans start at
// `first_index` (1 leaves 0 for the call site); lex a second text with a
// higher first index to model an attribute's two inputs.
Source rust(std::string_view text, uint32_t first_index = 1);

}  // namespace testing_support
