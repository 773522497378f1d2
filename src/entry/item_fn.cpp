// The annotated function: read as attributes, visibility and signature, with
// its body kept as tokens. The statements are never parsed; the body is only
// cut at its top-level `;` so that code generation can anchor at the last
// statement, which keeps this a single linear pass over the top level.
#include "entry/entry.hpp"

namespace entry {

using syntax::Delimiter;
using syntax::ParseStream;
using tokens::Spacing;

namespace {

// Cuts the rest of the body into runs, each ending at a top-level `;` (the
// last one possibly without), copied a run at a time. Groups are copied
// whole, never entered.
VK_HOT void cut_statement_runs(ParseStream& body, TokenStream& stmts, base::Vec<uint32_t>& starts) {
    tokens::Cursor run = body.cursor();
    bool open_run = false;
    while (!body.eof()) {
        if (!open_run) {
            run = body.cursor();
            starts.push_back(static_cast<uint32_t>(stmts.entry_count()));
            open_run = true;
        }
        if (body.peek_punct(';')) {
            stmts.append(tokens::Cursor(run.stream(), run.pos(), body.cursor().pos()));
            // Re-emitted alone: a `;` read joint (`a;;`) must not glue to
            // whatever follows it in the output.
            stmts.push_punct(';', Spacing::Alone, body.punct(';')->span);
            open_run = false;
            continue;
        }
        body.skip();
    }
    if (open_run) stmts.append(tokens::Cursor(run.stream(), run.pos(), body.cursor().pos()));
}

}  // namespace

Result<ItemFn> ItemFn::parse(ParseStream& in) {
    ItemFn item;
    VK_TRY(item.outer_attrs, syntax::parse_outer_attributes(in));
    VK_TRY(item.vis, syntax::parse_visibility(in));
    VK_TRY(item.sig, syntax::parse_signature(in));

    // The body, or a `$body:block` fragment holding it. Its braces are
    // re-made around the rewritten body, and the fragment's groups with
    // nothing else to hold are not kept.
    if (!in.peek_block()) return in.error("curly braces");
    base::Opt<ParseStream> contents;
    VK_CHECK(syntax::read_fragment(in, nullptr, [&](ParseStream& block) {
        auto group = block.group(Delimiter::Brace);
        item.brace_token = group->first;
        contents = group->second;
        return syntax::ok();
    }));

    VK_TRY(item.inner_attrs, syntax::parse_inner_attributes(*contents));
    cut_statement_runs(*contents, item.stmts, item.run_starts);
    return item;
}

void Body::to_tokens(TokenStream& out) const {
    uint32_t g = out.open_group(Delimiter::Brace, brace_token.span);
    if (stmts != nullptr) out.append(*stmts);
    out.close_group(g);
}

Body ItemFn::body() const { return Body{brace_token, &stmts}; }

base::Vec<const syntax::Attribute*> ItemFn::attrs() const {
    base::Vec<const syntax::Attribute*> all;
    all.reserve(outer_attrs.size() + inner_attrs.size());
    for (const auto& a : outer_attrs) all.push_back(&a);
    for (const auto& a : inner_attrs) all.push_back(&a);
    return all;
}

TokenStream ItemFn::into_tokens(TokenStream generated_attrs, TokenStream body, TokenStream last_block) && {
    TokenStream out;
    for (const auto& a : outer_attrs) a.to_tokens(out);
    // Inner attributes leave the body and stand before the function.
    for (auto& a : inner_attrs) {
        a.style = syntax::AttrStyle::Outer;
        a.to_tokens(out);
    }
    out.append(std::move(generated_attrs));
    vis.to_tokens(out);
    sig.to_tokens(out);
    uint32_t g = out.open_group(Delimiter::Brace, brace_token.span);
    out.append(std::move(body));
    out.append(std::move(last_block));
    out.close_group(g);
    return out;
}

}  // namespace entry
