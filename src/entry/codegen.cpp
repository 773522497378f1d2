// The rewritten function: the body becomes an `async` block bound to `body`,
// and a final block builds the configured runtime and blocks on it.
//
// The runtime-building code is placed at the body's last statement (its
// first tree for the builder chain, its last tree for the final block) so
// that type errors of the body's tail, which surface through `block_on`,
// point into the user's code and not at the attribute.
#include "entry/entry.hpp"
#include "tokens/quote.hpp"

namespace entry {

using syntax::Delimiter;
using tokens::Quote;

namespace {

constexpr Delimiter paren = Delimiter::Parenthesis;
constexpr Delimiter brace = Delimiter::Brace;
constexpr Delimiter bracket = Delimiter::Bracket;

void nothing(Quote&) {}

// Where the runtime-building code stands.
struct Anchors {
    Span start = Span::call_site();   // the last run's first tree
    Span end = Span::call_site();     // the last run's last tree
    Span import = Span::call_site();  // call-site resolution at `start`
};

Anchors find_anchors(const ItemFn& item) {
    Anchors a;
    if (item.run_count() != 0) {
        tokens::Cursor c = item.run(item.run_count() - 1);
        if (!c.eof()) {
            a.start = c.tree().span();
            a.end = a.start;
            // Runs are short but a body's last one may hold thousands of
            // trees (a long `if`/`match` chain), so this walk stays linear.
            for (tokens::Cursor n = c.next(); !n.eof(); n = n.next()) a.end = n.tree().span();
        }
    }
    a.import = Span::call_site().located_at(a.start);
    return a;
}

// `:: core :: future :: Future < Output = «output» `, without the closing `>`.
void future_of(Quote& q, const TokenStream& output) {
    q.op("::").ident("core").op("::").ident("future").op("::").ident("Future");
    q.punct('<').ident("Output").punct('=').stream(output);
}

}  // namespace

TokenStream unhandled_panic_into_tokens(UnhandledPanic value, const TokenStream& crate_path) {
    TokenStream out;
    Quote q(out);
    q.stream(crate_path).op("::").ident("runtime").op("::").ident("UnhandledPanic").op("::");
    q.ident(value == UnhandledPanic::Ignore ? "Ignore" : "ShutdownRuntime");
    return out;
}

TokenStream parse_knobs(ItemFn item, bool is_test, FinalConfig config) {
    item.sig.asyncness.reset();
    const Anchors anchors = find_anchors(item);

    TokenStream crate_path;
    if (config.crate_name)
        config.crate_name->to_tokens(crate_path);
    else
        crate_path.push_ident("velkor", anchors.import);

    TokenStream import;
    Quote(import, anchors.import).ident("use").stream(crate_path).op("::").ident("runtime").op("::").ident(
        "Builder").punct(';');

    // The builder chain with its option calls, in a fixed order whatever
    // order the attribute named them in; the values stay at the call site.
    TokenStream chain;
    Quote c(chain, anchors.start);
    Quote value(chain);
    c.ident("Builder").op("::");
    c.ident(config.flavor == RuntimeFlavor::MultiThread ? "new_multi_thread" : "new_current_thread");
    c.group(paren, nothing);
    if (config.worker_threads) {
        c.punct('.').ident("worker_threads");
        c.group(paren, [&](Quote&) { value.usize(*config.worker_threads); });
    }
    if (config.start_paused) {
        c.punct('.').ident("start_paused");
        c.group(paren, [&](Quote&) { value.ident(*config.start_paused ? "true" : "false"); });
    }
    if (config.unhandled_panic) {
        TokenStream behavior = unhandled_panic_into_tokens(*config.unhandled_panic, crate_path);
        c.punct('.').ident("unhandled_panic");
        c.group(paren, [&](Quote&) { value.stream(behavior); });
    }
    if (config.name) {
        c.punct('.').ident("name");
        c.group(paren, [&](Quote&) { value.string(*config.name); });
    }

    TokenStream build_call;
    Quote b(build_call, anchors.start);
    if (config.flavor == RuntimeFlavor::Local)
        b.ident("build_local").group(paren, [](Quote& q) {
            q.ident("Default").op("::").ident("default").group(paren, nothing);
        });
    else
        b.ident("build").group(paren, nothing);

    TokenStream generated_attrs;
    if (is_test) {
        Quote(generated_attrs).punct('#').group(bracket, [](Quote& q) {
            q.op("::").ident("core").op("::").ident("prelude").op("::").ident("v1").op("::").ident("test");
        });
    }

    TokenStream last_block;
    Quote e(last_block, anchors.end);
    e.punct('#').group(bracket, [](Quote& q) {
        q.ident("allow").group(paren, [](Quote& q) {
            q.ident("clippy").op("::").ident("expect_used").punct(',');
            q.ident("clippy").op("::").ident("diverging_sub_expression").punct(',');
            q.ident("clippy").op("::").ident("needless_return").punct(',');
            q.ident("clippy").op("::").ident("unwrap_in_result");
        });
    });
    e.group(brace, [&](Quote& q) {
        q.stream(import).ident("return").stream(chain);
        q.punct('.').ident("enable_all").group(paren, nothing);
        q.punct('.').stream(build_call);
        q.punct('.').ident("expect").group(paren, [](Quote& q) { q.literal("\"Failed building the Runtime\""); });
        q.punct('.').ident("block_on").group(paren, [](Quote& q) { q.ident("body", Span::call_site()); });
        q.punct(';');
    });

    TokenStream output;
    if (item.sig.output)
        item.sig.output->ty->to_tokens(output);
    else
        Quote(output).group(paren, nothing);

    TokenStream wrapped;
    Quote w(wrapped);
    w.ident("let").ident("body").punct('=').ident("async");
    item.body().to_tokens(wrapped);
    w.punct(';');
    if (is_test) {
        w.stream(crate_path).op("::").ident("pin").punct('!').group(paren, [](Quote& q) { q.ident("body"); });
        w.punct(';');
        w.ident("let").ident("body").punct(':').op("::").ident("core").op("::").ident("pin").op("::").ident("Pin");
        w.punct('<').punct('&').ident("mut").ident("dyn");
        future_of(w, output);
        w.op(">>").punct('=').ident("body").punct(';');
    } else {
        // Names the body's output type so that a mismatch with the declared
        // return type is reported against the declaration. `!` and `impl
        // Trait` cannot stand in that position.
        const syntax::Type* declared = item.sig.output ? &*item.sig.output->ty : nullptr;
        bool type_check =
            declared == nullptr || (declared->kind != syntax::TypeKind::Never && !contains_impl_trait(*declared));
        w.ident("let").ident("body").punct('=').group(brace, [&](Quote& q) {
            if (type_check) {
                q.ident("if").ident("false").group(brace, [&](Quote& q) {
                    q.ident("let").ident("_").punct(':').punct('&').ident("dyn");
                    future_of(q, output);
                    q.punct('>').punct('=').punct('&').ident("body").punct(';');
                });
            }
            q.ident("body");
        });
        w.punct(';');
    }

    return std::move(item).into_tokens(std::move(generated_attrs), std::move(wrapped), std::move(last_block));
}

}  // namespace entry
