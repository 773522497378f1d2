// Runtime configuration: the option names, the accumulator the setters fill,
// and the cross-checks that turn it into a FinalConfig.

#include "base/str.hpp"

#include "entry/entry.hpp"

namespace entry {

// Turns option texts into enum values, and the options gathered for one attribute into a
// FinalConfig or a single error. The two text parsers fill either `value` or `error`, and the
// setters place that error at the literal. The setters judge each option on its own; rules that
// tie an option to the flavor wait for build(), so the order in which options were set does not
// matter. Spans kept beside some values let build() point at the option that breaks such a rule.
FromStr<RuntimeFlavor> runtime_flavor_from_str(base::Str text) {
    if (text == "current_thread") return {RuntimeFlavor::CurrentThread, {}};
    if (text == "multi_thread") return {RuntimeFlavor::MultiThread, {}};
    if (text == "local") return {RuntimeFlavor::Local, {}};
    // Names that older releases used get a pointer to the current one.
    if (text == "single_thread") return {base::none, "The single threaded runtime flavor is called `current_thread`."};
    if (text == "basic_scheduler") {
        return {base::none, "The `basic_scheduler` runtime flavor has been renamed to `current_thread`."};
    }
    if (text == "threaded_scheduler") {
        return {base::none, "The `threaded_scheduler` runtime flavor has been renamed to `multi_thread`."};
    }
    return {base::none, "No such runtime flavor `" + base::String(text) +
                              "`. The runtime flavors are `current_thread`, `local`, and `multi_thread`."};
}

FromStr<UnhandledPanic> unhandled_panic_from_str(base::Str text) {
    if (text == "ignore") return {UnhandledPanic::Ignore, {}};
    if (text == "shutdown_runtime") return {UnhandledPanic::ShutdownRuntime, {}};
    return {base::none, "No such unhandled panic behavior `" + base::String(text) +
                              "`. The unhandled panic behaviors are `ignore` and `shutdown_runtime`."};
}

// Goes around build(), so it succeeds even where the default flavor of `main` would be refused.
FinalConfig fallback_config() { return FinalConfig{}; }

// The default is held apart from `flavor_`, which stays empty until set_flavor fills it. That lets
// the duplicate check and the feature error in build() tell a written flavor from an assumed one.
Configuration::Configuration(bool is_test, bool multi_thread_available)
    : multi_thread_available_(multi_thread_available),
      is_test_(is_test),
      default_flavor_(is_test ? RuntimeFlavor::CurrentThread : RuntimeFlavor::MultiThread) {}

base::Str Configuration::macro_name() const { return is_test_ ? "velkor::test" : "velkor::main"; }

namespace {

// "The `option` option requires the `flavor` runtime flavor. Use `#[macro(flavor = "flavor")]`"
base::String requires_flavor(base::Str option, base::Str flavor, base::Str macro) {
    base::String m = "The `";
    m += option;
    m += "` option requires the `";
    m += flavor;
    m += "` runtime flavor. Use `#[";
    m += macro;
    m += "(flavor = \"";
    m += flavor;
    m += "\")]`";
    return m;
}

}  // namespace

Result<FinalConfig> Configuration::build() const {
    FinalConfig out;
    // With `worker_threads` set to 4 and no flavor, `main` resolves to MultiThread and goes on to
    // the feature check, while `test` resolves to CurrentThread and is refused below.
    out.flavor = flavor_.value_or(default_flavor_);
    const bool multi = out.flavor == RuntimeFlavor::MultiThread;

    // Local takes this branch too, so it refuses `worker_threads` but accepts `start_paused` and
    // `unhandled_panic`.
    if (!multi) {
        if (worker_threads_) {
            return SyntaxError(requires_flavor("worker_threads", "multi_thread", macro_name()),
                               worker_threads_->second);
        }
    } else {
        // Only MultiThread needs the feature, so only it is tested for it.
        if (!multi_thread_available_) {
            // `flavor_` is stored without a span, so the error goes to the call site. This check
            // returns before the ones below: when the feature is off, `main` with only
            // `start_paused` set hears about the feature first.
            return SyntaxError(flavor_ ? "The runtime flavor `multi_thread` requires the `rt-multi-thread` feature."
                                       : "The default runtime flavor is `multi_thread`, but the `rt-multi-thread` "
                                         "feature is disabled.",
                               Span::call_site());
        }
        if (worker_threads_) out.worker_threads = worker_threads_->first;
    }

    if (start_paused_) {
        if (multi) {
            return SyntaxError(requires_flavor("start_paused", "current_thread", macro_name()), start_paused_->second);
        }
        out.start_paused = start_paused_->first;
    }
    if (unhandled_panic_) {
        if (multi) {
            return SyntaxError(requires_flavor("unhandled_panic", "current_thread", macro_name()),
                               unhandled_panic_->second);
        }
        out.unhandled_panic = unhandled_panic_->first;
    }

    // These two fit any flavor and are copied unchecked; an unset one stays empty in the result.
    out.name = name_;
    out.crate_name = crate_name_;
    return out;
}

}  // namespace entry
