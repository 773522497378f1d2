// Wire codec: the byte records that the Rust adapter (src/lib.rs) and the C++
// core exchange for one macro call.
//
// Input, adapter to core:
//   u32 stream_count, then for each stream: u32 first_span, u32 byte_len and
//   byte_len bytes of records. An attribute macro sends its arguments, then
//   its item; a function-like macro its one input.
// Output, core to adapter: records only.
//
// A record is a tag byte, in output records a span reference (u32 site, u32
// loc), then the payload: a delimiter byte after GroupOpen, the character of
// a punct, or u32 length + UTF-8 text of an identifier or literal. GroupClose
// has neither span nor payload. Integers are little-endian.
//
// Input records carry no span: the adapter numbers spans in pre-order (index
// 0 is the call site), so the k-th token of a stream, a group counted at its
// opening, has span index first_span + k.
//
// An output tree identical to an input tree (same tokens, same spans, the
// tree's own span being that input tree's index) is sent as a Reuse record
// holding only that index: the adapter hands back the compiler's own object,
// so a literal is not lexed again and a group keeps its delimiters' spans.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/vec.hpp"

#include "tokens/token_stream.hpp"

namespace wire {

enum class Tag : uint8_t {
    GroupOpen = 0,
    GroupClose = 1,
    Ident = 2,
    PunctAlone = 3,
    PunctJoint = 4,
    Literal = 5,
    Reuse = 6,  // output only: u32 span index of an input tree, no span, no payload
    // Input only: a group sent without its contents (its delimiter byte
    // follows). They are not counted in the span indices; see
    // tokens::opaque_contents_read.
    Opaque = 7,
};

// One input stream as the adapter sent it: its records, read in place.
struct RawStream {
    const uint8_t* data = nullptr;
    size_t size = 0;
    uint32_t first_span = 1;
};

// Splits an input buffer into its streams; false when the header does not fit
// the buffer. The records themselves are checked only when they are read.
bool split_input(const uint8_t* data, size_t size, base::Vec<RawStream>& out);

// A top-level tree of a RawStream, not converted.
struct RawTree {
    tokens::TreeKind kind = tokens::TreeKind::Ident;
    RawStream inner;  // a group's contents; empty otherwise
};

// Walks the top-level trees of a RawStream, checking each record as it goes.
// Stepping over a group scans to its matching close with a depth counter.
class RawTrees {
public:
    explicit RawTrees(RawStream stream) : stream_(stream) {}
    // The next tree; false at the end or at a malformed record.
    bool next(RawTree& out);
    // Counts the trees left, consuming them.
    size_t count();
    bool malformed() const { return malformed_; }

private:
    RawStream stream_;
    size_t pos_ = 0;
    uint32_t tokens_seen_ = 0;  // span numbering of the inner streams
    bool malformed_ = false;
};

// Converts a stream to the token-tree layer, every token at its pre-order
// span index. False (and `out` unspecified) on a malformed record.
bool decode(RawStream stream, tokens::TokenStream& out);

// The converted input streams of one call, found by span index.
class InputTrees {
public:
    // A stream decoded from a RawStream whose first span index is `first_span`.
    void add(const tokens::TokenStream& stream, uint32_t first_span);
    // The input tree at span index `index`; false when there is none.
    VK_INLINE bool find(uint32_t index, tokens::TreeRef& out) const {
        for (size_t s = 0; s < streams_.size(); ++s) {
            uint32_t first = first_spans_[s];
            if (index < first || index - first >= streams_[s]->entry_count()) continue;
            out = tokens::TreeRef(streams_[s], index - first);
            return true;
        }
        return false;
    }

private:
    base::Vec<const tokens::TokenStream*> streams_;
    base::Vec<uint32_t> first_spans_;
};

// The output records of a stream, spans as they are; trees identical to one
// of `inputs` become Reuse records.
base::Vec<uint8_t> encode_output(const tokens::TokenStream& stream, const InputTrees& inputs = InputTrees());

// The adapter's half of the wire, for tests and fuzzers: the input buffer
// for some streams (their spans are ignored; the numbering is the wire's),
// and the reading of output records.
base::Vec<uint8_t> encode_input(const base::Vec<const tokens::TokenStream*>& streams);
// Reuse records are resolved against `inputs`.
bool decode_output(const uint8_t* data, size_t size, tokens::TokenStream& out,
                   const InputTrees& inputs = InputTrees());

}  // namespace wire
