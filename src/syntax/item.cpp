// The parts of a function item ahead of its body: visibility, generic
// parameters, where clauses and the signature, with their printing.
#include "syntax/ast.hpp"
#include "syntax/path_ty.hpp"

namespace syntax {

namespace {

using detail::token_range;

// An identifier that can name an item or a parameter: no keyword (a raw
// identifier is fine) and not `_`.
base::Opt<Ident> parse_name(ParseStream& in) {
    TreeRef t;
    if (!in.peek(t) || !t.is_ident() || t.text() == "_" || detail::is_keyword(t.text())) return base::none;
    return in.ident();
}

// `'a + 'b + ...` (possibly empty, a trailing `+` allowed), as bounds.
base::Vec<TypeParamBound> parse_lifetime_bounds(ParseStream& in) {
    base::Vec<TypeParamBound> bounds;
    while (in.peek_lifetime()) {
        TypeParamBound bound;
        bound.is_lifetime = true;
        in.lifetime()->to_tokens(bound.tokens);
        bounds.push_back(std::move(bound));
        if (!in.punct('+')) break;
    }
    return bounds;
}

// The default of a const parameter: a literal (possibly negated, `true` and
// `false` included), a block or a path, or a fragment holding one.
Status parse_const_default(ParseStream& in) {
    if (in.peek_group(Delimiter::None)) return read_fragment(in, nullptr, parse_const_default);
    if (in.group(Delimiter::Brace)) return ok();
    if (in.punct('-')) {
        if (!in.literal()) return in.error("literal");
        return ok();
    }
    if (in.literal() || in.keyword("true") || in.keyword("false")) return ok();
    VK_CHECK(parse_mod_style_path(in));
    return ok();
}

Result<GenericParam> parse_generic_param(ParseStream& in) {
    const Cursor start = in.cursor();
    GenericParam param;
    VK_TRY(param.attrs, parse_outer_attributes(in));
    if (in.peek_lifetime()) {
        param.kind = GenericParamKind::Lifetime;
        param.lifetime = in.lifetime();
        if (in.punct(':')) param.bounds = parse_lifetime_bounds(in);
    } else if (in.keyword("const")) {
        param.kind = GenericParamKind::Const;
        param.ident = parse_name(in);
        if (!param.ident) return in.error("identifier");
        if (!in.punct(':')) return in.error("`:`");
        VK_TRY(Type ty, parse_type(in));
        param.const_ty.push_back(std::move(ty));
        if (in.punct('=')) VK_CHECK(parse_const_default(in));
    } else if ((param.ident = parse_name(in))) {
        param.kind = GenericParamKind::Type;
        // `T:` may have no bounds at all.
        if (in.punct(':') && !in.peek_punct(',') && !in.peek_punct('>') && !in.peek_punct('=')) {
            VK_TRY(param.bounds, parse_type_param_bounds(in));
        }
        if (in.punct('=')) VK_CHECK(parse_type(in));
    } else {
        return in.error("a lifetime, type or const parameter");
    }
    param.tokens.append(token_range(start, in.cursor()));
    return param;
}

// The body (a `$b:block` fragment too) or the `;` of a bodiless function.
bool at_where_clause_end(const ParseStream& in) { return in.eof() || in.peek_block() || in.peek_punct(';'); }

// `'a: 'b + 'c` or `for<'a>? Type: Bounds` (the bounds possibly empty).
Status parse_where_predicate(ParseStream& in) {
    if (in.peek_lifetime()) {
        in.lifetime();
        if (!in.punct(':')) return in.error("`:`");
        parse_lifetime_bounds(in);
        return ok();
    }
    if (in.peek_ident("for") && in.peek_punct('<', 1)) {
        in.skip();
        VK_CHECK(parse_generics(in));
    }
    VK_CHECK(parse_type(in));
    if (!in.punct(':')) return in.error("`:`");
    if (!at_where_clause_end(in) && !in.peek_punct(',')) VK_CHECK(parse_type_param_bounds(in));
    return ok();
}

// A receiver at the cursor: `self`, `mut self`, `&self`, `&mut self`,
// `&'a self`, `&'a mut self`, `self: T`, `mut self: T` (attributes already
// read). Returns false, consuming nothing, when the parameter is no receiver.
Result<bool> parse_receiver(ParseStream& in, FnArg& arg) {
    ParseStream ahead = in;
    const bool reference = ahead.punct('&').has_value();
    if (reference) ahead.lifetime();
    ahead.keyword("mut");
    // `self::T` would begin a path.
    if (!ahead.keyword("self") || ahead.peek_op("::")) return false;
    in = ahead;
    arg.kind = FnArgKind::Receiver;
    if (!reference && in.punct(':')) {
        VK_TRY(Type ty, parse_type(in));
        arg.ty.push_back(std::move(ty));
    }
    return true;
}

// The contents of the parameter list's parentheses.
Status parse_fn_params(ParseStream& in, Signature& sig) {
    while (!in.eof()) {
        const Cursor start = in.cursor();
        FnArg arg;
        VK_TRY(arg.attrs, parse_outer_attributes(in));
        bool variadic = in.op("...").has_value();
        if (!variadic) {
            VK_TRY(bool receiver, parse_receiver(in, arg));
            if (!receiver) {
                VK_TRY(Pat pat, parse_pat_single(in));
                if (!in.punct(':')) return in.error("`:`");
                arg.pat.push_back(std::move(pat));
                variadic = in.op("...").has_value();
                if (!variadic) {
                    VK_TRY(Type ty, parse_type(in));
                    arg.ty.push_back(std::move(ty));
                }
            }
        }
        if (variadic) {
            // Kept apart from the inputs; nothing may follow but a comma.
            Variadic v;
            v.tokens.append(token_range(start, in.cursor()));
            sig.variadic = std::move(v);
            sig.variadic_comma = in.punct(',');
            if (!in.eof()) return in.error_here("`...` must be the last parameter of a C-variadic function");
            return ok();
        }
        arg.tokens.append(token_range(start, in.cursor()));
        sig.inputs.items.push_back(std::move(arg));
        if (in.eof()) break;
        auto comma = in.punct(',');
        if (!comma) return in.error("`,`");
        sig.inputs.seps.push_back(*comma);
    }
    return ok();
}

}  // namespace

// ---- visibility

Result<Visibility> parse_visibility(ParseStream& in) {
    Visibility vis;
    TreeRef t;
    if (!in.peek(t)) return vis;
    if (t.is_group(Delimiter::None)) {
        // A `$vis` forwarded by a declarative macro: an invisible group that
        // holds a visibility or nothing. One holding anything else is not
        // ours to consume.
        DepthGuard guard(in);
        if (!guard) return in.error_too_deep();
        ParseStream ahead = in;
        ParseStream inner = ahead.group(Delimiter::None)->second;
        VK_TRY(Visibility held, parse_visibility(inner));
        if (inner.eof()) {
            vis.kind = held.kind;
            vis.tokens.push_tree(t);
            in = ahead;
        }
        return vis;
    }
    auto pub = in.keyword("pub");
    if (!pub) return vis;
    vis.kind = VisibilityKind::Public;
    pub->to_tokens(vis.tokens);
    // `pub(crate)`, `pub(self)`, `pub(super)`, `pub(in path)`; any other
    // group after `pub` (a tuple struct's field type) is left alone.
    TreeRef group;
    if (in.peek(group) && group.is_group(Delimiter::Parenthesis)) {
        ParseStream inner(in.cursor().inside(), group.span(), in.context());
        bool restricted = false;
        if (inner.keyword("crate") || inner.keyword("self") || inner.keyword("super")) {
            restricted = inner.eof();
        } else if (inner.keyword("in")) {
            restricted = parse_mod_style_path(inner).ok() && inner.eof();
        }
        if (restricted) {
            vis.kind = VisibilityKind::Restricted;
            vis.tokens.push_tree(group);
            in.skip();
        }
    }
    return vis;
}

// ---- generics and where clauses

Result<Generics> parse_generics(ParseStream& in) {
    Generics generics;
    if (!in.peek_punct('<')) return generics;
    const Cursor start = in.cursor();
    generics.lt = in.punct('<');
    while (!in.peek_punct('>')) {
        VK_TRY(GenericParam param, parse_generic_param(in));
        generics.params.items.push_back(std::move(param));
        if (in.peek_punct('>')) break;
        auto comma = in.punct(',');
        if (!comma) return in.error("`,` or `>`");
        generics.params.seps.push_back(*comma);
    }
    generics.gt = in.punct('>');
    generics.tokens.append(token_range(start, in.cursor()));
    return generics;
}

Result<base::Opt<WhereClause>> parse_where_clause(ParseStream& in) {
    if (!in.peek_ident("where")) return base::Opt<WhereClause>();
    const Cursor start = in.cursor();
    WhereClause clause;
    clause.where_token = *in.ident();
    while (!at_where_clause_end(in)) {
        const Cursor pred_start = in.cursor();
        VK_CHECK(parse_where_predicate(in));
        WherePredicate pred;
        pred.tokens.append(token_range(pred_start, in.cursor()));
        clause.predicates.items.push_back(std::move(pred));
        if (at_where_clause_end(in)) break;
        auto comma = in.punct(',');
        if (!comma) return in.error("`,`");
        clause.predicates.seps.push_back(*comma);
    }
    clause.tokens.append(token_range(start, in.cursor()));
    return base::Opt<WhereClause>(std::move(clause));
}

// ---- signatures

Result<Signature> parse_signature(ParseStream& in) {
    Signature sig;
    sig.constness = in.keyword("const");
    sig.asyncness = in.keyword("async");
    sig.unsafety = in.keyword("unsafe");
    // `safe` is a qualifier only in front of the rest of a signature.
    if (!sig.unsafety && in.peek_ident("safe") && (in.peek_ident("fn", 1) || in.peek_ident("extern", 1)))
        sig.unsafety = in.ident();
    if (auto ext = in.keyword("extern")) {
        Abi abi;
        abi.extern_token = std::move(*ext);
        if (detail::peek_abi_name(in)) {
            VK_CHECK(read_fragment(in, &abi.name_groups, [&](ParseStream& name) {
                abi.name = name.literal();
                return ok();
            }));
        }
        sig.abi = std::move(abi);
    }
    auto fn = in.keyword("fn");
    if (!fn) return in.error("`fn`");
    sig.fn_token = std::move(*fn);
    auto name = parse_name(in);
    if (!name) return in.error("identifier");
    sig.ident = std::move(*name);
    VK_TRY(sig.generics, parse_generics(in));
    auto paren = in.group(Delimiter::Parenthesis);
    if (!paren) return in.error("parentheses");
    sig.paren = paren->first;
    VK_CHECK(parse_fn_params(paren->second, sig));
    if (auto arrow = in.op("->")) {
        VK_TRY(Type ty, parse_type(in));
        sig.output = ReturnType{std::move(*arrow), Box<Type>(std::move(ty))};
    }
    VK_TRY(sig.where_clause, parse_where_clause(in));
    return sig;
}

void Signature::to_tokens(TokenStream& out) const {
    if (constness) constness->to_tokens(out);
    if (asyncness) asyncness->to_tokens(out);
    if (unsafety) unsafety->to_tokens(out);
    if (abi) {
        abi->extern_token.to_tokens(out);
        base::Vec<uint32_t> groups = open_invisible(out, abi->name_groups);
        if (abi->name) abi->name->to_tokens(out);
        close_invisible(out, groups);
    }
    fn_token.to_tokens(out);
    ident.to_tokens(out);
    generics.to_tokens(out);
    uint32_t g = out.open_group(Delimiter::Parenthesis, paren.span);
    for (size_t i = 0; i < inputs.items.size(); ++i) {
        inputs.items[i].to_tokens(out);
        if (i < inputs.seps.size()) inputs.seps[i].to_tokens(out);
    }
    if (variadic) out.append(variadic->tokens);
    if (variadic_comma) variadic_comma->to_tokens(out);
    out.close_group(g);
    if (output) {
        output->arrow.to_tokens(out);
        output->ty->to_tokens(out);
    }
    if (where_clause) where_clause->to_tokens(out);
}

}  // namespace syntax
