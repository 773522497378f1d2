/*
 * Carries one macro call across a C interface: the input buffer is split into raw streams, the
 * macro is picked by id, and the outcome goes back as a status with bytes. An Expansion keeps the
 * decoded inputs beside the output tokens, because encoding the output takes both. Mistakes in the
 * user's code come back as ordinary output tokens holding a compile error, whereas a malformed
 * buffer or a bad call throws and becomes VK_FAILURE at the boundary. The caller hands the
 * result's handle to velkor_macros_free once it is done with the bytes.
 */
#include "lib.hpp"

#include <exception>

#include "base/str.hpp"
#include "base/vec.hpp"

#include "entry/entry.hpp"
#include "select/clean_pattern.hpp"
#include "select/output_enum.hpp"
#include "syntax/parse.hpp"

namespace velkor_macros {

using tokens::Span;
using tokens::TokenStream;

// `inputs` and `first_spans` grow in step, one entry per stream, since input_trees() pairs them by
// index. If decoding fails, the span is not pushed and the throw abandons the expansion.
const TokenStream& Expansion::convert(wire::RawStream stream) {
    TokenStream& out = inputs.emplace_back();
    if (!wire::decode(stream, out)) throw select::ExpansionFailure("velkor-macros: malformed token buffer");
    first_spans.push_back(stream.first_span);
    return out;
}

wire::InputTrees Expansion::input_trees() const {
    wire::InputTrees trees;
    for (size_t i = 0; i < inputs.size(); ++i) trees.add(inputs[i], first_spans[i]);
    return trees;
}

namespace {

Expansion entry_point(wire::RawStream args, wire::RawStream item, bool is_test, bool multi_thread_available) {
    Expansion e;
    e.convert(args);
    e.convert(item);
    // Bound only after both streams are converted, so growth of `inputs` cannot disturb these
    // references.
    const TokenStream &a = e.inputs[0], &i = e.inputs[1];
    e.tokens = is_test ? entry::test(a, i, multi_thread_available) : entry::main(a, i, multi_thread_available);
    return e;
}

}  // namespace

// The `_rt` variants differ only in passing false for the multi-thread feature. Without a written
// flavor, main_rt therefore yields an error, while test_rt still works because its default is
// current-thread.
Expansion main(wire::RawStream args, wire::RawStream item) { return entry_point(args, item, false, true); }
Expansion main_rt(wire::RawStream args, wire::RawStream item) { return entry_point(args, item, false, false); }
Expansion test(wire::RawStream args, wire::RawStream item) { return entry_point(args, item, true, true); }
Expansion test_rt(wire::RawStream args, wire::RawStream item) { return entry_point(args, item, true, false); }

// The error is returned as tokens, so the call still ends in VK_OUTPUT and not in VK_FAILURE.
TokenStream main_fail() {
    return syntax::SyntaxError("The #[velkor::main] macro requires rt or rt-multi-thread.", Span::call_site())
        .to_compile_error();
}

TokenStream test_fail() {
    return syntax::SyntaxError("The #[velkor::test] macro requires rt or rt-multi-thread.", Span::call_site())
        .to_compile_error();
}

TokenStream select_priv_declare_output_enum(wire::RawStream input) { return select::declare_output_enum(input); }

Expansion select_priv_clean_pattern(wire::RawStream input) {
    Expansion e;
    base::Opt<TokenStream> cleaned = select::clean_pattern_macro(e.convert(input));
    // No cleaned pattern means the input stands as it was: `tokens` stays empty and the caller
    // gets VK_ECHO without any bytes.
    e.echo = !cleaned;
    if (cleaned) e.tokens = std::move(*cleaned);
    return e;
}

namespace {

// Raised for calls the adapter should never make.
using BadCall = select::ExpansionFailure;

// Checks the count for each macro at the point of use; surplus streams are ignored.
const wire::RawStream& input_at(const base::Vec<wire::RawStream>& inputs, size_t i) {
    if (i >= inputs.size()) throw BadCall("velkor-macros: macro called with too few input streams");
    return inputs[i];
}

}  // namespace

Expansion expand(MacroId id, const base::Vec<wire::RawStream>& inputs) {
    Expansion e;
    switch (id) {
        case MacroId::Main: e = main(input_at(inputs, 0), input_at(inputs, 1)); break;
        case MacroId::MainRt: e = main_rt(input_at(inputs, 0), input_at(inputs, 1)); break;
        case MacroId::Test: e = test(input_at(inputs, 0), input_at(inputs, 1)); break;
        case MacroId::TestRt: e = test_rt(input_at(inputs, 0), input_at(inputs, 1)); break;
        // Both inputs are dropped unread: the error replaces the item.
        case MacroId::MainFail: e.tokens = main_fail(); break;
        case MacroId::TestFail: e.tokens = test_fail(); break;
        case MacroId::SelectPrivDeclareOutputEnum:
            // The raw stream goes straight to the macro without convert(), so input_trees() is
            // empty when this output is encoded.
            e.tokens = select_priv_declare_output_enum(input_at(inputs, 0));
            break;
        case MacroId::SelectPrivCleanPattern: e = select_priv_clean_pattern(input_at(inputs, 0)); break;
        // The id is cast from the caller's integer without a range check, so an unknown number
        // ends up here.
        default:
            throw BadCall("velkor-macros: no macro with id " + base::decimal(static_cast<uint32_t>(id)));
    }
    return e;
}

}  // namespace velkor_macros

