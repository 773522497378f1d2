// Syntax nodes of the served language that the macros read, change and print.
//
// Every node keeps the tokens it was parsed from with their spans, so that
// printing gives them back as written. Parsing and printing of each category
// live side by side in one .cpp (lit, path, ty, attr, expr, item, pat).
#pragma once

#include "base/str.hpp"
#include "base/vec.hpp"

#include "syntax/parse.hpp"

namespace syntax {

struct Type;
struct Pat;
struct Expr;

// ---------------------------------------------------------------- literals

enum class LitKind { Str, ByteStr, CStr, Byte, Char, Int, Float, Bool, Verbatim };

// A literal as the parser classifies it. `true`/`false` are identifiers in
// the token stream but Bool literals here.
struct Lit {
    LitKind kind = LitKind::Verbatim;
    base::String text;  // the token text exactly as written
    Span span;
    // Str: the decoded content (escapes resolved, raw content as written),
    // without quotes and without the suffix.
    base::String str_value;
    // Str, Int, Float, ...: the suffix after the literal proper ("" if none).
    base::String suffix;
    // Bool: its value.
    bool bool_value = false;
    // Int: the value in base-10 digits, separators and suffix dropped.
    base::String int_digits;

    void to_tokens(TokenStream& out) const;
};

// Classifies one literal token's text (never fails: unreadable text is Verbatim).
Lit classify_literal(base::Str text, Span span);
// The next token as a literal (a Literal token, or the identifiers true/false).
Result<Lit> parse_lit(ParseStream& in);
// Decimal digits to u64; fails with "number too large to fit in target type".
Result<uint64_t> base10_parse_u64(base::Str digits, Span span);

// ---------------------------------------------------------------- paths

struct GenericArgument;

// `<A, B = C>` after a path segment, optionally turbofished `::<...>`.
struct AngleBracketedArgs {
    base::Opt<Op> colon2;  // turbofish
    Punct lt;
    Punctuated<GenericArgument> args;
    Punct gt;
};

// `(A, B) -> R` after a path segment (Fn traits).
struct ParenthesizedArgs {
    base::Opt<Op> colon2;  // `Fn::(A)`, which the grammar allows
    GroupToken paren;
    Punctuated<Type> inputs;
    base::Opt<Op> arrow;
    base::Vec<Type> output;  // zero or one element
};

enum class PathArgsKind { None, AngleBracketed, Parenthesized };

struct PathSegment {
    Ident ident;
    PathArgsKind args_kind = PathArgsKind::None;
    base::Vec<AngleBracketedArgs> angle;   // one element when AngleBracketed
    base::Vec<ParenthesizedArgs> paren;    // one element when Parenthesized
};

struct Path {
    base::Opt<Op> leading_colon;
    base::Vec<PathSegment> segments;
    base::Vec<Op> separators;  // the `::` between segments
    // A `$p:path` fragment: its groups (around the qualified self too, when
    // the fragment held one).
    InvisibleGroups invisible_groups;

    // The identifier when the path is one segment, no leading `::` and no
    // arguments; otherwise nullptr.
    const Ident* get_ident() const;
    void to_tokens(TokenStream& out) const;
};

// `<T as Trait>::` in front of a path. The path holds the trait's segments,
// then the rest: `<T as a::Tr>::x` is `a::Tr::x` with position 2, the `::`
// after `>` being separators[1]; `<T>::x` is `::x` with position 0, that
// `::` being the leading colon.
struct QSelf {
    Punct lt;
    Box<Type> ty;
    base::Opt<Ident> as_token;
    size_t position = 0;  // segments of the path that belong to the trait
    Punct gt;
};

// Prints a path with its optional qualified self (`<T as Trait>::x`): the
// self type, then the first `position` segments inside the angle brackets.
void qpath_to_tokens(TokenStream& out, const base::Opt<QSelf>& qself, const Path& path);

// Paths in type position (generic arguments allowed, `::<` optional).
Result<Path> parse_path(ParseStream& in);
// Simple paths only (`a::b`, `::a`): no generic arguments.
Result<Path> parse_mod_style_path(ParseStream& in);
// A path in expression or pattern position (arguments only after `::<`),
// with an optional qualified self.
Result<std::pair<base::Opt<QSelf>, Path>> parse_qpath_expr_style(ParseStream& in);

// ---------------------------------------------------------------- bounds

// One bound: a lifetime or a trait path (with `?`, `~const`, `for<'a>`,
// parenthesised forms, `use<...>`) kept as its tokens.
struct TypeParamBound {
    bool is_lifetime = false;
    base::Opt<Path> trait_path;  // set for every trait bound, modifiers or not
    TokenStream tokens;
};

// `Bound + Bound + ...` (at least one). With allow_plus false, one bound only.
Result<base::Vec<TypeParamBound>> parse_type_param_bounds(ParseStream& in, bool allow_plus = true);

// ---------------------------------------------------------------- types

// A type forwarded in invisible groups (`$t:ty`) has the kind of the type
// it holds; its tokens keep the groups.
enum class TypeKind {
    Array, BareFn, ImplTrait, Infer, Macro, Never, Paren, Path, Ptr, Reference, Slice,
    TraitObject, Tuple, Verbatim
};

struct Type {
    TypeKind kind = TypeKind::Verbatim;
    // The tokens as written; printing a Type prints them.
    TokenStream tokens;
    // Array, Paren, Ptr, Reference, Slice: the inner type (one
    // element). Tuple: the elements.
    base::Vec<Type> elems;
    // Path: the optional qualified self and the path.
    base::Opt<QSelf> qself;
    base::Opt<Path> path;
    // ImplTrait, TraitObject: the bounds.
    base::Vec<TypeParamBound> bounds;

