// Paths: type-position paths with generic arguments, module-style paths,
// expression-style paths with turbofish and qualified self; their printing.
#include "syntax/ast.hpp"
#include "syntax/path_ty.hpp"

namespace syntax {

namespace detail {

VK_HOT bool is_keyword(base::Str text) {
    // Sorted, for the binary search.
    static constexpr base::Str keywords[] = {
        "Self",   "abstract", "as",      "async",  "await",  "become", "box",    "break",  "const",
        "continue", "crate",  "do",      "dyn",    "else",   "enum",   "extern", "false",  "final",
        "fn",     "for",      "if",      "impl",   "in",     "let",    "loop",   "macro",  "match",
        "mod",    "move",     "mut",     "override", "priv", "pub",    "ref",    "return", "self",
        "static", "struct",   "super",   "trait",  "true",   "try",    "type",   "typeof", "unsafe",
        "unsized", "use",     "virtual", "where",  "while",  "yield",
    };
    size_t lo = 0, hi = sizeof keywords / sizeof keywords[0];
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (keywords[mid] < text)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < sizeof keywords / sizeof keywords[0] && keywords[lo] == text;
}

VK_HOT bool is_segment_ident(base::Str text, bool allow_self_type) {
    if (text == "self" || text == "super" || text == "crate" || text == "$crate") return true;
    if (text == "Self") return allow_self_type;
    return text != "_" && !is_keyword(text);
}

}  // namespace detail

namespace {

using detail::token_range;

// Where generic arguments may follow a segment.
enum class Style {
    Type,  // `<...>`, `::<...>`, `(...) -> R`, `::(...) -> R`
    Expr,  // `::<...>` only
    Mod,   // none
};

// A type just parsed that is a lone name with optional angle arguments, and
// so may be the name of a binding or a constraint: `Item = T`, `Item<'a>: B`.
const PathSegment* binding_name(const Type& ty) {
    if (ty.kind != TypeKind::Path || ty.qself || !ty.path || ty.path->leading_colon || ty.path->segments.size() != 1)
        return nullptr;
    const PathSegment& seg = ty.path->segments.front();
    if (seg.args_kind == PathArgsKind::Parenthesized || !detail::is_segment_ident(seg.ident.text, false)) return nullptr;
    // A forwarded type is a type argument, never a name.
    if (ty.tokens.empty() || !ty.tokens.cursor().tree().is_ident()) return nullptr;
    base::Str name = seg.ident.text;
    if (name == "self" || name == "super" || name == "crate" || name == "$crate") return nullptr;
    return &seg;
}

// A const argument: a literal (`true`/`false` included), `-` literal, or a block.
bool parse_const_arg(ParseStream& in) {
    if (in.literal() || in.keyword("true") || in.keyword("false") || in.group(Delimiter::Brace)) return true;
    // Both trees are checked before either is consumed, so `-x` returns false with `in` still at
    // the `-`. The two skips are the sign and the literal.
    if (in.peek_punct('-') && in.peek_literal(1)) {
        in.skip();
        in.skip();
        return true;
    }
    return false;
}

// Parsers below fill nodes in place (`items.emplace_back()`, then parse into
// it) rather than returning them: each nesting level of a type then costs
// the stack one small frame per function, not copies of whole nodes.

Status parse_generic_argument(ParseStream& in, GenericArgument& arg) {
    // Each successful exit goes through `finish`, which records all trees from here to the current
    // position. Printing uses these tokens and not `ident` or `ty`, so a change to those two shows
    // in the output only if `tokens` is changed as well.
    Cursor start = in.cursor();
    auto finish = [&](GenericArgumentKind kind) {
        arg.kind = kind;
        arg.tokens.append(token_range(start, in.cursor()));
        return ok();
    };
    if (in.peek_lifetime()) {
        // A lifetime is an argument by itself only when the argument ends right after it. For `'a
        // + B` the copy is dropped and `in` still stands at the lifetime, ready for the type
        // parse.
        ParseStream look = in;
        look.lifetime();
        if (look.eof() || look.peek_punct(',') || look.peek_punct('>')) {
            in = look;
            return finish(GenericArgumentKind::Lifetime);
        }
    }
    if (parse_const_arg(in)) return finish(GenericArgumentKind::Const);
    // The type is parsed once; a binding's name is a type's prefix, so that
    // a binding is told apart only by the `=` or `:` that follows it.
    ParseStream look = in;
    // The type is read through the copy `look`, so on failure `in` has not moved and can still be
    // tested for an invisible group.
    arg.ty.emplace_back();
    Status ty = detail::parse_type_into(look, true, arg.ty.back());
    if (!ty) {
        // An expression forwarded by a declarative macro arrives in an
        // invisible group; when it holds no type it is a const argument.
        if (!in.peek_group(Delimiter::None)) return std::move(ty).error();
        // The failed parse may have left a half-filled type, which must not stay on a const
        // argument. The skip then takes the whole group as one tree.
        arg.ty.clear();
        in.skip();
        return finish(GenericArgumentKind::Const);
    }
    in = look;
    const PathSegment* name = binding_name(arg.ty.back());
    // `==` and `::` start with the same characters as the two binding marks, so they are ruled out
    // explicitly.
    bool eq = in.peek_punct('=') && !in.peek_op("==");
    bool colon = in.peek_punct(':') && !in.peek_op("::");
    if (name == nullptr || (!eq && !colon)) return finish(GenericArgumentKind::Type);
    // `name` points into `arg.ty`, so the identifier has to be copied before the clear. Arguments
    // on the name, as in `Item<'a> = T`, survive only in `arg.tokens`.
    arg.ident = name->ident;
    arg.ty.clear();
    if (in.punct(':')) {
        // `Name:` with no bounds is allowed.
        if (!in.eof() && !in.peek_punct(',') && !in.peek_punct('>')) VK_CHECK(parse_type_param_bounds(in));
        return finish(GenericArgumentKind::Constraint);
    }
    in.punct('=');
    // Constants are tried before types, as at the top: `N = 3` becomes AssocConst and `Item = u8`
    // becomes AssocType.
    if (parse_const_arg(in)) return finish(GenericArgumentKind::AssocConst);
    arg.ty.emplace_back();
    VK_CHECK(detail::parse_type_into(in, true, arg.ty.back()));
    return finish(GenericArgumentKind::AssocType);
}

Status parse_angle_args(ParseStream& in, base::Opt<Op> colon2, AngleBracketedArgs& a) {
    DepthGuard guard(in);
    if (!guard) return in.error_too_deep();
    a.colon2 = std::move(colon2);
    a.lt = *in.punct('<');
    while (!in.peek_punct('>')) {
        a.args.items.emplace_back();
        VK_CHECK(parse_generic_argument(in, a.args.items.back()));
        if (in.peek_punct('>')) break;
        auto comma = in.punct(',');
        if (!comma) return in.error("`,` or `>`");
        a.args.seps.push_back(*comma);
    }
    a.gt = *in.punct('>');
    return ok();
}

// `(A, B) -> R` after a segment; `in` is at the group.
Status parse_paren_args(ParseStream& in, base::Opt<Op> colon2, ParenthesizedArgs& p) {
    p.colon2 = std::move(colon2);
    auto [paren, inner] = *in.group(Delimiter::Parenthesis);
    p.paren = paren;
    while (!inner.eof()) {
        p.inputs.items.emplace_back();
        VK_CHECK(detail::parse_type_into(inner, true, p.inputs.items.back()));
        if (inner.eof()) break;
        auto comma = inner.punct(',');
        if (!comma) return inner.error("`,`");
        p.inputs.seps.push_back(*comma);
    }
    if (in.peek_op("->")) {
        p.arrow = in.op("->");
        p.output.emplace_back();
        VK_CHECK(detail::parse_type_into(in, false, p.output.back()));
    }
    return ok();
}

Status parse_segment(ParseStream& in, Style style, PathSegment& seg) {
    TreeRef t;
    if (!in.peek(t) || !t.is_ident() || !detail::is_segment_ident(t.text(), style != Style::Mod))
        return in.error("identifier");
    seg.ident = *in.ident();
    if (style == Style::Mod) return ok();
    base::Opt<Op> colon2;
    bool turbofish = in.peek_op("::") && in.peek_punct('<', 2);
    bool paren_turbofish = style == Style::Type && in.peek_op("::") && in.peek_group(Delimiter::Parenthesis, 2);
    if (turbofish || paren_turbofish) colon2 = in.op("::");
    if (turbofish || (style == Style::Type && in.peek_punct('<'))) {
        seg.args_kind = PathArgsKind::AngleBracketed;
        seg.angle.emplace_back();
        return parse_angle_args(in, std::move(colon2), seg.angle.back());
    }
    if (paren_turbofish || (style == Style::Type && in.peek_group(Delimiter::Parenthesis))) {
        seg.args_kind = PathArgsKind::Parenthesized;
        seg.paren.emplace_back();
        return parse_paren_args(in, std::move(colon2), seg.paren.back());
    }
    return ok();
}

// One segment, then `:: segment` as long as they come.
Status parse_segments(ParseStream& in, Style style, Path& path) {
    // On a fresh path this leaves one separator fewer than segments. A `::` commits to another
    // segment, so `a::b::` is an error. The `::` of a turbofish is kept with the arguments and not
    // counted.
    for (;;) {
        path.segments.emplace_back();
        VK_CHECK(parse_segment(in, style, path.segments.back()));
        if (!in.peek_op("::")) return ok();
        path.separators.push_back(*in.op("::"));
    }
}

// What a `$p:path` fragment holds was read as a type-position path.
Style fragment_style(Style style) { return style == Style::Mod ? Style::Mod : Style::Type; }

// `::`? segments, or a path fragment.
Status path_into(ParseStream& in, Style style, Path& path) {
    if (in.peek_group(Delimiter::None)) {
        return read_fragment(in, &path.invisible_groups,
                             [&](ParseStream& inner) { return path_into(inner, fragment_style(style), path); });
    }
    if (in.peek_op("::")) path.leading_colon = in.op("::");
    return parse_segments(in, style, path);
}

Result<Path> parse_path_styled(ParseStream& in, Style style) {
    Path path;
    VK_CHECK(path_into(in, style, path));
    return path;
}

Status parse_qpath(ParseStream& in, Style style, base::Opt<QSelf>& qself, Path& path) {
    if (in.peek_group(Delimiter::None)) {
        return read_fragment(in, &path.invisible_groups, [&](ParseStream& inner) {
            return parse_qpath(inner, fragment_style(style), qself, path);
        });
    }
    if (!in.peek_punct('<')) return path_into(in, style, path);
    QSelf& q = qself.emplace();
    q.lt = *in.punct('<');
    VK_CHECK(detail::parse_type_into(in, true, *q.ty));
    if (auto as_token = in.keyword("as")) {
        q.as_token = std::move(as_token);
        if (in.peek_op("::")) path.leading_colon = in.op("::");
        VK_CHECK(parse_segments(in, Style::Type, path));
        q.position = path.segments.size();
    }
    auto gt = in.punct('>');
    if (!gt) return in.error(q.as_token ? "`>`" : "`as` or `>`");
    q.gt = *gt;
    auto colon2 = in.op("::");
    if (!colon2) return in.error("`::`");
    if (q.position == 0)
        path.leading_colon = std::move(colon2);
    else
        path.separators.push_back(std::move(*colon2));
    return parse_segments(in, style, path);
}

void segment_to_tokens(TokenStream& out, const PathSegment& seg) {
    seg.ident.to_tokens(out);
    if (seg.args_kind == PathArgsKind::AngleBracketed && !seg.angle.empty()) {
        const AngleBracketedArgs& a = seg.angle.front();
        if (a.colon2) a.colon2->to_tokens(out);
        a.lt.to_tokens(out);
        for (size_t i = 0; i < a.args.items.size(); ++i) {
            // Angle arguments are printed from their recorded tokens, whereas the parenthesised
            // inputs and output below are printed anew from their parsed types.
            out.append(a.args.items[i].tokens);
            if (i < a.args.seps.size()) a.args.seps[i].to_tokens(out);
        }
        a.gt.to_tokens(out);
    } else if (seg.args_kind == PathArgsKind::Parenthesized && !seg.paren.empty()) {
        const ParenthesizedArgs& p = seg.paren.front();
        if (p.colon2) p.colon2->to_tokens(out);
        uint32_t g = out.open_group(Delimiter::Parenthesis, p.paren.span);
        for (size_t i = 0; i < p.inputs.items.size(); ++i) {
            p.inputs.items[i].to_tokens(out);
            if (i < p.inputs.seps.size()) p.inputs.seps[i].to_tokens(out);
        }
        out.close_group(g);
        if (p.arrow) p.arrow->to_tokens(out);
        for (const Type& t : p.output) t.to_tokens(out);
    }
}

// Segments [from, to) with the separators between them.
void segments_to_tokens(TokenStream& out, const Path& path, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
        // Separator i - 1 stands before segment i. The one before segment `from` is left to the
        // caller, and a path with too few separators prints without the missing ones.
        if (i > from && i - 1 < path.separators.size()) path.separators[i - 1].to_tokens(out);
        segment_to_tokens(out, path.segments[i]);
    }
}

}  // namespace

