// Attributes `#[...]` / `#![...]` and the meta items inside them and in an
// attribute macro's argument list.
#include "syntax/ast.hpp"

namespace syntax {

namespace {

// A meta item's path: `::`? segment (`::` segment)*. Any identifier can be a
// segment, keywords included: `crate = "..."` and `unsafe(no_mangle)` name
// meta items by keywords.
// Or a `$p:path` fragment.
Status parse_meta_path(ParseStream& in, Path& path) {
    if (in.peek_group(Delimiter::None))
        return read_fragment(in, &path.invisible_groups, [&](ParseStream& inner) { return parse_meta_path(inner, path); });
    if (in.peek_op("::")) path.leading_colon = in.op("::");
    base::Opt<Ident> first = in.ident();
    if (!first) return in.error("identifier");
    path.segments.emplace_back();
    path.segments.back().ident = std::move(*first);
    while (in.peek_op("::")) {
        Op sep = *in.op("::");
        base::Opt<Ident> next = in.ident();
        if (!next) return in.error("identifier");
        path.separators.push_back(std::move(sep));
        path.segments.emplace_back();
        path.segments.back().ident = std::move(*next);
    }
    return ok();
}

// Whether the invisible groups at the cursor hold a path alone: a path
// fragment that the rest of a meta item may follow (`$p = "x"`).
bool at_path_fragment(const ParseStream& in) {
    base::Opt<ParseStream> inner = in.peek_fragment();
    if (!inner) return false;
    Path path;
    return parse_meta_path(*inner, path).ok() && inner->eof();
}

Status parse_meta_into(ParseStream& in, Meta& meta) {
    // A whole `$m:meta` fragment.
    if (in.peek_group(Delimiter::None) && !at_path_fragment(in))
        return read_fragment(in, &meta.invisible_groups, [&](ParseStream& inner) { return parse_meta_into(inner, meta); });
    VK_CHECK(parse_meta_path(in, meta.path));
    TreeRef t;
    if (in.peek(t) && t.is_group() && t.delimiter() != Delimiter::None) {
        meta.kind = MetaKind::List;
        meta.delimiter = GroupToken{t.delimiter(), t.span()};
        meta.list_tokens.append(in.cursor().inside());
        in.skip();
    } else if (auto eq = in.punct('=')) {
        meta.kind = MetaKind::NameValue;
        meta.eq = *eq;
        VK_TRY(Expr value, parse_expr(in));
        meta.value = std::move(value);
    }
    return ok();
}

// Span of the last top-level tree of a stream, or `fallback` when empty.
Span last_tree_span(const TokenStream& tokens, Span fallback) {
    Span last = fallback;
    for (Cursor c = tokens.cursor(); !c.eof(); c = c.next()) last = c.tree().span();
    return last;
}

// One attribute, the `#` at the cursor; `style` says whether a `!` follows.
Result<Attribute> parse_attribute(ParseStream& in, AttrStyle style) {
    Attribute attr;
    attr.style = style;
    attr.pound = *in.punct('#');
    if (style == AttrStyle::Inner) attr.bang = *in.punct('!');
    auto bracket = in.group(Delimiter::Bracket);
    if (!bracket) return in.error("square brackets");
    attr.bracket = bracket->first;
    ParseStream content = bracket->second;
    VK_CHECK(parse_meta_into(content, attr.meta));
    if (!content.eof()) return content.error_here("unexpected token");
    return attr;
}

}  // namespace

// ---- meta items

Result<Meta> parse_meta(ParseStream& in) {
    Meta meta;
    VK_CHECK(parse_meta_into(in, meta));
    return meta;
}

Result<base::Vec<Meta>> parse_meta_list(ParseStream& in) {
    base::Vec<Meta> items;
    while (!in.eof()) {
        VK_TRY(Meta meta, parse_meta(in));
        items.push_back(std::move(meta));
        if (in.eof()) break;
        if (!in.punct(',')) return in.error("`,`");
    }
    return items;
}

Span Meta::first_span() const {
    if (path.leading_colon) return path.leading_colon->span();
    if (!path.segments.empty()) return path.segments.front().ident.span;
    return Span::call_site();
}

// A list ends at its group, a name-value item at the last tree of its value, or at the `=` when
// the value is absent or has no tokens. A plain path goes on to the code below the switch.
Span Meta::last_span() const {
    switch (kind) {
        case MetaKind::List: return delimiter.span;
        case MetaKind::NameValue: return value ? last_tree_span(value->tokens, eq.span) : eq.span;
        case MetaKind::Path: break;
    }
    if (path.segments.empty()) return first_span();
    const PathSegment& last = path.segments.back();
    if (last.args_kind == PathArgsKind::None) return last.ident.span;
    // A last segment with arguments ends past its identifier, so the path is printed to a scratch
    // stream to find its final tree.
    TokenStream printed;
    path.to_tokens(printed);
    return last_tree_span(printed, last.ident.span);
}

void Meta::to_tokens(TokenStream& out) const {
    base::Vec<uint32_t> groups = open_invisible(out, invisible_groups);
    path.to_tokens(out);
    switch (kind) {
        case MetaKind::Path: break;
        case MetaKind::List: {
            uint32_t g = out.open_group(delimiter.delimiter, delimiter.span);
            out.append(list_tokens);
            out.close_group(g);
            break;
        }
        case MetaKind::NameValue:
            eq.to_tokens(out);
            if (value) value->to_tokens(out);
            break;
    }
    close_invisible(out, groups);
}

// ---- attributes

Result<base::Vec<Attribute>> parse_outer_attributes(ParseStream& in) {
    base::Vec<Attribute> attrs;
    while (in.peek_punct('#') && !in.peek_punct('!', 1)) {
        VK_TRY(Attribute attr, parse_attribute(in, AttrStyle::Outer));
        attrs.push_back(std::move(attr));
    }
    return attrs;
}

Result<base::Vec<Attribute>> parse_inner_attributes(ParseStream& in) {
    base::Vec<Attribute> attrs;
    while (in.peek_punct('#') && in.peek_punct('!', 1)) {
        VK_TRY(Attribute attr, parse_attribute(in, AttrStyle::Inner));
        attrs.push_back(std::move(attr));
    }
    return attrs;
}

void Attribute::to_tokens(TokenStream& out) const {
    if (style == AttrStyle::Outer) {
        // An inner attribute's `#` was joint with its `!`; printed outer it
        // stands alone before the brackets, as a written `#[` lexes.
        out.push_punct('#', bang ? Spacing::Alone : pound.spacing, pound.span);
    } else if (bang) {
        pound.to_tokens(out);
        bang->to_tokens(out);
    } else {
        out.push_punct('#', Spacing::Joint, pound.span);
        out.push_punct('!', Spacing::Alone, pound.span);
    }
    uint32_t g = out.open_group(Delimiter::Bracket, bracket.span);
    meta.to_tokens(out);
    out.close_group(g);
}

}  // namespace syntax
