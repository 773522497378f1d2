// Lexes each case of a corpus with our lexer and prints its trees in the
// format of dump_macro.rs, as if the case stood on the lines after
// `dump::dump!{`: the case's line n is line n + 2, and an end column is one
// past the last character.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tokens/lexer.hpp"

using namespace tokens;

namespace {

std::string at(const SourceMap& map, Span span) {
    const SourcePosition* p = map.find(span);
    if (p == nullptr) return "?";
    return std::to_string(p->start_line + 2) + ":" + std::to_string(p->start_column) + "-" +
           std::to_string(p->end_line + 2) + ":" + std::to_string(p->end_column + 1);
}

void walk(const SourceMap& map, Cursor c, size_t depth, std::string& out) {
    static const char* names[] = {"Parenthesis", "Brace", "Bracket", "None"};
    for (; !c.eof(); c = c.next()) {
        TreeRef t = c.tree();
        std::string pad(depth, ' ');
        switch (t.kind()) {
            case TreeKind::Group:
                out += pad + "G " + names[static_cast<int>(t.delimiter())] + " @" + at(map, t.span()) + "\n";
                walk(map, c.inside(), depth + 1, out);
                out += pad + "E\n";
                break;
            case TreeKind::Ident: out += pad + "I " + std::string(t.text()) + " @" + at(map, t.span()) + "\n"; break;
            case TreeKind::Literal: out += pad + "L " + std::string(t.text()) + " @" + at(map, t.span()) + "\n"; break;
            case TreeKind::Punct:
                out += pad + "P " + std::string(1, t.ch()) + (t.spacing() == Spacing::Joint ? " Joint" : " Alone") +
                       " @" + at(map, t.span()) + "\n";
                break;
        }
    }
}

}  // namespace

// Usage: driver CASE_FILE...  (prints "<<<", the trees or "ERROR line:column message", ">>>")
int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::stringstream text;
        text << std::ifstream(argv[i], std::ios::binary).rdbuf();
        SourceMap map;
        LexOptions options;
        options.map = &map;
        LexResult r = lex(text.str(), options);
        std::string out = "<<<\n";
        if (r.ok) {
            walk(map, r.stream.cursor(), 0, out);
        } else {
            out += "ERROR " + std::to_string(r.error.line) + ":" + std::to_string(r.error.column) + " " +
                   r.error.message + "\n";
        }
        out += ">>>\n";
        std::fwrite(out.data(), 1, out.size(), stdout);
    }
}
