// Option setters and the literal parsers behind them. Every error is placed
// at the value literal: that is what the user has to change.
#include <cstdint>

#include "base/str.hpp"

#include "entry/entry.hpp"
#include "tokens/lexer.hpp"

namespace entry {

namespace {

// "Failed to parse value of `field` as kind" + rest.
base::String failed_to_parse(base::Str field, base::Str kind, base::Str rest = ".") {
    base::String m = "Failed to parse value of `";
    m += field;
    m += "` as ";
    m += kind;
    m += rest;
    return m;
}

// A second use of an option is reported before its value is looked at.
template <class T>
Status check_unset(const base::Opt<T>& field, base::Str option, Span span) {
    if (!field) return syntax::ok();
    base::String m = "`";
    m += option;
    m += "` set multiple times.";
    return SyntaxError(std::move(m), span);
}

}  // namespace

// ------------------------------------------------------------ literal parsers

Result<size_t> parse_int(const syntax::Lit& lit, Span span, base::Str field) {
    if (lit.kind != syntax::LitKind::Int) return SyntaxError(failed_to_parse(field, "integer"), span);
    auto value = syntax::base10_parse_u64(lit.int_digits, span);
    if (!value) return SyntaxError(failed_to_parse(field, "integer", ": " + value.error().message()), span);
    // size_t is the target's pointer width; on a narrower host the same
    // overflow text applies.
    if constexpr (sizeof(size_t) < sizeof(uint64_t)) {
        if (value.value() > SIZE_MAX) {
            return SyntaxError(failed_to_parse(field, "integer", ": number too large to fit in target type"), span);
        }
    }
    return static_cast<size_t>(value.value());
}

Result<base::String> parse_string(const syntax::Lit& lit, Span span, base::Str field) {
    switch (lit.kind) {
        case syntax::LitKind::Str: return lit.str_value;
        // A token the parser could not classify passes as written.
        case syntax::LitKind::Verbatim: return lit.text;
        default: return SyntaxError(failed_to_parse(field, "string"), span);
    }
}

Result<bool> parse_bool(const syntax::Lit& lit, Span span, base::Str field) {
    if (lit.kind != syntax::LitKind::Bool) return SyntaxError(failed_to_parse(field, "bool"), span);
    return lit.bool_value;
}

Result<syntax::Path> parse_path(const syntax::Lit& lit, Span span, base::Str field) {
    if (lit.kind != syntax::LitKind::Str) return SyntaxError(failed_to_parse(field, "path"), span);
    // Whatever goes wrong below, the user sees the value they wrote rather
    // than a parser message about tokens they never typed.
    SyntaxError error(failed_to_parse(field, "path", ": \"" + lit.str_value + "\""), span);
    if (!lit.suffix.empty()) return error;
    tokens::LexResult lexed = tokens::lex_with_span(lit.str_value, span);
    if (!lexed.ok) return error;
    // A crate path names a module: generic arguments have no place in it.
    auto path = syntax::parse_all(lexed.stream, syntax::parse_mod_style_path);
    if (!path) return error;
    return std::move(path).value();
}

// ------------------------------------------------------------ setters

namespace {

// A string naming one variant; the conversion's message goes to the literal.
template <class T>
Result<T> parse_named(const syntax::Lit& lit, Span span, base::Str option,
                      FromStr<T> (*from_str)(base::Str)) {
    VK_TRY(base::String text, parse_string(lit, span, option));
    FromStr<T> named = from_str(text);
    if (!named.value) return SyntaxError(std::move(named.error), span);
    return *named.value;
}

}  // namespace

Status Configuration::set_flavor(syntax::Lit lit, Span span) {
    VK_CHECK(check_unset(flavor_, "flavor", span));
    VK_TRY(RuntimeFlavor flavor, parse_named(lit, span, "flavor", runtime_flavor_from_str));
    flavor_ = flavor;
    return syntax::ok();
}

Status Configuration::set_worker_threads(syntax::Lit lit, Span span) {
    VK_CHECK(check_unset(worker_threads_, "worker_threads", span));
    VK_TRY(size_t count, parse_int(lit, span, "worker_threads"));
    if (count == 0) return SyntaxError("`worker_threads` may not be 0.", span);
    worker_threads_.emplace(count, span);
    return syntax::ok();
}

Status Configuration::set_start_paused(syntax::Lit lit, Span span) {
    VK_CHECK(check_unset(start_paused_, "start_paused", span));
    VK_TRY(bool paused, parse_bool(lit, span, "start_paused"));
    start_paused_.emplace(paused, span);
    return syntax::ok();
}

Status Configuration::set_crate_name(syntax::Lit lit, Span span) {
    VK_CHECK(check_unset(crate_name_, "crate", span));
    VK_TRY(syntax::Path path, parse_path(lit, span, "crate"));
    crate_name_ = std::move(path);
    return syntax::ok();
}

Status Configuration::set_unhandled_panic(syntax::Lit lit, Span span) {
    VK_CHECK(check_unset(unhandled_panic_, "unhandled_panic", span));
    VK_TRY(UnhandledPanic behavior, parse_named(lit, span, "unhandled_panic", unhandled_panic_from_str));
    unhandled_panic_.emplace(behavior, span);
    return syntax::ok();
}

Status Configuration::set_name(syntax::Lit lit, Span span) {
    VK_CHECK(check_unset(name_, "name", span));
    VK_TRY(base::String text, parse_string(lit, span, "name"));
    name_ = std::move(text);
    return syntax::ok();
}

}  // namespace entry
