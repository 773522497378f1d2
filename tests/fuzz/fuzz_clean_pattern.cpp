// Arbitrary text, lexed, through the pattern helper, as written and inside an
// invisible group (a forwarded `$p:pat`). No input may crash or hang it; a
// cleaned pattern must only lose tokens (never gain one or a new span), must
// parse again, must hold no `ref`/`mut` marker where cleaning reaches, and
// must come back the same when cleaned a second time.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include "base/vec.hpp"

#include "select/clean_pattern.hpp"
#include "std_str.hpp"
#include "syntax/ast.hpp"
#include "tokens/lexer.hpp"
#include "tokens/wire.hpp"

namespace {

using syntax::Pat;
using syntax::PatKind;
using tokens::TokenStream;

[[noreturn]] void fail(const char* what, const TokenStream& input, const TokenStream& output) {
    std::fprintf(stderr, "%s\n  input:  %s\n  output: %s\n", what,
                 testing_support::std_string(input.to_string()).c_str(),
                 testing_support::std_string(output.to_string()).c_str());
    __builtin_trap();
}

// The helper over `s` as the adapter hands it over; `decoded` is the input
// as the core reads it.
base::Opt<TokenStream> run(const TokenStream& s, TokenStream& decoded) {
    base::Vec<uint8_t> buf = wire::encode_input({&s});
    base::Vec<wire::RawStream> streams;
    if (!wire::split_input(buf.data(), buf.size(), streams) || streams.size() != 1) __builtin_trap();
    if (!wire::decode(streams[0], decoded)) __builtin_trap();
    return velkor_macros::select::clean_pattern_macro(streams[0]);
}

// Every output entry stands, in order, among the input entries: same kind,
// delimiter or spacing, character, text and span.
bool only_removed(const TokenStream& in, const TokenStream& out) {
    uint32_t i = 0;
    for (uint32_t o = 0; o < out.entry_count(); ++o, ++i) {
        const tokens::Entry& y = out.entry(o);
        for (;; ++i) {
            if (i >= in.entry_count()) return false;
            const tokens::Entry& x = in.entry(i);
            bool texts = (x.kind != tokens::TreeKind::Ident && x.kind != tokens::TreeKind::Literal) ||
                         in.text_of(x) == out.text_of(y);
            if (x.kind == y.kind && x.flag == y.flag && x.ch == y.ch && x.span == y.span && texts) break;
        }
    }
    return true;
}

// No `ref`/`mut` marker anywhere cleaning reaches.
bool clean_where_reached(const Pat& root) {
    base::Vec<const Pat*> todo{&root};
    while (!todo.empty()) {
        const Pat& p = *todo.back();
        todo.pop_back();
        switch (p.kind) {
            case PatKind::Ident:
                if (p.by_ref || p.mutability) return false;
                break;
            case PatKind::Reference:
                if (p.mutability) return false;
                break;
            case PatKind::Or:
            case PatKind::Slice:
            case PatKind::Tuple:
            case PatKind::TupleStruct:
            case PatKind::Type: break;
            case PatKind::Struct:
                for (const syntax::FieldPat& f : p.fields) todo.push_back(&*f.pat);
                continue;
            default: continue;
        }
        for (const Pat& sub : p.elems.items) todo.push_back(&sub);
    }
    return true;
}

void check(const TokenStream& input) {
    TokenStream decoded;
    base::Opt<TokenStream> cleaned = run(input, decoded);
    auto reparsed = syntax::parse_all(cleaned ? *cleaned : decoded,
                                      [](syntax::ParseStream& in) { return syntax::parse_pat_single(in); });
    if (!cleaned) {
        if (reparsed) fail("came back unchanged, yet it is one pattern", decoded, decoded);
        return;
    }
    if (!only_removed(decoded, *cleaned)) fail("cleaning added or changed a token", decoded, *cleaned);
    if (!reparsed) fail("the cleaned pattern does not parse", decoded, *cleaned);
    if (!clean_where_reached(reparsed.value())) fail("a marker is left where cleaning reaches", decoded, *cleaned);
    TokenStream again_decoded;
    base::Opt<TokenStream> again = run(*cleaned, again_decoded);
    if (!again || !tokens::same_tokens(again->cursor(), again_decoded.cursor(), false))
        fail("cleaning twice changes more", *cleaned, again ? *again : TokenStream());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    tokens::LexResult lexed = tokens::lex(text);
    if (!lexed.ok) return 0;
    check(lexed.stream);
    TokenStream forwarded;
    uint32_t group = forwarded.open_group(tokens::Delimiter::None, tokens::Span::call_site());
    forwarded.append(lexed.stream);
    forwarded.close_group(group);
    check(forwarded);
    return 0;
}
