// The library's root: the macro functions, and the C entry points through
// which the Rust adapter (src/lib.rs) calls them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/vec.hpp"

#include "tokens/token_stream.hpp"
#include "tokens/wire.hpp"

namespace velkor_macros {

// Positions in the compiler's macro table; lib.rs passes the same numbers.
enum class MacroId : uint32_t {
    Main = 0,
    MainRt = 1,
    Test = 2,
    TestRt = 3,
    MainFail = 4,
    TestFail = 5,
    SelectPrivDeclareOutputEnum = 6,
    SelectPrivCleanPattern = 7,
};

// What a macro function gives back: tokens, or the instruction to return the
// compiler's own input stream unchanged. `inputs` are the converted input
// streams, kept so that output trees identical to input trees can go back as
// the compiler's own (wire::InputTrees).
struct Expansion {
    bool echo = false;
    tokens::TokenStream tokens;
    base::Vec<tokens::TokenStream> inputs;
    base::Vec<uint32_t> first_spans;  // of each of `inputs`

    // Converts `stream` into `inputs` and returns it (valid until the next
    // conversion).
    const tokens::TokenStream& convert(wire::RawStream stream);
    wire::InputTrees input_trees() const;
};

// The macro functions. The attribute's arguments and item, or the one input,
// arrive as the adapter sent them; each decides what of them to convert.
// The four configurable attributes convert both and hand them to entry::main
// or entry::test; the `_rt` twins have the multi-threaded runtime switched off.
Expansion main(wire::RawStream args, wire::RawStream item);
Expansion main_rt(wire::RawStream args, wire::RawStream item);
Expansion test(wire::RawStream args, wire::RawStream item);
Expansion test_rt(wire::RawStream args, wire::RawStream item);
tokens::TokenStream main_fail();
tokens::TokenStream test_fail();
tokens::TokenStream select_priv_declare_output_enum(wire::RawStream input);
// The cleaned pattern, or an echo of the input when it is not one pattern.
Expansion select_priv_clean_pattern(wire::RawStream input);

// Runs one macro over its input streams. Failures of the whole expansion
// propagate as exceptions, which only the C entry point catches.
Expansion expand(MacroId id, const base::Vec<wire::RawStream>& inputs);

}  // namespace velkor_macros

extern "C" {

// VK_RETRY: the expansion read into a group sent without its contents
// (wire::Tag::Opaque); the adapter calls again with every group whole.
enum VkStatus : uint32_t { VK_OUTPUT = 0, VK_ECHO = 1, VK_FAILURE = 2, VK_RETRY = 3 };

// The result of one call: output records (wire.hpp) or a UTF-8 failure
// message in `data`; nothing for an echo or a retry. `handle` owns `data`
// and goes back to velkor_macros_free once the adapter has read it.
struct VkExpansion {
    uint32_t status;
    const uint8_t* data;
    size_t len;
    void* handle;
};

// Never throws: every exception becomes a VK_FAILURE.
VkExpansion velkor_macros_expand(uint32_t macro_id, const uint8_t* input, size_t input_len) noexcept;
void velkor_macros_free(void* handle) noexcept;

}
