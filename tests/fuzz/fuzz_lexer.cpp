// Arbitrary bytes to the lexer: it never crashes, and whatever it accepts
// prints back (each token as written, a joint punct or a lifetime's quote
// against what follows) to text that lexes to the same trees.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "std_str.hpp"
#include "tokens/lexer.hpp"

namespace {

using namespace tokens;

void print(Cursor c, std::string& out) {
    for (; !c.eof(); c = c.next()) {
        TreeRef t = c.tree();
        switch (t.kind()) {
            case TreeKind::Group: {
                Delimiter d = t.delimiter();
                out += d == Delimiter::Parenthesis ? "(" : d == Delimiter::Bracket ? "[" : "{";
                print(c.inside(), out);
                out += d == Delimiter::Parenthesis ? ")" : d == Delimiter::Bracket ? "]" : "}";
                out += ' ';
                break;
            }
            case TreeKind::Ident:
            case TreeKind::Literal:
                out += t.text();
                out += ' ';
                break;
            case TreeKind::Punct: {
                out += t.ch();
                TreeRef next;
                bool glue = t.spacing() == Spacing::Joint && c.next().peek(0, next) &&
                            (next.is_punct() || (t.ch() == '\'' && next.is_ident()));
                if (!glue) out += ' ';
                break;
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    SourceMap map;
    LexOptions options;
    options.map = &map;
    LexResult first = lex(text, options);
    if (!first.ok) {
        if (first.error.line == 0 || first.error.column == 0 || first.error.message.empty()) std::abort();
        return 0;
    }
    if (map.positions.size() != first.stream.entry_count()) std::abort();
    for (const SourcePosition& p : map.positions) {
        if (p.start_line == 0 || p.start_column == 0 || p.end_line < p.start_line ||
            (p.end_line == p.start_line && p.end_column < p.start_column))
            std::abort();
    }
    std::string printed;
    print(first.stream.cursor(), printed);
    // A line end is read as `\r\n` -> `\n` once, so `\r\r\n` keeps a `\r\n`
    // (inside a string continuation, say) that a second reading would fold.
    if (printed.find("\r\n") == std::string::npos) {
        LexResult again = lex(printed);
        if (!again.ok || !same_tokens(first.stream.cursor(), again.stream.cursor(), false)) std::abort();
    }
    LexResult fixed = lex_with_span(text, Span::from_index(7));
    if (!fixed.ok || !same_tokens(first.stream.cursor(), fixed.stream.cursor(), false)) std::abort();
    return 0;
}
