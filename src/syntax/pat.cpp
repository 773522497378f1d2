// Patterns: the single-pattern parse (no top-level alternatives), the parse
// with alternatives that groups allow, and printing.
//
// Only the nodes that cleaning changes or enters are taken apart (bindings,
// references, alternatives, tuples, slices, tuple-struct and struct
// patterns); literals, ranges, paths, constant blocks, macro invocations and
// `box` patterns keep the tokens they were read from.
#include <utility>

#include "syntax/ast.hpp"
#include "syntax/path_ty.hpp"

namespace syntax {

namespace {

using detail::token_range;

// The trees `in` consumed since it stood where `start` stands.
TokenStream consumed_since(const ParseStream& start, const ParseStream& in) {
    TokenStream out;
    out.append(token_range(start.cursor(), in.cursor()));
    return out;
}

bool is_path_keyword(base::Str text) {
    return text == "self" || text == "Self" || text == "super" || text == "crate" || text == "$crate";
}

// The parse writes each pattern into the node that will hold it: a Pat is
// large, and a Pat returned by value through every level of a deep pattern
// would take several of them per level on the stack. Helpers that need a
// whole Pat of their own are kept out of line, off the recursive path.
Status pat_no_top_alt(ParseStream& in, bool allow_range, Pat& out);
Status pat_multi(ParseStream& in, Pat& out);

// Empties `p` and gives it a kind.
[[gnu::noinline]] void reset(Pat& p, PatKind kind) {
    p = Pat();
    p.kind = kind;
}

// `p` becomes an or-pattern whose first alternative is what `p` was.
[[gnu::noinline]] void wrap_in_or(Pat& p, base::Opt<Punct> leading_vert) {
    Pat first = std::move(p);
    reset(p, PatKind::Or);
    p.leading_vert = leading_vert;
    p.elems.items.push_back(std::move(first));
}

// A name that can be bound: any identifier but a keyword or `_` (raw
// identifiers included: `r#type` is a name).
base::Opt<Ident> binding_name(ParseStream& in) {
    TreeRef t;
    if (!in.peek(t) || !t.is_ident() || t.text() == "_" || detail::is_keyword(t.text())) return base::none;
    return in.ident();
}

// `-`? LITERAL, or `true` / `false`.
Status literal(ParseStream& in) {
    if (in.keyword("true") || in.keyword("false")) return ok();
    if (in.peek_punct('-')) {
        if (!in.peek_literal(1)) {
            in.skip();
            return in.error("literal");
        }
        in.skip();
    }
    if (!in.literal()) return in.error("literal");
    return ok();
}

bool starts_range_bound(const ParseStream& in) {
    TreeRef t;
    if (!in.peek(t)) return false;
    if (t.is_literal() || t.is_punct('<') || t.is_group(Delimiter::None)) return true;
    if (t.is_punct('-')) return in.peek_literal(1);
    if (t.is_punct(':')) return in.peek_op("::");
    return t.is_ident() && (t.text() == "true" || t.text() == "false" || detail::is_segment_ident(t.text(), true));
}

// A range bound forwarded in an invisible group: a literal or a path.
[[gnu::noinline]] Status grouped_range_bound(ParseStream& inner) {
    Pat bound;
    VK_CHECK(pat_no_top_alt(inner, false, bound));
    if (!inner.eof()) return inner.error_here("unexpected token");
    if (bound.kind != PatKind::Lit && bound.kind != PatKind::Path) return inner.error("range pattern bound");
    return ok();
}

// A bound of a range: a literal, a negative literal, a path or qualified
// path, or one of those forwarded in an invisible group.
Status range_bound(ParseStream& in) {
    if (auto group = in.group(Delimiter::None)) return grouped_range_bound(group->second);
    if (!starts_range_bound(in)) return in.error("range pattern bound");
    TreeRef t;
    in.peek(t);
    if (t.is_literal() || t.is_punct('-') || t.is_ident("true") || t.is_ident("false")) return literal(in);
    VK_CHECK(parse_qpath_expr_style(in));
    return ok();
}

// After a lower bound: the rest of a range, if a range operator follows.
// Returns whether one did. Under a reference only the obsolete `...` form
// may follow (`&0..=9` is not a pattern), so there the others are left alone.
Result<bool> range_rest(ParseStream& in, bool allow_range) {
    if (in.op("...")) {
        VK_CHECK(range_bound(in));
        return true;
    }
    if (!allow_range) return false;
    if (in.op("..=")) {
        VK_CHECK(range_bound(in));
        return true;
    }
    if (in.op("..")) {
        if (starts_range_bound(in)) VK_CHECK(range_bound(in));  // `a..b`; else `a..`
        return true;
    }
    return false;
}

// `e0, e1, ...` up to the end of a group's contents, trailing comma allowed.
Status elements(ParseStream& inner, Punctuated<Pat>& list) {
    while (!inner.eof()) {
        list.items.emplace_back();
        VK_CHECK(pat_multi(inner, list.items.back()));
        if (inner.eof()) break;
        auto comma = inner.punct(',');
        if (!comma) return inner.error("`,`");
        list.seps.push_back(*comma);
    }
    return ok();
}

// `ref`? `mut`? name (`@` pattern)?
Status ident_pat(ParseStream& in, Pat& out) {
    out.kind = PatKind::Ident;
    out.by_ref = in.keyword("ref");
    out.mutability = in.keyword("mut");
    out.ident = binding_name(in);
    if (!out.ident) return in.error("identifier");
    if (auto at = in.punct('@')) {
        out.at = at;
        out.elems.items.emplace_back();
        VK_CHECK(pat_no_top_alt(in, true, out.elems.items.back()));
    }
    return ok();
}

// `&` `mut`? pattern; `&&` is read as two references, one `&` each.
Status reference_pat(ParseStream& in, Pat& out) {
    out.kind = PatKind::Reference;
    out.and_token = in.punct('&');
    out.mutability = in.keyword("mut");
    out.elems.items.emplace_back();
    return pat_no_top_alt(in, false, out.elems.items.back());
}

// `( ... )`: a tuple, or a parenthesised pattern when it holds exactly one
// pattern with no trailing comma (`(..)` is a tuple all the same).
Status paren_or_tuple(ParseStream& in, Pat& out) {
    auto [group, inner] = *in.group(Delimiter::Parenthesis);
    out.group = group;
    VK_CHECK(elements(inner, out.elems));
    bool single = out.elems.size() == 1 && !out.elems.trailing() && out.elems.items.front().kind != PatKind::Rest;
    out.kind = single ? PatKind::Paren : PatKind::Tuple;
    return ok();
}

Status slice_pat(ParseStream& in, Pat& out) {
    auto [group, inner] = *in.group(Delimiter::Bracket);
    out.kind = PatKind::Slice;
    out.group = group;
    return elements(inner, out.elems);
}

// One field of a struct pattern: `name: pat`, `0: pat`, or the shorthand
// `ref`? `mut`? name, whose pattern is the binding of the name itself.
Status field_pat(ParseStream& in, FieldPat& f) {
    ParseStream look = in;
    bool member = false;
    TreeRef t;
    if (look.peek(t) && t.is_literal()) {
        // A tuple index: decimal digits, nothing else.
        member = true;
        for (char c : t.text()) member = member && c >= '0' && c <= '9';
        f.member_index = look.literal();
    } else if (!look.peek_ident("ref") && !look.peek_ident("mut")) {
        f.member_ident = look.ident();
        member = f.member_ident.has_value();
    }
    if (member && look.peek_punct(':') && !look.peek_op("::")) {
        in = look;
        f.colon = in.punct(':');
        return pat_multi(in, *f.pat);
    }
    f.member_index.reset();
    VK_CHECK(ident_pat(in, *f.pat));
    if (f.pat->at) return in.error("`,`");  // `x @ p` needs a member and a colon in front
    f.member_ident = f.pat->ident;
    return ok();
}

// `{ fields, .. }` after the path of a struct pattern.
Status struct_fields(ParseStream& in, Pat& out) {
    auto [group, inner] = *in.group(Delimiter::Brace);
    out.group = group;
    while (!inner.eof()) {
        VK_TRY(base::Vec<Attribute> attrs, parse_outer_attributes(inner));
        if (inner.peek_op("..") && !inner.peek_op("..=") && !inner.peek_op("...")) {
            out.rest_attrs = std::move(attrs);
            out.rest = inner.op("..");
            if (!inner.eof()) return inner.error("`}`");
            break;
        }
        out.fields.emplace_back();
        FieldPat& field = out.fields.back();
        field.attrs = std::move(attrs);
        VK_CHECK(field_pat(inner, field));
        if (inner.eof()) break;
        auto comma = inner.punct(',');
        if (!comma) return inner.error("`,`");
        out.field_commas.push_back(*comma);
    }
    return ok();
}

[[gnu::noinline]] Status read_path(ParseStream& in, Pat& out) {
    VK_TRY(auto qpath, parse_qpath_expr_style(in));
    out.qself = std::move(qpath.first);
    out.path = std::move(qpath.second);
    return ok();
}

// Everything that starts with a path: path, tuple-struct, struct, macro
// invocation, or a range whose lower bound is the path.
Status path_based(ParseStream& in, bool allow_range, Pat& out) {
    ParseStream start = in;
    VK_CHECK(read_path(in, out));
    if (in.peek_group(Delimiter::Parenthesis)) {
        auto [group, inner] = *in.group(Delimiter::Parenthesis);
        out.kind = PatKind::TupleStruct;
        out.group = group;
        return elements(inner, out.elems);
    }
    if (in.peek_group(Delimiter::Brace)) {
        out.kind = PatKind::Struct;
        return struct_fields(in, out);
    }
    if (!out.qself && in.punct('!')) {
        if (!in.peek_group(Delimiter::Parenthesis) && !in.peek_group(Delimiter::Bracket) &&
            !in.peek_group(Delimiter::Brace))
            return in.error("one of `(`, `[` or `{`");
        in.skip();
        reset(out, PatKind::Macro);
        out.tokens = consumed_since(start, in);
        return ok();
    }
    VK_TRY(bool ranged, range_rest(in, allow_range));
    if (ranged) reset(out, PatKind::Range);
    out.kind = ranged ? PatKind::Range : PatKind::Path;
    out.tokens = consumed_since(start, in);
    return ok();
}

Status literal_or_range(ParseStream& in, bool allow_range, Pat& out) {
    ParseStream start = in;
    VK_CHECK(literal(in));
    VK_TRY(bool ranged, range_rest(in, allow_range));
    out.kind = ranged ? PatKind::Range : PatKind::Lit;
    out.tokens = consumed_since(start, in);
    return ok();
}

// `..`: the rest pattern, or `..b` / `..=b` with an upper bound only.
Status leading_dots(ParseStream& in, bool allow_range, Pat& out) {
    ParseStream start = in;
    if (in.peek_op("...")) return in.error("pattern");
    if (in.op("..=")) {
        if (!allow_range) return start.error("pattern");
        VK_CHECK(range_bound(in));
        out.kind = PatKind::Range;
    } else {
        in.op("..");
        out.kind = PatKind::Rest;
        if (allow_range && starts_range_bound(in)) {
            VK_CHECK(range_bound(in));
            out.kind = PatKind::Range;
        }
    }
    out.tokens = consumed_since(start, in);
    return ok();
}

// A `$p:pat` (or `$e:expr`, `$x:path` bound) forwarded by a declarative
// macro arrives as an invisible group: its contents are the pattern here.
Status invisible_group(ParseStream& in, bool allow_range, Pat& out) {
    ParseStream start = in;
    auto [group, inner] = *in.group(Delimiter::None);
    VK_CHECK(pat_multi(inner, out));
    if (!inner.eof()) return inner.error_here("unexpected token");
    if ((out.kind == PatKind::Lit || out.kind == PatKind::Path) && in.peek_op("..")) {
        VK_TRY(bool ranged, range_rest(in, allow_range));
        if (ranged) {
            reset(out, PatKind::Range);
            out.tokens = consumed_since(start, in);
            return ok();
        }
    }
    out.invisible_groups.insert(out.invisible_groups.begin(), group);
    return ok();
}

// `$p(..)`, `$p { .. }`: a path fragment that a tuple-struct or struct
// pattern's fields follow.
bool at_path_fragment_with_fields(const ParseStream& in) {
    if (!in.peek_group(Delimiter::Parenthesis, 1) && !in.peek_group(Delimiter::Brace, 1)) return false;
    ParseStream look = in;
    return parse_qpath_expr_style(look).ok();
}

// Tokens kept as written: `const { ... }`, `box p`.
Status verbatim(ParseStream& in, PatKind kind, Pat& out) {
    ParseStream start = in;
    in.skip();  // `const` or `box`
    if (kind == PatKind::Const) {
        if (!in.group(Delimiter::Brace)) return in.error("`{`");
    } else {
        VK_CHECK(pat_no_top_alt(in, true, out));  // read to find its end, then dropped
        reset(out, kind);
    }
    out.kind = kind;
    out.tokens = consumed_since(start, in);
    return ok();
}

// A pattern that starts with an identifier.
Status ident_start(ParseStream& in, base::Str text, bool allow_range, Pat& out) {
    if (text == "_") {
        out.kind = PatKind::Wild;
        in.token_tree(out.tokens);
        return ok();
    }
    if (text == "ref" || text == "mut") return ident_pat(in, out);
    if (text == "true" || text == "false") return literal_or_range(in, allow_range, out);
    if (text == "const") return verbatim(in, PatKind::Const, out);
    if (text == "box") return verbatim(in, PatKind::Verbatim, out);
    if (is_path_keyword(text)) return path_based(in, allow_range, out);
    if (detail::is_keyword(text)) return in.error("pattern");
    // A lone name binds, even one that might name a constant; only what
    // follows it makes it the start of a path (or of a range).
    ParseStream after = in;
    after.skip();
    if (after.peek_op("::") || after.peek_group(Delimiter::Parenthesis) || after.peek_group(Delimiter::Brace) ||
        after.peek_punct('!') || after.peek_op(".."))
        return path_based(in, allow_range, out);
    return ident_pat(in, out);
}

// PatternNoTopAlt of the grammar into `out` (a fresh node); with
// allow_range false, the PatternWithoutModernRange that follows `&`. Every
// recursion of the pattern parse passes through here, so this one depth
// guard bounds them all.
Status pat_no_top_alt(ParseStream& in, bool allow_range, Pat& out) {
    DepthGuard guard(in);
    if (!guard) return in.error_too_deep();
    TreeRef t;
    if (!in.peek(t)) return in.error("pattern");
    switch (t.kind()) {
        case tokens::TreeKind::Group:
            if (t.delimiter() == Delimiter::None) {
                if (at_path_fragment_with_fields(in)) return path_based(in, allow_range, out);
                return invisible_group(in, allow_range, out);
            }
            if (t.delimiter() == Delimiter::Parenthesis) return paren_or_tuple(in, out);
            if (t.delimiter() == Delimiter::Bracket) return slice_pat(in, out);
            return in.error("pattern");
        case tokens::TreeKind::Literal: return literal_or_range(in, allow_range, out);
        case tokens::TreeKind::Punct:
            if (t.ch() == '&') return reference_pat(in, out);
            if (t.ch() == '-') return literal_or_range(in, allow_range, out);
            if (t.ch() == '.') return leading_dots(in, allow_range, out);
            if (t.ch() == '<' || in.peek_op("::")) return path_based(in, allow_range, out);
            return in.error("pattern");
        case tokens::TreeKind::Ident: return ident_start(in, t.text(), allow_range, out);
    }
    return in.error("pattern");
}

// Pattern of the grammar: alternatives with an optional leading `|`. A
// single alternative without the bar is that pattern itself.
Status pat_multi(ParseStream& in, Pat& out) {
    auto leading = in.punct('|');
    VK_CHECK(pat_no_top_alt(in, true, out));
    if (!leading && !in.peek_punct('|')) return ok();
    wrap_in_or(out, leading);
    while (auto bar = in.punct('|')) {
        out.elems.seps.push_back(*bar);
        out.elems.items.emplace_back();
        VK_CHECK(pat_no_top_alt(in, true, out.elems.items.back()));
    }
    return ok();
}

// ---- printing

void list_to_tokens(TokenStream& out, const Punctuated<Pat>& list) {
    for (size_t i = 0; i < list.items.size(); ++i) {
        list.items[i].to_tokens(out);
        if (i < list.seps.size()) list.seps[i].to_tokens(out);
    }
}

void group_to_tokens(TokenStream& out, const GroupToken& group, const Punctuated<Pat>& list) {
    uint32_t handle = out.open_group(group.delimiter, group.span);
    list_to_tokens(out, list);
    out.close_group(handle);
}

void fields_to_tokens(TokenStream& out, const Pat& p) {
    uint32_t handle = out.open_group(Delimiter::Brace, p.group.span);
    for (size_t i = 0; i < p.fields.size(); ++i) {
        const FieldPat& f = p.fields[i];
        for (const Attribute& a : f.attrs) a.to_tokens(out);
        if (f.colon) {  // the shorthand prints its binding alone
            if (f.member_ident) f.member_ident->to_tokens(out);
            if (f.member_index) f.member_index->to_tokens(out);
            f.colon->to_tokens(out);
        }
        f.pat->to_tokens(out);
        if (i < p.field_commas.size()) p.field_commas[i].to_tokens(out);
    }
    for (const Attribute& a : p.rest_attrs) a.to_tokens(out);
    if (p.rest) p.rest->to_tokens(out);
    out.close_group(handle);
}

void path_to_tokens(TokenStream& out, const Pat& p) {
    if (p.path) qpath_to_tokens(out, p.qself, *p.path);
}

void first_to_tokens(TokenStream& out, const Punctuated<Pat>& list) {
    if (!list.items.empty()) list.items.front().to_tokens(out);
}

}  // namespace

Result<Pat> parse_pat_single(ParseStream& in) {
    Pat p;
    VK_CHECK(pat_no_top_alt(in, true, p));
    return p;
}

Result<Pat> parse_pat_multi(ParseStream& in) {
    Pat p;
    VK_CHECK(pat_multi(in, p));
    return p;
}

void Pat::to_tokens(TokenStream& out) const {
    for (const Attribute& a : attrs) a.to_tokens(out);
    base::Vec<uint32_t> groups = open_invisible(out, invisible_groups);
    switch (kind) {
        case PatKind::Ident:
            if (by_ref) by_ref->to_tokens(out);
            if (mutability) mutability->to_tokens(out);
            if (ident) ident->to_tokens(out);
            if (at) at->to_tokens(out);
            first_to_tokens(out, elems);
            break;
        case PatKind::Reference:
            if (and_token) and_token->to_tokens(out);
            if (mutability) mutability->to_tokens(out);
            first_to_tokens(out, elems);
            break;
        case PatKind::Or:
            if (leading_vert) leading_vert->to_tokens(out);
            list_to_tokens(out, elems);
            break;
        case PatKind::Slice:
        case PatKind::Tuple:
        case PatKind::Paren: group_to_tokens(out, group, elems); break;
        case PatKind::TupleStruct:
            path_to_tokens(out, *this);
            group_to_tokens(out, group, elems);
            break;
        case PatKind::Struct:
            path_to_tokens(out, *this);
            fields_to_tokens(out, *this);
            break;
        case PatKind::Type:
            first_to_tokens(out, elems);
            if (colon) colon->to_tokens(out);
            for (const Type& t : ty) t.to_tokens(out);
            break;
        case PatKind::Guard:
            first_to_tokens(out, elems);
            out.append(tokens);  // `if expr`
            break;
        case PatKind::Const:
        case PatKind::Macro:
        case PatKind::Verbatim:
        case PatKind::Lit:
        case PatKind::Path:
        case PatKind::Range:
        case PatKind::Rest:
        case PatKind::Wild: out.append(tokens); break;
    }
    close_invisible(out, groups);
}

}  // namespace syntax
