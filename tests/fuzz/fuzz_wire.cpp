// Arbitrary bytes as the adapter's input buffer, through the C entry point
// of every macro: whatever the bytes, the call returns one of its four
// outcomes (the sanitizers watch for any read past the buffer), an output
// decodes, and a buffer that decodes re-encodes to the same bytes.
//
// Input: one byte choosing the macro, then the buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include "base/vec.hpp"

#include "lib.hpp"
#include "tokens/wire.hpp"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint32_t id = data[0] % 8;
    // An exact-size copy, so that an overread leaves the allocation.
    base::Vec<uint8_t> buf;
    buf.append(data + 1, data + size);

    // The input as the core converts it, for the output's Reuse records.
    base::Vec<wire::RawStream> raw;
    bool split = wire::split_input(buf.data(), buf.size(), raw);
    base::Vec<tokens::TokenStream> streams(raw.size());
    base::Vec<const tokens::TokenStream*> ptrs;
    wire::InputTrees inputs;
    bool decoded = split;
    for (size_t i = 0; i < raw.size(); ++i) {
        // A macro converts only the streams it reads: the others may be bad.
        if (wire::decode(raw[i], streams[i]))
            inputs.add(streams[i], raw[i].first_span);
        else
            decoded = false;
        ptrs.push_back(&streams[i]);
    }

    VkExpansion r = velkor_macros_expand(id, buf.data(), buf.size());
    check(r.status == VK_OUTPUT || r.status == VK_ECHO || r.status == VK_FAILURE || r.status == VK_RETRY);
    if (r.status == VK_OUTPUT) {
        tokens::TokenStream out;
        check(wire::decode_output(r.data, r.len, out, inputs));
    }
    velkor_macros_free(r.handle);
    if (!decoded) return 0;
    // Span numbering is the wire's own, so only a buffer whose header numbers
    // the streams the same way comes back byte for byte.
    base::Vec<uint8_t> again = wire::encode_input(ptrs);
    uint32_t next = 1;
    bool numbered = true;
    for (size_t i = 0; i < raw.size(); ++i) {
        numbered = numbered && raw[i].first_span == next;
        next += static_cast<uint32_t>(streams[i].entry_count());
    }
    if (numbered) check(again == buf);
    return 0;
}