// Null for `::a`, `a::b` and `a<T>`. Otherwise the pointer refers into `segments` and is valid
// only while that segment stays in place.
const Ident* Path::get_ident() const {
    if (leading_colon || segments.size() != 1 || segments.front().args_kind != PathArgsKind::None) return nullptr;
    return &segments.front().ident;
}

namespace {

void qpath_body_to_tokens(TokenStream& out, const base::Opt<QSelf>& qself, const Path& path) {
    if (!qself) {
        if (path.leading_colon) path.leading_colon->to_tokens(out);
        segments_to_tokens(out, path, 0, path.segments.size());
        return;
    }
    qself->lt.to_tokens(out);
    qself->ty->to_tokens(out);
    size_t position = qself->position < path.segments.size() ? qself->position : path.segments.size();
    if (qself->as_token) qself->as_token->to_tokens(out);
    if (position > 0 && path.leading_colon) path.leading_colon->to_tokens(out);
    segments_to_tokens(out, path, 0, position);
    qself->gt.to_tokens(out);
    if (position == 0) {
        if (path.leading_colon) path.leading_colon->to_tokens(out);
        segments_to_tokens(out, path, 0, path.segments.size());
        return;
    }
    // The `::` after `>` is the separator before the first segment past the trait.
    for (size_t i = position; i < path.segments.size(); ++i) {
        if (i - 1 < path.separators.size()) path.separators[i - 1].to_tokens(out);
        segment_to_tokens(out, path.segments[i]);
    }
}

}  // namespace

void Path::to_tokens(TokenStream& out) const { qpath_to_tokens(out, base::none, *this); }

void qpath_to_tokens(TokenStream& out, const base::Opt<QSelf>& qself, const Path& path) {
    // A fragment's groups hold the qualified self too.
    base::Vec<uint32_t> groups = open_invisible(out, path.invisible_groups);
    qpath_body_to_tokens(out, qself, path);
    close_invisible(out, groups);
}

Result<Path> parse_path(ParseStream& in) { return parse_path_styled(in, Style::Type); }

Result<Path> parse_mod_style_path(ParseStream& in) { return parse_path_styled(in, Style::Mod); }

Result<std::pair<base::Opt<QSelf>, Path>> parse_qpath_expr_style(ParseStream& in) {
    std::pair<base::Opt<QSelf>, Path> q;
    VK_CHECK(parse_qpath(in, Style::Expr, q.first, q.second));
    return q;
}

namespace detail {

Status parse_path_into(ParseStream& in, Path& path) { return path_into(in, Style::Type, path); }

Status parse_qpath_type_style(ParseStream& in, base::Opt<QSelf>& qself, Path& path) {
    return parse_qpath(in, Style::Type, qself, path);
}

}  // namespace detail

}  // namespace syntax