    void to_tokens(TokenStream& out) const { out.append(tokens); }
};

Result<Type> parse_type(ParseStream& in);
// A type where `+` bounds are not allowed (after `&`, `*const`, in `fn() -> T`).
Result<Type> parse_type_no_plus(ParseStream& in);

// ---------------------------------------------------------------- generic arguments

enum class GenericArgumentKind { Lifetime, Type, Const, AssocType, AssocConst, Constraint };

struct GenericArgument {
    GenericArgumentKind kind = GenericArgumentKind::Type;
    TokenStream tokens;                  // as written
    base::Vec<Type> ty;                // Type, AssocType: one element (the type / the bound type)
    base::Opt<Ident> ident;          // AssocType, AssocConst, Constraint: the name
};

// ---------------------------------------------------------------- expressions

enum class ExprKind { Lit, Path, Verbatim };

// An expression, read far enough to know where it ends and whether it is a
// literal: everything up to a top-level `,` (or the end) of its input.
struct Expr {
    ExprKind kind = ExprKind::Verbatim;
    TokenStream tokens;
    base::Opt<Lit> lit;  // ExprKind::Lit
    void to_tokens(TokenStream& out) const { out.append(tokens); }
};

// Reads an expression up to (not including) a top-level `,` or the end. A
// single literal token (or true/false) is ExprKind::Lit; `-1` is not.
Result<Expr> parse_expr(ParseStream& in);

// ---------------------------------------------------------------- attributes and meta items

enum class MetaKind { Path, List, NameValue };

struct Meta {
    MetaKind kind = MetaKind::Path;
    // A whole `$m:meta` fragment (a path fragment's groups are the path's).
    InvisibleGroups invisible_groups;
    Path path;
    // List: the delimiter and the tokens inside, unparsed.
    GroupToken delimiter;
    TokenStream list_tokens;
    // NameValue: `=` and the value.
    Punct eq;
    base::Opt<Expr> value;

    // Span of the first and the last token, for errors at the whole item.
    Span first_span() const;
    Span last_span() const;
    void to_tokens(TokenStream& out) const;
};

Result<Meta> parse_meta(ParseStream& in);
// Zero or more meta items separated by `,`, trailing comma allowed. Two items
// without a comma between them give "expected `,`".
Result<base::Vec<Meta>> parse_meta_list(ParseStream& in);

enum class AttrStyle { Outer, Inner };

struct Attribute {
    AttrStyle style = AttrStyle::Outer;
    Punct pound;
    base::Opt<Punct> bang;  // as written for an inner attribute
    GroupToken bracket;
    Meta meta;

