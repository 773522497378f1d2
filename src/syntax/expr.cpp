// Expressions, read only far enough to know where one ends and whether it is
// a literal or a path.
//
// Where an expression ends depends on its top-level tokens alone: delimited
// groups are taken whole and never entered, so nesting depth costs nothing
// and precedence plays no part. What matters is which token may continue an
// expression after an operand (a postfix, `as`, a binary operator), which
// may start one, and where `{` opens a block instead of a struct literal.
// The scan alternates between the two states "an operand is expected" and
// "an operand was read"; prefix forms whose operand runs to the end of the
// expression (`return`, closures, `..`) simply stay in the first state, so
// only conditions and scrutinees, which end at a block, recurse.
#include "syntax/ast.hpp"
#include "syntax/path_ty.hpp"

namespace syntax {

namespace {

struct ExprContext {
    // The condition of `if`/`while`, a `match` scrutinee or a `for`
    // iterable: `{` after a path opens the block, not a struct literal.
    bool no_struct = false;
    // `let pat = e` may stand as an operand (conditions of `if`/`while`).
    bool allow_let = false;
};

// Keywords that begin an expression of their own form.
bool is_expr_keyword(base::Str t) {
    return t == "if" || t == "match" || t == "loop" || t == "while" || t == "for" || t == "unsafe" ||
           t == "async" || t == "const" || t == "move" || t == "return" || t == "break" || t == "continue" ||
           t == "yield" || t == "_";
}

// Whether the next token can begin an expression: decides whether `..`,
// `return`, `break` and `yield` have an operand.
bool can_start_expr(const ParseStream& in, ExprContext ctx) {
    TreeRef t;
    if (!in.peek(t)) return false;
    switch (t.kind()) {
        case tokens::TreeKind::Literal: return true;
        case tokens::TreeKind::Group: return !(ctx.no_struct && t.delimiter() == Delimiter::Brace);
        case tokens::TreeKind::Ident: {
            base::Str text = t.text();
            if (text == "true" || text == "false" || is_expr_keyword(text)) return true;
            if (text == "let") return ctx.allow_let;
            return detail::is_segment_ident(text, true);
        }
        case tokens::TreeKind::Punct:
            switch (t.ch()) {
                case '-': case '!': case '*': case '&': case '|': case '<': case '#': return true;
                case ':': return in.peek_op("::");
                case '.': return in.peek_op("..");
                case '\'': return in.peek_lifetime() && in.peek_punct(':', 2);
                default: return false;
            }
    }
    return false;
}

// Skips the pattern of `let pat = e` up to its `=`, which is consumed. The
// pattern is not parsed: only a `=` that is no part of `==`, `=>`, `..=`,
// `<=` and the like, and not inside `<...>`, ends it.
Status skip_let_pattern(ParseStream& in) {
    int angle = 0;
    bool prev_joint_punct = false;
    bool prev_minus = false;
    while (!in.eof()) {
        TreeRef t = in.cursor().tree();
        if (t.is_punct()) {
            char c = t.ch();
            bool joint = t.spacing() == Spacing::Joint;
            if (c == '=' && !prev_joint_punct && angle == 0 && !in.peek_op("==") && !in.peek_op("=>")) {
                in.skip();
                return ok();
            }
            if (c == '<') ++angle;
            if (c == '>' && !prev_minus && angle > 0) --angle;
            prev_joint_punct = joint;
            prev_minus = c == '-' && joint;
        } else {
            prev_joint_punct = false;
            prev_minus = false;
        }
        in.skip();
    }
    return in.error("`=`");
}

// A brace group or a block fragment, consumed.
Status expect_block(ParseStream& in) {
    if (!in.peek_block()) return in.error("curly braces");
    in.skip();
    return ok();
}

// A condition or scrutinee followed by its block.
Status scan_condition_and_block(ParseStream& in, bool allow_let);

// The closure header from `async`/`move`/`|` up to and including the closing
// `|` of its parameters. Parameters are patterns with optional types, none
// of which holds a top-level `|`.
Status skip_closure_params(ParseStream& in) {
    in.keyword("async");
    in.keyword("move");
    if (in.op("||")) return ok();
    if (!in.punct('|')) return in.error("`|`");
    while (!in.eof()) {
        if (in.punct('|')) return ok();
        in.skip();
    }
    return in.error("`|`");
}

bool at_closure(const ParseStream& in) {
    size_t k = 0;
    if (in.peek_ident("async", k)) ++k;
    if (in.peek_ident("move", k)) ++k;
    return in.peek_punct('|', k);
}

// A block-like expression or keyword form at the cursor, consumed whole.
// Returns false (consuming nothing) when the keyword is none of these.
Result<bool> scan_block_like(ParseStream& in, base::Str kw) {
    if (kw == "loop") {
        in.skip();
        VK_CHECK(expect_block(in));
    } else if (kw == "while") {
        in.skip();
        VK_CHECK(scan_condition_and_block(in, true));
    } else if (kw == "match") {
        in.skip();
        VK_CHECK(scan_condition_and_block(in, false));
    } else if (kw == "for") {
        in.skip();
        // The pattern holds no `in` at its top level.
        bool any = false;
        while (!in.eof() && !in.peek_ident("in")) {
            in.skip();
            any = true;
        }
        if (!any) return in.error("a pattern");
        if (!in.keyword("in")) return in.error("`in`");
        VK_CHECK(scan_condition_and_block(in, false));
    } else if (kw == "if") {
        // `else if` chains are read in this loop, not by recursion.
        for (;;) {
            in.skip();  // `if`
            VK_CHECK(scan_condition_and_block(in, true));
            if (!in.keyword("else")) break;
            if (!in.peek_ident("if")) {
                VK_CHECK(expect_block(in));
                break;
            }
        }
    } else if (kw == "unsafe" || kw == "const" || kw == "async") {
        in.skip();
        if (kw == "async") in.keyword("move");
        VK_CHECK(expect_block(in));
    } else {
        return false;
    }
    return true;
}

// What the scan expects next.
enum class Need { Operand, Continuation };

// Bounds of the last operand that was a bare path.
struct PathBounds {
    Cursor start;
    Cursor end;
};

// A closure from its header on. `-> T` requires a block body; otherwise the
// body is an expression that runs to the end, read as the next operand.
Result<Need> scan_closure(ParseStream& in) {
    VK_CHECK(skip_closure_params(in));
    if (!in.op("->")) return Need::Operand;
    VK_CHECK(parse_type_no_plus(in));
    VK_CHECK(expect_block(in));
    return Need::Continuation;
}

// A path, or a macro call or struct literal that starts with one.
Result<Need> scan_path_operand(ParseStream& in, ExprContext ctx, PathBounds& path) {
    Cursor start = in.cursor();
    VK_CHECK(parse_qpath_expr_style(in));
    TreeRef g;
    if (in.peek_punct('!') && in.peek(g, 1) && g.is_group()) {  // a macro call
        in.skip();
        in.skip();
        return Need::Continuation;
    }
    if (!ctx.no_struct && in.group(Delimiter::Brace)) return Need::Continuation;  // a struct literal
    path.start = start;
    path.end = in.cursor();
    return Need::Continuation;
}

// A label `'a:` and the loop or block it names.
Result<Need> scan_labeled(ParseStream& in) {
    in.lifetime();
    if (!in.punct(':')) return in.error("`:`");
    if (in.group(Delimiter::Brace)) return Need::Continuation;
    TreeRef k;
    if (!in.peek(k) || !(k.is_ident("loop") || k.is_ident("while") || k.is_ident("for")))
        return in.error("`loop`, `while`, `for` or a block");
    VK_CHECK(scan_block_like(in, k.text()));
    return Need::Continuation;
}

// One step where an operand is expected: a prefix (after which an operand
// is still expected) or a whole operand.
Result<Need> scan_operand_step(ParseStream& in, ExprContext ctx, PathBounds& path) {
    TreeRef t;
    if (!in.peek(t)) return in.error("an expression");
    if (t.is_literal() || t.is_group()) {
        // A literal, a block, a tuple or parenthesised expression, an array,
        // or an expression forwarded in an invisible group.
        in.skip();
        return Need::Continuation;
    }
    if (t.is_punct()) {
        char c = t.ch();
        if (c == '#' && in.peek_group(Delimiter::Bracket, 1)) {  // an outer attribute
            in.skip();
            in.skip();
            return Need::Operand;
        }
        if (c == '-' || c == '!' || c == '*') {
            in.skip();
            return Need::Operand;
        }
        if (c == '&') {
            in.skip();
            if (!in.keyword("mut") && in.peek_ident("raw") && (in.peek_ident("const", 1) || in.peek_ident("mut", 1))) {
                in.skip();
                in.skip();
            }
            return Need::Operand;
        }
        if (in.op("..=")) return Need::Operand;
        if (in.op("..")) return can_start_expr(in, ctx) ? Need::Operand : Need::Continuation;
        if (c == '|') return scan_closure(in);
        if (c == '\'' && in.peek_lifetime()) return scan_labeled(in);
        if (c == '<' || in.peek_op("::")) return scan_path_operand(in, ctx, path);
        return in.error("an expression");
    }

    base::Str text = t.text();
    if (text == "true" || text == "false" || text == "_") {
        in.skip();
        return Need::Continuation;
    }
    if (text == "return" || text == "yield") {
        in.skip();
        return can_start_expr(in, ctx) ? Need::Operand : Need::Continuation;
    }
    if (text == "break" || text == "continue") {
        in.skip();
        in.lifetime();
        return text == "break" && can_start_expr(in, ctx) ? Need::Operand : Need::Continuation;
    }
    if (text == "let" && ctx.allow_let) {
        in.skip();
        VK_CHECK(skip_let_pattern(in));
        return Need::Operand;
    }
    if ((text == "move" || text == "async") && at_closure(in)) return scan_closure(in);
    VK_TRY(bool block_like, scan_block_like(in, text));
    if (block_like) return Need::Continuation;
    TreeRef g;
    if (in.peek_punct('!', 1) && in.peek(g, 2) && g.is_group()) {
        // A macro call named by a reserved word: code of the 2015 edition
        // still writes `try!(...)`.
        in.skip();
        in.skip();
        in.skip();
        return Need::Continuation;
    }
    if (!detail::is_segment_ident(text, true)) return in.error("an expression");
    return scan_path_operand(in, ctx, path);
}

// Where a cast's type must end: at a `<=` or `<<=` that follows it, which
// compares or shifts the cast value instead of opening generic arguments
// (`x as u64 <= max`). The search stops at the first token that no type
// holds outside angle brackets, so it stays within the type's reach.
base::Opt<Cursor> cast_type_bound(Cursor c) {
    int depth = 0;
    for (; !c.eof(); c = c.next()) {
        TreeRef t = c.tree();
        if (t.is_literal()) continue;  // an ABI string
        if (t.is_group()) {
            if (depth == 0 && t.delimiter() == Delimiter::Brace) break;
            continue;
        }
        if (t.is_ident()) {
            if (depth == 0 && t.text() == "as") break;
            continue;
        }
        const char ch = t.ch();
        const bool joint = t.spacing() == Spacing::Joint;
        Cursor next = c.next();
        auto next_is = [&](Cursor n, char want) { return !n.eof() && n.tree().is_punct(want); };
        if (ch == '<') {
            if (joint && next_is(next, '=')) return c;
            if (joint && next_is(next, '<') && next.tree().spacing() == Spacing::Joint && next_is(next.next(), '='))
                return c;
            ++depth;
            continue;
        }
        if (ch == '-' && joint && next_is(next, '>')) {  // the arrow of `fn() -> T`
            c = next;
            continue;
        }
        if (ch == '>') {
            if (depth == 0) break;
            --depth;
            continue;
        }
        if (depth > 0 || ch == ':' || ch == '!' || ch == '*' || ch == '&' || ch == '\'' || ch == '?') continue;
        break;
    }
    return base::none;
}

// The type after `as`, read up to its bound when it has one.
Status scan_cast_type(ParseStream& in) {
    base::Opt<Cursor> bound = cast_type_bound(in.cursor());
    if (!bound) {
        VK_CHECK(parse_type_no_plus(in));
        return ok();
    }
    ParseStream type(detail::token_range(in.cursor(), *bound), bound->tree().span(), in.context());
    VK_CHECK(parse_type_no_plus(type));
    in = ParseStream(Cursor(in.cursor().stream(), type.cursor().pos(), in.cursor().end()), in.end_span(),
                     in.context());
    return ok();
}

// Binary and assignment operators, longest first.
constexpr base::Str binary_ops[] = {
    "<<=", ">>=", "&&", "||", "<<", ">>", "==", "!=", "<=", ">=", "+=", "-=", "*=", "/=", "%=",
    "^=",  "&=",  "|=", "+",  "-",  "*",  "/",  "%",  "^",  "&",  "|",  "<",  ">",  "=",
};

// One step after an operand: a postfix, a cast, a range or a binary
// operator; nullopt when the next token cannot continue the expression.
Result<base::Opt<Need>> scan_continuation_step(ParseStream& in, ExprContext ctx) {
    using Step = base::Opt<Need>;
    TreeRef t;
    if (!in.peek(t)) return Step();
    if (t.is_group()) {
        // A call or an index; braces never continue an operand.
        if (t.delimiter() != Delimiter::Parenthesis && t.delimiter() != Delimiter::Bracket) return Step();
        in.skip();
        return Step(Need::Continuation);
    }
    if (t.is_ident("as")) {
        in.skip();
        VK_CHECK(scan_cast_type(in));
        return Step(Need::Continuation);
    }
    if (!t.is_punct()) return Step();
    if (t.ch() == '?') {
        in.skip();
        return Step(Need::Continuation);
    }
    if (t.ch() == '.' && !in.peek_op("..")) {
        in.skip();
        TreeRef member;
        // A tuple index `x.0` (`x.0.1` is one float token), `.await`, a
        // field, or a method name with an optional turbofish.
        if (in.peek_literal() || in.peek_ident("await")) {
            in.skip();
            return Step(Need::Continuation);
        }
        if (!in.peek(member) || !member.is_ident()) return in.error("identifier");
        VK_CHECK(parse_qpath_expr_style(in));
        return Step(Need::Continuation);
    }
    // Never part of an expression: a match arm's arrow, a return type's
    // arrow, a path separator.
    if (in.peek_op("=>") || in.peek_op("->") || in.peek_op("::")) return Step();
    if (in.op("..=")) return Step(Need::Operand);
    if (in.op("..")) return Step(can_start_expr(in, ctx) ? Need::Operand : Need::Continuation);
    for (base::Str op : binary_ops) {
        if (in.op(op)) return Step(Need::Operand);
    }
    return Step();
}

// Reads one expression; `path` receives the bounds of the last bare path.
Status scan_expr(ParseStream& in, ExprContext ctx, PathBounds& path) {
    DepthGuard guard(in);
    if (!guard) return in.error_too_deep();
    Need need = Need::Operand;
    for (;;) {
        if (need == Need::Operand) {
            VK_TRY(need, scan_operand_step(in, ctx, path));
            continue;
        }
        VK_TRY(base::Opt<Need> next, scan_continuation_step(in, ctx));
        if (!next) return ok();
        need = *next;
    }
}

Status scan_condition_and_block(ParseStream& in, bool allow_let) {
    ExprContext cond;
    cond.no_struct = true;
    cond.allow_let = allow_let;
    PathBounds ignored;
    VK_CHECK(scan_expr(in, cond, ignored));
    return expect_block(in);
}

// `tokens` is one tree, possibly inside invisible groups that hold nothing
// else: that innermost tree.
TreeRef innermost_single_tree(Cursor range) {
    TreeRef t = range.tree();
    while (t.is_group(Delimiter::None)) {
        Cursor inside = range.inside();
        if (inside.eof() || !inside.next().eof()) break;
        range = inside;
        t = range.tree();
    }
    return t;
}

}  // namespace

// One expression up to a token that cannot continue it. A literal, or
// `true`/`false`, alone (also inside invisible groups) is ExprKind::Lit; a
// lone path is ExprKind::Path. A negative number such as `-1` is a negation
// applied to a literal and so is Verbatim: the literal kind is kept for what
// the token stream itself holds as one literal token.
Result<Expr> parse_expr(ParseStream& in) {
    const Cursor start = in.cursor();
    PathBounds path;
    VK_CHECK(scan_expr(in, ExprContext{}, path));
    const Cursor range = detail::token_range(start, in.cursor());

    Expr expr;
    expr.tokens.append(range);
    if (range.next().eof()) {
        TreeRef t = innermost_single_tree(range);
        if (t.is_literal() || t.is_ident("true") || t.is_ident("false")) {
            expr.kind = ExprKind::Lit;
            expr.lit = classify_literal(t.text(), t.span());
            return expr;
        }
        if (t.is_group(Delimiter::None)) {
            // An expression forwarded in an invisible group: a path inside
            // is still a path.
            Cursor inner = Cursor(t.stream(), t.index() + 1, t.end_index());
            ParseStream inside(inner, t.span(), in.context());
            auto parsed = parse_expr(inside);
            if (parsed && inside.eof() && parsed.value().kind == ExprKind::Path) expr.kind = ExprKind::Path;
            return expr;
        }
    }
    if (path.start == start && path.end == in.cursor()) expr.kind = ExprKind::Path;
    return expr;
}

}  // namespace syntax
