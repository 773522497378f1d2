/*
 * Copies a lexed stream tree by tree and writes each `$` that stands before a bracket group as a
 * group without delimiters. The walk keeps its own stack instead of recursing: entering a group
 * stores the cursor behind it, and reaching the end of the contents closes the copy and resumes
 * there.
 */
#include "invisible_groups.hpp"

#include <vector>

#include "rust_text.hpp"

namespace testing_support {

using tokens::Cursor;
using tokens::Delimiter;
using tokens::TokenStream;

TokenStream with_invisible_groups(std::string_view text) {
    Source src = rust(text);
    TokenStream out;
    // Open groups of the copy, innermost last, each with the end of the
    // sibling range it copies.
    struct Level {
        Cursor rest;
        uint32_t handle;
    };
    std::vector<Level> open;
    Cursor c = src.stream.cursor();
    for (;;) {
        if (c.eof()) {
            if (open.empty()) break;
            out.close_group(open.back().handle);
            c = open.back().rest;
            open.pop_back();
            continue;
        }
        tokens::TreeRef t = c.tree();
        Cursor next = c.next();
        // A `$` before any other tree, or at the end of its range, is copied as it stands.
        bool invisible = t.is_punct('$') && !next.eof() && next.tree().is_group(Delimiter::Bracket);
        if (invisible) {
            c = next;
            t = c.tree();
        }
        if (t.is_group()) {
            uint32_t h = out.open_group(invisible ? Delimiter::None : t.delimiter(), t.span());
            open.push_back({c.next(), h});
            c = c.inside();
            continue;
        }
        out.push_tree(t);
        c = next;
    }
    return out;
}

}  // namespace testing_support
