// Arbitrary text, lexed, through every entry parse of the syntax facility:
// no input may crash or hang it, and every node that parses must print back
// exactly the tokens it was parsed from, spans included.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include "base/vec.hpp"

#include "std_str.hpp"
#include "syntax/ast.hpp"
#include "tokens/lexer.hpp"

namespace {

using syntax::ParseStream;
using tokens::TokenStream;

[[noreturn]] void mismatch(const char* parser, const TokenStream& input, const TokenStream& printed) {
    std::fprintf(stderr, "%s: printing differs from the input\n  input:   %s\n  printed: %s\n", parser,
                 testing_support::std_string(input.to_string()).c_str(),
                 testing_support::std_string(printed.to_string()).c_str());
    __builtin_trap();
}

// The last argument makes spans count, so a node that prints the right text under a different span
// still fails.
void expect_same(const char* parser, const TokenStream& input, const TokenStream& printed) {
    if (!tokens::same_tokens(input.cursor(), printed.cursor(), true)) mismatch(parser, input, printed);
}

// Parses all of `input` with `parse`; on success prints the node with `print`.
template <class Parse, class Print>
void check(const char* name, const TokenStream& input, Parse parse, Print print) {
    // A failed parse is an ordinary outcome, since the same text goes to every parser and need not
    // suit this one.
    auto result = syntax::parse_all(input, parse);
    if (!result) return;
    TokenStream printed;
    print(result.value(), printed);
    expect_same(name, input, printed);
}

// Turns the member call into a plain function, so that a call site can name the node type and pass
// it as `print`.
template <class Node>
void print_node(const Node& node, TokenStream& out) {
    node.to_tokens(out);
}

// Lists that keep no separators (meta items, bounds): each item prints as
// the next input tokens, one separator between items, at most one trailing.
void expect_items(const char* parser, const TokenStream& input, const base::Vec<TokenStream>& items, char separator) {
    tokens::Cursor rest = input.cursor();
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            if (rest.eof() || !rest.tree().is_punct(separator)) mismatch(parser, input, items[i]);
            rest = rest.next();
        }
        uint32_t n = static_cast<uint32_t>(items[i].entry_count());
        if (rest.end() - rest.pos() < n) mismatch(parser, input, items[i]);
        tokens::Cursor part(rest.stream(), rest.pos(), rest.pos() + n);
        if (!tokens::same_tokens(part, items[i].cursor(), true)) mismatch(parser, input, items[i]);
        rest = tokens::Cursor(rest.stream(), rest.pos() + n, rest.end());
    }
    if (!rest.eof() && rest.tree().is_punct(separator)) rest = rest.next();
    if (!rest.eof()) mismatch(parser, input, TokenStream());
}

// The input with every `$` directly before a bracket group dropped and that
// group made invisible: fragments forwarded by a declarative macro.
TokenStream with_invisible_groups(const TokenStream& input) {
    TokenStream out;
    // Open groups of the copy with the rest of the range each one interrupts.
    struct Level {
        tokens::Cursor rest;
        uint32_t handle;
    };
    base::Vec<Level> open;
    tokens::Cursor c = input.cursor();
    for (;;) {
        if (c.eof()) {
            if (open.empty()) return out;
            out.close_group(open.back().handle);
            c = open.back().rest;
            open.pop_back();
            continue;
        }
        tokens::TreeRef t = c.tree();
        tokens::Cursor next = c.next();
        bool invisible = t.is_punct('$') && !next.eof() && next.tree().is_group(tokens::Delimiter::Bracket);
        if (invisible) {
            c = next;
            t = c.tree();
        }
        if (t.is_group()) {
            open.push_back({c.next(), out.open_group(invisible ? tokens::Delimiter::None : t.delimiter(), t.span())});
            c = c.inside();
            continue;
        }
        out.push_tree(t);
        c = next;
    }
}

void check_all(const TokenStream& input) {

    check("parse_path", input, syntax::parse_path, print_node<syntax::Path>);
    check("parse_mod_style_path", input, syntax::parse_mod_style_path, print_node<syntax::Path>);
    check("parse_qpath_expr_style", input, syntax::parse_qpath_expr_style,
          [](const std::pair<base::Opt<syntax::QSelf>, syntax::Path>& q, TokenStream& out) {
              syntax::qpath_to_tokens(out, q.first, q.second);
          });
    check("parse_type", input, syntax::parse_type, print_node<syntax::Type>);
    check("parse_type_no_plus", input, syntax::parse_type_no_plus, print_node<syntax::Type>);
    auto bounds = syntax::parse_all(input, [](ParseStream& in) { return syntax::parse_type_param_bounds(in); });
    if (bounds) {
        base::Vec<TokenStream> items;
        for (const auto& b : bounds.value()) items.push_back(b.tokens);
        expect_items("parse_type_param_bounds", input, items, '+');
    }
    check("parse_expr", input, syntax::parse_expr, print_node<syntax::Expr>);
    check("parse_visibility", input, syntax::parse_visibility, print_node<syntax::Visibility>);
    check("parse_generics", input, syntax::parse_generics, print_node<syntax::Generics>);
    check("parse_signature", input, syntax::parse_signature, print_node<syntax::Signature>);
    check("parse_pat_single", input, syntax::parse_pat_single, print_node<syntax::Pat>);
    check("parse_outer_attributes", input, syntax::parse_outer_attributes,
          [](const base::Vec<syntax::Attribute>& attrs, TokenStream& out) {
              for (const auto& a : attrs) a.to_tokens(out);
          });

    auto metas = syntax::parse_all(input, syntax::parse_meta_list);
    if (metas) {
        base::Vec<TokenStream> items(metas.value().size());
        for (size_t i = 0; i < items.size(); ++i) metas.value()[i].to_tokens(items[i]);
        expect_items("parse_meta_list", input, items, ',');
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    tokens::LexResult lexed = tokens::lex(text);
    if (!lexed.ok) return 0;
    check_all(lexed.stream);
    if (text.find('$') != std::string_view::npos) check_all(with_invisible_groups(lexed.stream));
    return 0;
}
