// Arbitrary text through `entry::main` and `entry::test`.
//
// Input: one byte of switches (bit 0: test instead of main, bit 1: the
// multi-threaded runtime available), then the attribute's arguments up to
// the first newline, then the item. Each part is lexed on its own with
// disjoint span ranges, as the compiler hands them over.
//
// Checked on every input: the output holds at most one compile error, only
// at its very end; an item that parses comes back as a function with its
// name; one that does not comes back unchanged, followed by its error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "entry/entry.hpp"
#include "std_str.hpp"
#include "tokens/lexer.hpp"

namespace {

using tokens::Cursor;
using tokens::TokenStream;
using tokens::TreeRef;

void check(bool condition) {
    if (!condition) std::abort();
}

// Number of top-level trees of a trailing `:: core :: compile_error ! { .. }`
// (8) or 0 when the stream does not end in one. Sets `prefix_end` to the
// entry index where the error starts.
size_t trailing_error(const TokenStream& s, uint32_t& prefix_end) {
    base::Vec<TreeRef> trees;
    for (Cursor c = s.cursor(); !c.eof(); c = c.next()) trees.push_back(c.tree());
    prefix_end = static_cast<uint32_t>(s.entry_count());
    if (trees.size() < 8) return 0;
    const TreeRef* t = &trees[trees.size() - 8];
    bool is_error = t[0].is_punct(':') && t[1].is_punct(':') && t[2].is_ident("core") && t[3].is_punct(':') &&
                    t[4].is_punct(':') && t[5].is_ident("compile_error") && t[6].is_punct('!') &&
                    t[7].is_group(tokens::Delimiter::Brace);
    if (!is_error) return 0;
    prefix_end = t[0].index();
    return 8;
}

// `compile_error !` invocations among the top-level trees.
size_t top_level_errors(Cursor c) {
    size_t n = 0;
    for (; !c.eof(); c = c.next()) {
        Cursor next = c.next();
        if (c.tree().is_ident("compile_error") && !next.eof() && next.tree().is_punct('!')) ++n;
    }
    return n;
}

// `fn name` among the top-level trees.
bool holds_function(Cursor c, std::string_view name) {
    for (; !c.eof(); c = c.next()) {
        if (!c.tree().is_ident("fn")) continue;
        Cursor n = c.next();
        if (!n.eof() && n.tree().is_ident(name)) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool is_test = data[0] & 1;
    const bool multi_thread_available = data[0] & 2;
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    size_t newline = text.find('\n');
    std::string_view args_text = newline == std::string_view::npos ? std::string_view() : text.substr(0, newline);
    std::string_view item_text = newline == std::string_view::npos ? text : text.substr(newline + 1);

    tokens::LexOptions args_options;
    args_options.first_span_index = 1;
    tokens::LexResult args = tokens::lex(args_text, args_options);
    tokens::LexOptions item_options;
    item_options.first_span_index = 1u << 20;
    tokens::LexResult item = tokens::lex(item_text, item_options);
    if (!args.ok || !item.ok) return 0;

    // What the road itself will make of the item.
    auto parsed = syntax::parse_all(item.stream, entry::ItemFn::parse);
    std::string name = parsed ? testing_support::std_string(parsed.value().sig.ident.text) : std::string();

    TokenStream out = is_test ? entry::test(args.stream, item.stream, multi_thread_available)
                              : entry::main(args.stream, item.stream, multi_thread_available);

    uint32_t prefix_end = 0;
    size_t error_trees = trailing_error(out, prefix_end);
    Cursor prefix(&out, 0, prefix_end);
    if (parsed) {
        // Only the signature stands at the top level as written (a return
        // type may be a macro call); the generated code adds no error there.
        check(top_level_errors(prefix) == top_level_errors(item.stream.cursor()));
        check(holds_function(prefix, name));
    } else {
        // Echoed unchanged, then exactly the parser's error.
        check(error_trees == 8);
        check(tokens::same_tokens(prefix, item.stream.cursor()));
    }
    return 0;
}