    // Prints with the current style: `#[...]` or `#![...]`.
    void to_tokens(TokenStream& out) const;
};

// Zero or more `#[...]`.
Result<base::Vec<Attribute>> parse_outer_attributes(ParseStream& in);
// Zero or more `#![...]`.
Result<base::Vec<Attribute>> parse_inner_attributes(ParseStream& in);

// ---------------------------------------------------------------- items: visibility, generics, signature

enum class VisibilityKind { Inherited, Public, Restricted };

struct Visibility {
    VisibilityKind kind = VisibilityKind::Inherited;
    TokenStream tokens;  // `pub`, `pub(crate)`, `pub(in a::b)`; empty when inherited
    void to_tokens(TokenStream& out) const { out.append(tokens); }
};

// Never fails when nothing is written: gives Inherited and consumes nothing.
Result<Visibility> parse_visibility(ParseStream& in);

enum class GenericParamKind { Lifetime, Type, Const };

struct GenericParam {
    GenericParamKind kind = GenericParamKind::Type;
    base::Vec<Attribute> attrs;
    base::Opt<Ident> ident;         // Type, Const
    base::Opt<Lifetime> lifetime;   // Lifetime
    base::Vec<TypeParamBound> bounds; // Type: trait bounds; Lifetime: outlives bounds
    base::Vec<Type> const_ty;         // Const: its type (one element)
    TokenStream tokens;                 // as written
};

struct WherePredicate {
    TokenStream tokens;
};

struct WhereClause {
    Ident where_token;
    Punctuated<WherePredicate> predicates;
    TokenStream tokens;  // as written, `where` included
    void to_tokens(TokenStream& out) const { out.append(tokens); }
};

struct Generics {
    base::Opt<Punct> lt;
    Punctuated<GenericParam> params;
    base::Opt<Punct> gt;
    TokenStream tokens;  // `<...>` as written; empty when absent
    void to_tokens(TokenStream& out) const { out.append(tokens); }
};

Result<Generics> parse_generics(ParseStream& in);
// An optional where clause (nullopt when the next token is no `where`).
Result<base::Opt<WhereClause>> parse_where_clause(ParseStream& in);

enum class FnArgKind { Receiver, Typed };

struct FnArg {
    FnArgKind kind = FnArgKind::Typed;
    base::Vec<Attribute> attrs;
    // Typed: the pattern and the type (one element each).
    base::Vec<Pat> pat;
    base::Vec<Type> ty;
    TokenStream tokens;  // as written, attributes included
    void to_tokens(TokenStream& out) const { out.append(tokens); }
};

// `...` of a C-variadic function, with its optional pattern `args: ...`.
struct Variadic {
    TokenStream tokens;
};

struct Abi {
    Ident extern_token;
    base::Opt<LitToken> name;
    InvisibleGroups name_groups;  // a `$x:literal` name
};

struct ReturnType {
    Op arrow;
    Box<Type> ty;
};

struct Signature {
    base::Opt<Ident> constness;
    base::Opt<Ident> asyncness;
    base::Opt<Ident> unsafety;  // `unsafe` or `safe`
    base::Opt<Abi> abi;
    Ident fn_token;
    Ident ident;
    Generics generics;
    GroupToken paren;
    Punctuated<FnArg> inputs;
    base::Opt<Variadic> variadic;
    base::Opt<Punct> variadic_comma;  // a comma after the variadic
    base::Opt<ReturnType> output;
    base::Opt<WhereClause> where_clause;

    void to_tokens(TokenStream& out) const;
};

// Fails with "expected `fn`" where `fn` should stand.
Result<Signature> parse_signature(ParseStream& in);

// ---------------------------------------------------------------- patterns

enum class PatKind {
    Ident, Reference, Or, Slice, Tuple, TupleStruct, Struct, Type, Paren, Guard, Const, Macro, Verbatim,
    Lit, Path, Range, Rest, Wild
};

struct FieldPat {
    base::Vec<Attribute> attrs;
    // The member: a field name or a tuple index literal.
    base::Opt<Ident> member_ident;
    base::Opt<LitToken> member_index;
    base::Opt<Punct> colon;  // absent in the shorthand form
    Box<Pat> pat;                // shorthand: the identifier pattern of the name
};

struct Pat {
    PatKind kind = PatKind::Wild;
    base::Vec<Attribute> attrs;
    // A `$p:pat` (or `$e:expr`, ...) fragment that held this pattern.
    InvisibleGroups invisible_groups;

    // Ident: `ref`? `mut`? name (`@` subpat)?
    base::Opt<Ident> by_ref;
    base::Opt<Ident> mutability;  // Ident and Reference
    base::Opt<Ident> ident;
    base::Opt<Punct> at;
    // Reference: `&` (one token; `&&` is two references).
    base::Opt<Punct> and_token;
    // Or: optional leading `|`, alternatives with the bars between them.
    base::Opt<Punct> leading_vert;
    // Or: alternatives. Slice, Tuple, TupleStruct: elements. Ident: the
    // sub-pattern (zero or one). Reference, Paren, Type, Guard: the inner one.
    Punctuated<Pat> elems;
    // Slice, Tuple, TupleStruct, Struct, Paren: the group's delimiters.
    GroupToken group;
    // TupleStruct, Struct, Path: the path (with a qualified self for Path).
    base::Opt<QSelf> qself;
    base::Opt<Path> path;
    // Struct: fields and the rest.
    base::Vec<FieldPat> fields;
    base::Vec<Punct> field_commas;  // after each field (may be one short)
    base::Vec<Attribute> rest_attrs;
    base::Opt<Op> rest;  // `..` in a struct pattern
    // Type: `:` and the type.
    base::Opt<Punct> colon;
    base::Vec<Type> ty;
    // Everything else (Lit, Path, Range, Rest, Wild, Const, Macro, Verbatim,
    // Guard's `if expr`) prints these tokens as written.
    TokenStream tokens;

    void to_tokens(TokenStream& out) const;
};

// One pattern, no top-level alternatives or guard; the caller's parse_all
// rejects anything left over.
Result<Pat> parse_pat_single(ParseStream& in);
// A pattern with alternatives `a | b` and an optional leading `|`, as the
// grammar allows inside groups.
Result<Pat> parse_pat_multi(ParseStream& in);

}  // namespace syntax
