// The expansion road of `main` and `test`: parse the item, make the early
// check of the attribute's kind, read the configuration, then generate. Any
// failure after the item parsed still yields the function (built with the
// fallback configuration) so that the user sees one error, not a cascade of
// unresolved names.

#include "entry/entry.hpp"

namespace entry {

TokenStream token_stream_with_error(TokenStream tokens, const SyntaxError& error) {
    error.to_compile_error(tokens);
    return tokens;
}

namespace {

// `fn main` cannot take parameters; any other name, `r#main` included, can.
base::Opt<SyntaxError> check_main_arguments(const ItemFn& item) {
    const syntax::Signature& sig = item.sig;
    // A C-variadic `...` is kept apart from the inputs and does not count.
    if (sig.ident.text != "main" || sig.inputs.empty()) return base::none;
    return SyntaxError("the main function cannot accept arguments", sig.ident.span);
}

base::Opt<SyntaxError> check_second_test_attribute(const ItemFn& item) {
    for (const syntax::Attribute* attr : item.attrs()) {
        if (is_test_attribute(*attr)) {
            return SyntaxError(
                "second test attribute is supplied, consider removing or changing the order of your test attributes",
                attr->pound.span, attr->bracket.span);
        }
    }
    return base::none;
}

Result<FinalConfig> configure(const ItemFn& item, const TokenStream& args, bool is_test,
                              bool multi_thread_available) {
    VK_TRY(base::Vec<syntax::Meta> list, syntax::parse_all(args, syntax::parse_meta_list));
    return build_config(item, std::move(list), is_test, multi_thread_available);
}

TokenStream expand(const TokenStream& args, const TokenStream& item, bool is_test, bool multi_thread_available) {
    Result<ItemFn> parsed = syntax::parse_all(item, ItemFn::parse);
    // An item that is no function is given back as received, so that the
    // compiler still sees (and reports on) the user's own tokens.
    if (!parsed) return token_stream_with_error(item, parsed.error());
    ItemFn fn = std::move(parsed).value();

    // The early check of each kind comes before the arguments are parsed at all.
    base::Opt<SyntaxError> early = is_test ? check_second_test_attribute(fn) : check_main_arguments(fn);
    if (early) return token_stream_with_error(parse_knobs(std::move(fn), is_test, fallback_config()), *early);

    Result<FinalConfig> config = configure(fn, args, is_test, multi_thread_available);
    if (!config) return token_stream_with_error(parse_knobs(std::move(fn), is_test, fallback_config()), config.error());
    return parse_knobs(std::move(fn), is_test, std::move(config).value());
}

}  // namespace

TokenStream main(const TokenStream& args, const TokenStream& item, bool multi_thread_available) {
    return expand(args, item, false, multi_thread_available);
}

TokenStream test(const TokenStream& args, const TokenStream& item, bool multi_thread_available) {
    return expand(args, item, true, multi_thread_available);
}

}  // namespace entry
