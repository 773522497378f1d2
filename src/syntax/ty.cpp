// Types and trait bounds. Every Type keeps its tokens as written (a copy of
// the input range it was parsed from) and the structure the predicates walk.
#include "syntax/ast.hpp"
#include "syntax/path_ty.hpp"

namespace syntax {

namespace {

using detail::token_range;

// The type forms' parsers are kept out of line ([[gnu::noinline]]) so that
// the frame of parse_type_body, which every nesting level passes through,
// stays small: deep types then cost the stack little.

// Whether the next tokens can begin a bound (what may follow a `+`).
bool peek_bound_start(const ParseStream& in) {
    TreeRef t;
    if (!in.peek(t)) return false;
    if (t.is_punct()) {
        if (t.ch() == '\'') return in.peek_lifetime();
        return t.ch() == '?' || t.ch() == '~' || in.peek_op("::");
    }
    // An invisible group: a forwarded path, lifetime or type, which
    // parse_bound reads through or reports on.
    if (t.is_group()) return t.delimiter() == Delimiter::Parenthesis || t.delimiter() == Delimiter::None;
    if (!t.is_ident()) return false;
    base::Str s = t.text();
    return s == "for" || s == "use" || s == "async" || detail::is_segment_ident(s, true);
}

// `for<...>? ~const? async? ??` then the trait path.
Status parse_trait_bound_body(ParseStream& in, TypeParamBound& bound) {
    if (in.peek_ident("for")) VK_CHECK(detail::skip_for_lifetimes(in));
    if (in.peek_punct('~') && in.peek_ident("const", 1)) {
        in.skip();
        in.skip();
    }
    in.keyword("async");
    in.punct('?');
    return detail::parse_path_into(in, bound.trait_path.emplace());
}

// `use<'a, T, Self>`: the parameters an opaque type captures.
Status parse_use_bound(ParseStream& in) {
    in.skip();
    if (!in.punct('<')) return in.error("`<`");
    while (!in.peek_punct('>')) {
        if (in.peek_lifetime()) {
            in.lifetime();
        } else {
            TreeRef t;
            if (!in.peek(t) || !t.is_ident() || !(t.text() == "Self" || detail::is_segment_ident(t.text(), false)))
                return in.error("lifetime or type parameter");
            in.skip();
        }
        if (in.peek_punct('>')) break;
        if (!in.punct(',')) return in.error("`,` or `>`");
    }
    in.skip();
    return ok();
}

// One bound, without its tokens.
Status parse_bound_body(ParseStream& in, TypeParamBound& bound) {
    if (in.peek_lifetime()) {
        in.lifetime();
        bound.is_lifetime = true;
        return ok();
    }
    // `T: $p`, `dyn $p + Send`: a forwarded path (or a type holding one).
    if (in.peek_group(Delimiter::None))
        return read_fragment(in, nullptr, [&](ParseStream& inner) { return parse_bound_body(inner, bound); });
    if (!peek_bound_start(in)) return in.error("trait bound");
    if (in.peek_ident("use") && in.peek_punct('<', 1)) return parse_use_bound(in);
    if (auto group = in.group(Delimiter::Parenthesis)) {
        ParseStream& inner = group->second;
        VK_CHECK(parse_trait_bound_body(inner, bound));
        if (!inner.eof()) return inner.error("`)`");
        return ok();
    }
    return parse_trait_bound_body(in, bound);
}

Status parse_bound(ParseStream& in, TypeParamBound& bound) {
    DepthGuard guard(in);
    if (!guard) return in.error_too_deep();
    Cursor start = in.cursor();
    VK_CHECK(parse_bound_body(in, bound));
    bound.tokens.append(token_range(start, in.cursor()));
    return ok();
}

// `+ Bound` as long as they come; a trailing `+` is allowed.
Status parse_more_bounds(ParseStream& in, base::Vec<TypeParamBound>& bounds) {
    while (in.punct('+')) {
        if (!peek_bound_start(in)) break;
        bounds.emplace_back();
        VK_CHECK(parse_bound(in, bounds.back()));
    }
    return ok();
}

Status parse_bounds_into(ParseStream& in, bool allow_plus, base::Vec<TypeParamBound>& bounds) {
    bounds.emplace_back();
    VK_CHECK(parse_bound(in, bounds.back()));
    if (allow_plus) VK_CHECK(parse_more_bounds(in, bounds));
    return ok();
}

// `#[...]` attributes in front of a fn pointer parameter: kept as tokens only.
void skip_outer_attributes(ParseStream& in) {
    while (in.peek_punct('#') && in.peek_group(Delimiter::Bracket, 1)) {
        in.skip();
        in.skip();
    }
}

// The parameter list of a fn pointer type: `(A, b: B, _: C, ...)`. The
// types are checked, not kept: `scratch` takes each in turn.
Status parse_bare_fn_params(ParseStream& in, Type& scratch) {
    while (!in.eof()) {
        skip_outer_attributes(in);
        TreeRef t;
        if (in.peek(t) && t.is_ident() && (t.text() == "_" || detail::is_segment_ident(t.text(), false)) &&
            t.text() != "self" && t.text() != "super" && t.text() != "crate" && t.text() != "$crate") {
            ParseStream look = in;
            look.skip();
            if (look.peek_punct(':') && !look.peek_op("::")) {
                look.skip();
                in = look;
            }
        }
        if (in.op("...")) {
            // C-variadic: the last parameter, a trailing comma at most.
            in.punct(',');
            if (!in.eof()) return in.error_here("unexpected token");
            return ok();
        }
        scratch = Type();
        VK_CHECK(detail::parse_type_into(in, true, scratch));
        if (in.eof()) break;
        if (!in.punct(',')) return in.error("`,`");
    }
    return ok();
}

// `for<'a> unsafe extern "C" fn(A) -> R`.
[[gnu::noinline]] Status parse_bare_fn(ParseStream& in) {
    if (in.peek_ident("for")) VK_CHECK(detail::skip_for_lifetimes(in));
    in.keyword("unsafe");
    if (in.keyword("extern") && detail::peek_abi_name(in)) in.skip();
    if (!in.keyword("fn")) return in.error("`fn`");
    auto group = in.group(Delimiter::Parenthesis);
    if (!group) return in.error("`(`");
    // On the heap: fn pointer types nest (`fn() -> fn()`), and the stack
    // should hold little per level.
    Box<Type> scratch;
    VK_CHECK(parse_bare_fn_params(group->second, *scratch));
    if (in.op("->")) {
        *scratch = Type();
        VK_CHECK(detail::parse_type_into(in, false, *scratch));
    }
    return ok();
}

// A trait object without `dyn` whose first bound, `path` as written from
// `start` on, is already parsed: `+` and the other bounds follow.
Status parse_bare_trait_object(ParseStream& in, Cursor start, Path path, Type& ty) {
    TypeParamBound& first = ty.bounds.emplace_back();
    first.tokens.append(token_range(start, in.cursor()));
    first.trait_path = std::move(path);
    ty.kind = TypeKind::TraitObject;
    return parse_more_bounds(in, ty.bounds);
}

// A path type, a macro invocation, or (followed by `+`) a trait object
// without `dyn` whose first bound is that path.
[[gnu::noinline]] Status parse_path_type(ParseStream& in, bool allow_plus, Type& ty) {
    Cursor start = in.cursor();
    base::Opt<QSelf>& qself = ty.qself;
    Path& path = ty.path.emplace();
    VK_CHECK(detail::parse_qpath_type_style(in, qself, path));
    bool plain = !qself;
    for (const PathSegment& seg : path.segments) plain = plain && seg.args_kind == PathArgsKind::None;
    if (plain && in.peek_punct('!') && !in.peek_op("!=")) {
        TreeRef t;
        if (in.peek(t, 1) && t.is_group() && t.delimiter() != Delimiter::None) {
            in.skip();
            in.skip();
            ty.kind = TypeKind::Macro;
            ty.path.reset();
            return ok();
        }
    }
    if (!qself && allow_plus && in.peek_punct('+')) {
        Path first = std::move(path);
        ty.path.reset();
        return parse_bare_trait_object(in, start, std::move(first), ty);
    }
    ty.kind = TypeKind::Path;
    return ok();
}

// `()`, `(T)`, `(T,)`, `(A, B)`; `(Trait) + B` is a trait object.
[[gnu::noinline]] Status parse_paren_type(ParseStream& in, bool allow_plus, Type& ty) {
    Cursor start = in.cursor();
    auto [paren, inner] = *in.group(Delimiter::Parenthesis);
    ty.kind = TypeKind::Tuple;
    if (inner.eof()) return ok();
    ty.elems.emplace_back();
    VK_CHECK(detail::parse_type_into(inner, true, ty.elems.back()));
    if (inner.eof()) {
        Type& first = ty.elems.back();
        // A parenthesised trait bound may open a sum of bounds.
        base::Opt<Path>* trait_path = nullptr;
        if (first.kind == TypeKind::Path && !first.qself) {
            trait_path = &first.path;
        } else if (first.kind == TypeKind::TraitObject && first.bounds.size() == 1 && first.bounds[0].trait_path &&
                   !first.tokens.cursor().tree().is_ident("dyn")) {
            trait_path = &first.bounds[0].trait_path;  // `(?Sized)`, `(for<'a> Tr<'a>)`
        }
        if (allow_plus && in.peek_punct('+') && trait_path != nullptr) {
            Path bound = std::move(**trait_path);
            ty.elems.clear();
            return parse_bare_trait_object(in, start, std::move(bound), ty);
        }
        ty.kind = TypeKind::Paren;
        return ok();
    }
    if (!inner.punct(',')) return inner.error("`,`");
    while (!inner.eof()) {
        ty.elems.emplace_back();
        VK_CHECK(detail::parse_type_into(inner, true, ty.elems.back()));
        if (inner.eof()) break;
        if (!inner.punct(',')) return inner.error("`,`");
    }
    return ok();
}

// `[T]` or `[T; N]`, N being any expression: the rest of the brackets.
[[gnu::noinline]] Status parse_bracket_type(ParseStream& in, Type& ty) {
    auto [bracket, inner] = *in.group(Delimiter::Bracket);
    ty.elems.emplace_back();
    VK_CHECK(detail::parse_type_into(inner, true, ty.elems.back()));
    if (inner.eof()) {
        ty.kind = TypeKind::Slice;
        return ok();
    }
    if (!inner.punct(';')) return inner.error("`;`");
    if (inner.eof()) return inner.error("expression");
    ty.kind = TypeKind::Array;
    return ok();
}

Status parse_type_body(ParseStream& in, bool allow_plus, Type& ty);

// A forwarded `$t:ty` (or `$p:path`) is the type it holds: the node takes
// its kind and parts, its tokens keep the groups, and so does its path when
// it is a path type, since paths print from their structure.
[[gnu::noinline]] Status parse_type_fragment(ParseStream& in, Type& ty) {
    InvisibleGroups groups;
    VK_CHECK(read_fragment(in, &groups, [&](ParseStream& inner) { return parse_type_body(inner, true, ty); }));
    if (ty.kind == TypeKind::Path && ty.path) {
        for (const GroupToken& g : ty.path->invisible_groups) groups.push_back(g);
        ty.path->invisible_groups = std::move(groups);
    }
    return ok();
}

Status parse_type_body(ParseStream& in, bool allow_plus, Type& ty) {
    TreeRef t;
    if (!in.peek(t)) return in.error("type");
    if (t.is_group()) {
        switch (t.delimiter()) {
            case Delimiter::None: return parse_type_fragment(in, ty);
            case Delimiter::Parenthesis: return parse_paren_type(in, allow_plus, ty);
            case Delimiter::Bracket: return parse_bracket_type(in, ty);
            case Delimiter::Brace: return in.error("type");
        }
    }
    if (t.is_punct()) {
        switch (t.ch()) {
            case '!':
                in.skip();
                ty.kind = TypeKind::Never;
                return ok();
            case '*': {
                in.skip();
                if (!in.keyword("const") && !in.keyword("mut")) return in.error("`const` or `mut`");
                ty.kind = TypeKind::Ptr;
                ty.elems.emplace_back();
                return detail::parse_type_into(in, false, ty.elems.back());
            }
            case '&': {
                // One `&` per reference: `&&T` is two of them.
                in.skip();
                in.lifetime();
                in.keyword("mut");
                ty.kind = TypeKind::Reference;
                ty.elems.emplace_back();
                return detail::parse_type_into(in, false, ty.elems.back());
            }
            case '<': return parse_path_type(in, allow_plus, ty);
            case ':':
                if (!in.peek_op("::")) return in.error("type");
                return parse_path_type(in, allow_plus, ty);
            case '?':
            case '~':
                ty.kind = TypeKind::TraitObject;
                return parse_bounds_into(in, allow_plus, ty.bounds);
            case '\'':
                // `'a + Trait`, a trait object without `dyn` opened by a lifetime.
                if (allow_plus && in.peek_lifetime() && in.peek_punct('+', 2)) {
                    ty.kind = TypeKind::TraitObject;
                    return parse_bounds_into(in, true, ty.bounds);
                }
                return in.error("type");
            default: return in.error("type");
        }
    }
    if (!t.is_ident()) return in.error("type");
    base::Str word = t.text();
    if (word == "_") {
        in.skip();
        ty.kind = TypeKind::Infer;
        return ok();
    }
    if (word == "impl" || word == "dyn") {
        in.skip();
        ty.kind = word == "impl" ? TypeKind::ImplTrait : TypeKind::TraitObject;
        return parse_bounds_into(in, allow_plus, ty.bounds);
    }
    if (word == "fn" || word == "unsafe" || word == "extern") {
        ty.kind = TypeKind::BareFn;
        return parse_bare_fn(in);
    }
    if (word == "for") {
        // `for<'a>` opens a fn pointer type or a bound.
        ParseStream look = in;
        VK_CHECK(detail::skip_for_lifetimes(look));
        if (look.peek_ident("fn") || look.peek_ident("unsafe") || look.peek_ident("extern")) {
            ty.kind = TypeKind::BareFn;
            return parse_bare_fn(in);
        }
        ty.kind = TypeKind::TraitObject;
        return parse_bounds_into(in, allow_plus, ty.bounds);
    }
    if (detail::is_segment_ident(word, true)) return parse_path_type(in, allow_plus, ty);
    return in.error("type");
}

}  // namespace

namespace detail {

bool peek_abi_name(const ParseStream& in) {
    base::Opt<ParseStream> inner = in.peek_fragment();
    const ParseStream& at = inner ? *inner : in;
    TreeRef t, rest;
    if (!at.peek(t) || !t.is_literal() || (inner && at.peek(rest, 1))) return false;
    return classify_literal(t.text(), t.span()).kind == LitKind::Str;
}

Status parse_type_into(ParseStream& in, bool allow_plus, Type& ty) {
    DepthGuard guard(in);
    if (!guard) return in.error_too_deep();
    Cursor start = in.cursor();
    VK_CHECK(parse_type_body(in, allow_plus, ty));
    ty.tokens.append(token_range(start, in.cursor()));
    return ok();
}

Status skip_for_lifetimes(ParseStream& in) {
    in.skip();
    if (!in.punct('<')) return in.error("`<`");
    while (!in.peek_punct('>')) {
        skip_outer_attributes(in);
        if (!in.lifetime()) return in.error("lifetime");
        // `for<'a: 'b>` is refused by the compiler later, not by its parser.
        if (in.punct(':')) {
            while (in.lifetime()) {
                if (!in.punct('+')) break;
            }
        }
        if (in.peek_punct('>')) break;
        if (!in.punct(',')) return in.error("`,` or `>`");
    }
    in.skip();
    return ok();
}

}  // namespace detail

Result<base::Vec<TypeParamBound>> parse_type_param_bounds(ParseStream& in, bool allow_plus) {
    base::Vec<TypeParamBound> bounds;
    VK_CHECK(parse_bounds_into(in, allow_plus, bounds));
    return bounds;
}

Result<Type> parse_type(ParseStream& in) {
    Type ty;
    VK_CHECK(detail::parse_type_into(in, true, ty));
    return ty;
}

Result<Type> parse_type_no_plus(ParseStream& in) {
    Type ty;
    VK_CHECK(detail::parse_type_into(in, false, ty));
    return ty;
}

}  // namespace syntax
