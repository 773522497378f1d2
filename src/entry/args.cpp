// Reading the attribute's argument list into a Configuration: the shape and
// the name of each item are checked here, its value by the setters.

#include "base/str.hpp"

#include "entry/entry.hpp"
#include "tokens/unicode.hpp"

namespace entry {

namespace {

using syntax::Meta;
using syntax::MetaKind;

// Callers pass the lowercased name, so an unknown `Foo` is reported as `foo`.
base::String unknown_attribute(base::Str name) {
    base::String m = "Unknown attribute ";
    m += name;
    m += " is specified; expected one of: `flavor`, `worker_threads`, `start_paused`, `crate`, `unhandled_panic`, "
         "`name`.";
    return m;
}

SyntaxError at_item(base::String message, const Meta& meta) {
    return SyntaxError(std::move(message), meta.first_span(), meta.last_span());
}

// From the expression's first token tree to its last one.
SyntaxError at_expr(base::String message, const syntax::Expr& expr, Span fallback) {
    // Walks the top-level trees to find the last one: for `1 + 2` the error runs from `1` to `2`.
    // An expression with no tokens has no span of its own and takes the fallback.
    tokens::Cursor c = expr.tokens.cursor();
    if (c.eof()) return SyntaxError(std::move(message), fallback);
    Span first = c.tree().span();
    Span last = first;
    for (; !c.eof(); c = c.next()) last = c.tree().span();
    return SyntaxError(std::move(message), first, last);
}

Status read_name_value(Configuration& config, const Meta& meta) {
    const syntax::Ident* ident = meta.path.get_ident();
    if (ident == nullptr) return at_item("Must have specified ident", meta);
    // Lowercased before comparing, so `Flavor = "..."` selects the same option as `flavor`.
    const base::String name = tokens::to_lowercase(ident->text);

    // The value's form is checked before the name means anything.
    if (!meta.value || meta.value->kind != syntax::ExprKind::Lit || !meta.value->lit) {
        // With no value the whole item is marked; otherwise just the value is, or the `=` if the
        // value has no tokens. As this comes before the name tests, `core_threads = x` is told
        // about the literal, not the rename.
        if (!meta.value) return at_item("Must be a literal", meta);
        return at_expr("Must be a literal", *meta.value, meta.eq.span);
    }
    const syntax::Lit& lit = *meta.value->lit;

    if (name == "worker_threads") return config.set_worker_threads(lit, lit.span);
    if (name == "flavor") return config.set_flavor(lit, lit.span);
    if (name == "start_paused") return config.set_start_paused(lit, lit.span);
    // Recognised just to name its replacement; it sets nothing.
    if (name == "core_threads") return at_item("Attribute `core_threads` is renamed to `worker_threads`", meta);
    if (name == "crate") return config.set_crate_name(lit, lit.span);
    if (name == "unhandled_panic") return config.set_unhandled_panic(lit, lit.span);
    if (name == "name") return config.set_name(lit, lit.span);
    return at_item(unknown_attribute(name), meta);
}

// A bare name never configures anything; the message says what was meant.
SyntaxError read_bare_path(const Meta& meta, base::Str macro_name) {
    const syntax::Ident* ident = meta.path.get_ident();
    if (ident == nullptr) return at_item("Must have specified ident", meta);
    const base::String name = tokens::to_lowercase(ident->text);

    // Sets nothing despite its name: it builds the error that shows the spelling to use, such as
    // `(flavor = "multi_thread")` for a bare `threaded_scheduler`.
    auto set_flavor_with = [&](base::Str flavor) {
        base::String m = "Set the runtime flavor with #[";
        m += macro_name;
        m += "(flavor = \"";
        m += flavor;
        m += "\")].";
        return at_item(std::move(m), meta);
    };
    if (name == "threaded_scheduler" || name == "multi_thread") return set_flavor_with("multi_thread");
    if (name == "basic_scheduler" || name == "current_thread" || name == "single_threaded") {
        return set_flavor_with("current_thread");
    }
    // These are real options that lack a value. A bare `core_threads` is not among them and ends
    // as unknown.
    if (name == "flavor" || name == "worker_threads" || name == "start_paused" || name == "crate" ||
        name == "unhandled_panic" || name == "name") {
        return at_item("The `" + name + "` attribute requires an argument.", meta);
    }
    return at_item(unknown_attribute(name), meta);
}

}  // namespace

Result<FinalConfig> build_config(const ItemFn& item, base::Vec<syntax::Meta> args, bool is_test,
                                 bool multi_thread_available) {
    // Checked before the arguments, so a function that is not async gets this error even when its
    // arguments are wrong too.
    if (!item.sig.asyncness) {
        return SyntaxError("the `async` keyword is missing from the function declaration", item.sig.fn_token.span);
    }

    Configuration config(is_test, multi_thread_available);
    const base::Str macro_name = config.macro_name();

    // Items are read in the order written and the first bad one ends the reading, so one error is
    // reported at a time. A name with a value is the one form that lets the loop go on; a list or
    // a bare path returns at once.
    for (const Meta& meta : args) {
        switch (meta.kind) {
            // The path of a list is not looked at: no option takes a list.
            case MetaKind::List: return at_item("Unknown attribute inside the macro", meta);
            case MetaKind::NameValue: VK_CHECK(read_name_value(config, meta)); break;
            case MetaKind::Path: return read_bare_path(meta, macro_name);
        }
    }
    // Reached when every item was accepted, and also when there were no arguments.
    return config.build();
}

}  // namespace entry