namespace {

using Bytes = base::Vec<uint8_t>;

// Moving the bytes into a heap object keeps `data()` valid after the return. The same object is
// the handle, owned by the caller until it is freed.
VkExpansion hand_over(uint32_t status, Bytes&& bytes) {
    auto* owned = new Bytes(std::move(bytes));
    return VkExpansion{status, owned->data(), owned->size(), owned};
}

// Must not throw, as it runs inside the catch handlers of a noexcept function.
VkExpansion failure(base::Str message) noexcept {
    try {
        Bytes bytes;
        bytes.append(reinterpret_cast<const uint8_t*>(message.data()),
                     reinterpret_cast<const uint8_t*>(message.data()) + message.size());
        return hand_over(VK_FAILURE, std::move(bytes));
    } catch (...) {
        // Not even the message could be allocated.
        static constexpr base::Str oom = "velkor-macros: out of memory";
        // The text is static and the handle null, so freeing this result does nothing.
        return VkExpansion{VK_FAILURE, reinterpret_cast<const uint8_t*>(oom.data()), oom.size(), nullptr};
    }
}

}  // namespace

extern "C" VkExpansion velkor_macros_expand(uint32_t macro_id, const uint8_t* input, size_t input_len) noexcept {
    try {
        base::Vec<wire::RawStream> inputs;
        if (!wire::split_input(input, input_len, inputs)) return failure("velkor-macros: malformed token buffer");
        // The flag outlives a call, so it is cleared before each expansion; otherwise an earlier
        // call could force a retry here.
        tokens::opaque_contents_read = false;
        velkor_macros::Expansion e = velkor_macros::expand(static_cast<velkor_macros::MacroId>(macro_id), inputs);
        base::Vec<uint8_t> records;
        if (!e.echo) records = wire::encode_output(e.tokens, e.input_trees());
        // Tested after encoding, so that a read made there counts as well, and before the echo, so
        // that a retry wins over it. Any records already built are dropped.
        if (tokens::opaque_contents_read) return VkExpansion{VK_RETRY, nullptr, 0, nullptr};
        if (e.echo) return VkExpansion{VK_ECHO, nullptr, 0, nullptr};
        return hand_over(VK_OUTPUT, std::move(records));
    } catch (const std::exception& error) {
        // failure() copies the message while the exception is still alive.
        return failure(error.what());
    } catch (...) {
        return failure("velkor-macros: unknown failure");
    }
}

// Accepts null, as in the results for echo and retry. Any other handle must come from hand_over()
// and be passed once, after the last use of its bytes.
extern "C" void velkor_macros_free(void* handle) noexcept { delete static_cast<Bytes*>(handle); }
