/*
 * Lexes test text into a token stream and fills a map from spans to source positions in the same
 * run. The position methods then look a span up in that map and print it as line and column.
 */
#include "rust_text.hpp"

#include <gtest/gtest.h>

namespace testing_support {
namespace {

std::string line_column(uint32_t line, uint32_t column) {
    return std::to_string(line) + ":" + std::to_string(column);
}

}  // namespace

std::string Source::start(tokens::Span span) const {
    if (span == tokens::Span::call_site()) return "call_site";
    const tokens::SourcePosition* p = map.find(span);
    return p ? line_column(p->start_line, p->start_column) : "?";
}

std::string Source::end(tokens::Span span) const {
    if (span == tokens::Span::call_site()) return "call_site";
    const tokens::SourcePosition* p = map.find(span);
    return p ? line_column(p->end_line, p->end_column) : "?";
}

// After a lex error the test is marked as failed but goes on, and the returned stream is empty.
Source rust(std::string_view text, uint32_t first_index) {
    Source source;
    tokens::LexOptions options;
    options.first_span_index = first_index;
    // The lexer writes into the map of the very Source that is returned.
    options.map = &source.map;
    tokens::LexResult result = tokens::lex(text, options);
    if (!result.ok) {
        ADD_FAILURE() << "lex error at " << result.error.line << ":" << result.error.column << ": "
                      << result.error.message << "\n  in: " << text;
        return source;
    }
    source.stream = std::move(result.stream);
    return source;
}

}  // namespace testing_support
