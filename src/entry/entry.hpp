// Entry-point attributes: the types that the stages of one expansion hand
// each other, and the functions each stage offers.
//
// Road of one `#[velkor::main]`/`#[velkor::test]`: ItemFn::parse (item_fn),
// the early check and the argument list (expand), build_config (args) with
// the setters (setters) into a Configuration (config), then parse_knobs
// (codegen) with the predicates (predicates).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/str.hpp"
#include "base/vec.hpp"

#include "syntax/ast.hpp"
#include "syntax/parse.hpp"
#include "tokens/token_stream.hpp"

namespace entry {

using syntax::Result;
using syntax::Status;
using syntax::SyntaxError;
using tokens::Span;
using tokens::TokenStream;

// ------------------------------------------------------------ configuration (config.cpp)

enum class RuntimeFlavor { CurrentThread, MultiThread, Local };

// Parsing an option text gives the value or a plain message (no span: the
// setter places it at the literal).
template <class T>
struct FromStr {
    base::Opt<T> value;
    base::String error;
};

FromStr<RuntimeFlavor> runtime_flavor_from_str(base::Str text);

enum class UnhandledPanic { Ignore, ShutdownRuntime };

FromStr<UnhandledPanic> unhandled_panic_from_str(base::Str text);
// `«crate path» :: runtime :: UnhandledPanic :: Ignore` (or `ShutdownRuntime`);
// the crate path keeps its spans, the rest is at the call site (codegen.cpp).
TokenStream unhandled_panic_into_tokens(UnhandledPanic value, const TokenStream& crate_path);

// The validated configuration that code generation reads.
struct FinalConfig {
    RuntimeFlavor flavor = RuntimeFlavor::CurrentThread;
    base::Opt<size_t> worker_threads;
    base::Opt<bool> start_paused;
    base::Opt<UnhandledPanic> unhandled_panic;
    base::Opt<base::String> name;
    base::Opt<syntax::Path> crate_name;
};

// Used when the configuration of an invocation fails: current-thread
// runtime, default crate path, no options.
FinalConfig fallback_config();

// The options of one attribute as they are read.
class Configuration {
public:
    Configuration(bool is_test, bool multi_thread_available);

    // "velkor::test" or "velkor::main".
    base::Str macro_name() const;
    Result<FinalConfig> build() const;

    // Option setters (setters.cpp): a duplicate, an unreadable literal or a
    // refused value gives an error at `span` and leaves the configuration as
    // it was.
    Status set_flavor(syntax::Lit lit, Span span);
    Status set_worker_threads(syntax::Lit lit, Span span);
    Status set_start_paused(syntax::Lit lit, Span span);
    Status set_crate_name(syntax::Lit lit, Span span);
    Status set_unhandled_panic(syntax::Lit lit, Span span);
    Status set_name(syntax::Lit lit, Span span);

private:
    bool multi_thread_available_;
    bool is_test_;
    RuntimeFlavor default_flavor_;
    base::Opt<RuntimeFlavor> flavor_;
    base::Opt<std::pair<size_t, Span>> worker_threads_;
    base::Opt<std::pair<bool, Span>> start_paused_;
    base::Opt<std::pair<UnhandledPanic, Span>> unhandled_panic_;
    base::Opt<base::String> name_;
    base::Opt<syntax::Path> crate_name_;
};

// ------------------------------------------------------------ literal parsers (setters.cpp)

Result<size_t> parse_int(const syntax::Lit& lit, Span span, base::Str field);
Result<base::String> parse_string(const syntax::Lit& lit, Span span, base::Str field);
Result<bool> parse_bool(const syntax::Lit& lit, Span span, base::Str field);
Result<syntax::Path> parse_path(const syntax::Lit& lit, Span span, base::Str field);

// ------------------------------------------------------------ the annotated function (item_fn.cpp)

struct ItemFn;

// A view of an ItemFn's body for printing; borrows the function's runs.
struct Body {
    syntax::GroupToken brace_token;
    const TokenStream* stmts = nullptr;
    // One brace group with the body's span holding every run in order.
    void to_tokens(TokenStream& out) const;
};

struct ItemFn {
    base::Vec<syntax::Attribute> outer_attrs;
    syntax::Visibility vis;
    syntax::Signature sig;
    syntax::GroupToken brace_token;
    base::Vec<syntax::Attribute> inner_attrs;
    // The rest of the body, cut into runs that each end at a top-level `;`
    // (the last one possibly without): one buffer, and where each run begins.
    TokenStream stmts;
    base::Vec<uint32_t> run_starts;

    // Attributes, visibility, signature, then the braced body with its inner
    // attributes read and the rest cut into runs at top-level `;`.
    static Result<ItemFn> parse(syntax::ParseStream& in);
    Body body() const;
    size_t run_count() const { return run_starts.size(); }
    // Run `i`, as a range of `stmts`.
    tokens::Cursor run(size_t i) const {
        uint32_t end = i + 1 < run_starts.size() ? run_starts[i + 1] : static_cast<uint32_t>(stmts.entry_count());
        return tokens::Cursor(&stmts, run_starts[i], end);
    }
    // Outer attributes then inner ones, in source order.
    base::Vec<const syntax::Attribute*> attrs() const;
    // Consumes the function: attributes (inner ones as outer), generated
    // attributes, visibility, signature, `{ body last_block }`.
    TokenStream into_tokens(TokenStream generated_attrs, TokenStream body, TokenStream last_block) &&;
};

// ------------------------------------------------------------ predicates (predicates.cpp)

bool is_test_attribute(const syntax::Attribute& attribute);
bool contains_impl_trait(const syntax::Type& type);

// ------------------------------------------------------------ argument reading (args.cpp)

Result<FinalConfig> build_config(const ItemFn& item, base::Vec<syntax::Meta> args, bool is_test,
                                 bool multi_thread_available);

// ------------------------------------------------------------ code generation (codegen.cpp)

TokenStream parse_knobs(ItemFn item, bool is_test, FinalConfig config);

// ------------------------------------------------------------ the expansion road (expand.cpp)

// Appends the error's compile-error invocation to `tokens`.
TokenStream token_stream_with_error(TokenStream tokens, const SyntaxError& error);
TokenStream main(const TokenStream& args, const TokenStream& item, bool multi_thread_available);
TokenStream test(const TokenStream& args, const TokenStream& item, bool multi_thread_available);

}  // namespace entry
