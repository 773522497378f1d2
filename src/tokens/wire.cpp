/*
 * Turns token streams into byte records and back, checking each record as it is read. Input is a
 * stream count followed by, for each stream, its first span index, its byte length and its
 * records; spans are not written there but follow from a token's position. Output records carry
 * their spans, and a tree identical to one of the input is sent as just its index. split_input
 * cuts an input buffer into streams, which can then be decoded whole or walked tree by tree
 * without building anything. Readers report malformed bytes by returning false.
 */
#include "tokens/wire.hpp"

#include <cstring>

#include "base/str.hpp"

namespace wire {

using tokens::Delimiter;
using tokens::Entry;
using tokens::Spacing;
using tokens::Span;
using tokens::TokenStream;
using tokens::TreeKind;

namespace {

// The characters the compiler allows in a punct token.
VK_INLINE bool is_punct_char(uint8_t c) {
    // Bytes of 0x80 and above end in the default case, so a decoded punct is ASCII, as Entry
    // requires.
    switch (c) {
        case '=': case '<': case '>': case '!': case '~': case '+': case '-': case '*': case '/': case '%':
        case '^': case '&': case '|': case '@': case '.': case ',': case ';': case ':': case '#': case '$':
        case '?': case '\'':
            return true;
        default:
            return false;
    }
}

// Bounds-checked reading: every read either fits the buffer or fails.
struct Reader {
    // `pos` must never pass `size`: the checks use `size - pos`, which would wrap around to a huge
    // number. Each read therefore moves `pos` only after its check.
    const uint8_t* data;
    size_t size;
    size_t pos = 0;

    VK_INLINE bool at_end() const { return pos >= size; }
    VK_INLINE bool u8(uint8_t& v) {
        if (size - pos < 1) return false;
        v = data[pos++];
        return true;
    }
    VK_INLINE bool u32(uint32_t& v) {
        if (size - pos < 4) return false;
        // Least significant byte first, put together byte by byte, so neither the machine's byte
        // order nor the alignment of `data` matters: 2C 01 00 00 reads as 300.
        v = static_cast<uint32_t>(data[pos]) | static_cast<uint32_t>(data[pos + 1]) << 8 |
            static_cast<uint32_t>(data[pos + 2]) << 16 | static_cast<uint32_t>(data[pos + 3]) << 24;
        pos += 4;
        return true;
    }
    VK_INLINE bool text(base::Str& t) {
        uint32_t len = 0;
        // An empty text is refused, so a decoded identifier or literal has at least one byte. The
        // result is a view into the buffer, not a copy.
        if (!u32(len) || len == 0 || size - pos < len) return false;
        t = base::Str(reinterpret_cast<const char*>(data + pos), len);
        pos += len;
        return true;
    }
};

// One record, read and checked.
struct Record {
    // The tag decides which of the other fields mean anything. Those it does not carry keep what
    // an earlier record left in them.
    Tag tag = Tag::GroupClose;
    Span span;             // output records only; a Reuse record's index in `site`
    uint8_t byte = 0;      // a group's delimiter or a punct's character
    base::Str text; // an identifier's or literal's text
};

VK_HOT bool read_record(Reader& r, bool with_span, Record& rec) {
    uint8_t tag = 0;
    // The range check has to come before the cast. A tag numbered after Opaque would be refused
    // until this bound is moved.
    if (!r.u8(tag) || tag > static_cast<uint8_t>(Tag::Opaque)) return false;
    rec.tag = static_cast<Tag>(tag);
    if (rec.tag == Tag::GroupClose) return true;
    // Opaque belongs to input and Reuse to output, so each is refused in the other direction.
    if (rec.tag == (with_span ? Tag::Opaque : Tag::Reuse)) return false;
    // A Reuse record holds a single index and no span pair, so it must be handled before the span
    // is read.
    if (rec.tag == Tag::Reuse) return r.u32(rec.span.site);
    if (with_span && !(r.u32(rec.span.site) && r.u32(rec.span.loc))) return false;
    switch (rec.tag) {
        case Tag::GroupOpen:
        case Tag::Opaque:
            // Checking the byte here lets later code cast it to Delimiter without looking again.
            return r.u8(rec.byte) && rec.byte <= static_cast<uint8_t>(Delimiter::None);
        case Tag::PunctAlone:
        case Tag::PunctJoint:
            return r.u8(rec.byte) && is_punct_char(rec.byte);
        case Tag::Ident:
        case Tag::Literal:
            return r.text(rec.text);
        case Tag::GroupClose:
        case Tag::Reuse:
            break;
    }
    return true;
}

// Reads records into `out`, groups balanced; `span_of` gives each token's
// span, `inputs` the trees that Reuse records name.
template <class SpanOf>
VK_HOT bool decode_records(Reader r, bool with_span, TokenStream& out, SpanOf span_of, const InputTrees* inputs) {
    // On failure `out` keeps the records read so far, perhaps with groups still open, so it is of
    // use only when the result is true.
    out.clear();
    // The reserved sizes are estimates; trees copied for Reuse records can need more.
    out.reserve(r.size / 4, r.size);
    base::Vec<uint32_t> open;  // explicit stack: nesting depth costs heap, not stack
    Record rec;
    while (!r.at_end()) {
        if (!read_record(r, with_span, rec)) return false;
        if (rec.tag == Tag::GroupClose) {
            // A closing record with no group open is malformed.
            if (open.empty()) return false;
            out.close_group(open.back());
            open.pop_back();
            continue;
        }
        if (rec.tag == Tag::Reuse) {
            tokens::TreeRef tree;
            if (inputs == nullptr || !inputs->find(rec.span.site, tree)) return false;
            out.push_tree(tree);
            continue;
        }
        // Closing and Reuse records have already gone on to the next round, so span_of runs once
        // for each entry pushed here, in order. decode relies on this to number the tokens.
        Span span = span_of(rec);
        switch (rec.tag) {
            case Tag::GroupOpen: open.push_back(out.open_group(static_cast<Delimiter>(rec.byte), span)); break;
            case Tag::Opaque: out.push_opaque_group(static_cast<Delimiter>(rec.byte), span); break;
            case Tag::Ident: out.push_ident(rec.text, span); break;
            case Tag::Literal: out.push_literal(rec.text, span); break;
            case Tag::PunctAlone: out.push_punct(static_cast<char>(rec.byte), Spacing::Alone, span); break;
            case Tag::PunctJoint: out.push_punct(static_cast<char>(rec.byte), Spacing::Joint, span); break;
            case Tag::GroupClose:
            case Tag::Reuse: break;
        }
    }
    // Groups still open when the bytes run out make the stream malformed.
    return open.empty();
}

// Writes into a buffer extended beforehand by at least what is written:
// encoding runs once per token of every expansion.
struct Writer {
    // There is no bounds check here, and the pointer dangles once the buffer is reallocated, so
    // the buffer must not grow while a Writer is in use.
    uint8_t* p;
    VK_INLINE void u8(uint8_t v) { *p++ = v; }
    VK_INLINE void u32(uint32_t v) {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
        p[3] = static_cast<uint8_t>(v >> 24);
        p += 4;
    }
    VK_INLINE void text(base::Str t) {
        u32(static_cast<uint32_t>(t.size()));
        std::memcpy(p, t.data(), t.size());
        p += t.size();
    }
};

// Entries in a buffer: a tree's first entry and the entries it spans.
VK_INLINE uint32_t extent(const Entry& e) { return e.inner + 1; }

// For each entry of `out`, the span index of the input tree it is identical
// to, or 0. A tree qualifies when its own span is one input tree's index and
// it matches that tree token for token; a group's children were decided
// before it (the walk runs backwards), so each entry is compared once.
VK_HOT base::Vec<uint32_t> reusable_trees(const TokenStream& out, const InputTrees& inputs) {
    auto n = static_cast<uint32_t>(out.entry_count());
    base::Vec<uint32_t> reuse(n);
    // Backwards, because a group's children have higher indices and must be decided first.
    for (uint32_t i = n; i-- > 0;) {
        const Entry& e = out.entry(i);
        tokens::TreeRef in;
        // Index 0 is the call site, not an input token, and a span whose two halves differ was
        // combined from two others, so neither can name an input tree.
        if (e.span.site == 0 || e.span.site != e.span.loc || !inputs.find(e.span.site, in)) continue;
        const TokenStream& src = *in.stream();
        const Entry& ie = src.entry(in.index());
        if (ie.kind != e.kind) continue;
        bool same = false;
        switch (e.kind) {
            case TreeKind::Ident:
            case TreeKind::Literal: same = out.text_of(e) == src.text_of(ie); break;
            case TreeKind::Punct: same = e.ch == ie.ch && e.flag == ie.flag; break;
            case TreeKind::Group: {
                // Comparing `ch` as well lets a group without contents match only an original that
                // also lacks them. Both then hold no entries, and the loop below has nothing to
                // check.
                if (e.flag != ie.flag || e.inner != ie.inner || e.ch != ie.ch) break;
                same = true;
                uint32_t c = i + 1, ic = in.index() + 1;
                for (uint32_t end = i + extent(e); c < end && same; c += extent(out.entry(c))) {
                    // Each child must be the very input tree that stood at this place, not merely
                    // an equal one. With input `(a b)` numbered 1, 2, 3, an output `(b a)` has 3
                    // where 2 is needed, so the group is written out while `b` and `a` can still
                    // be reused.
                    same = reuse[c] == src.entry(ic).span.site;
                    ic += extent(src.entry(ic));
                }
                break;
            }
        }
        if (same) reuse[i] = e.span.site;
    }
    return reuse;
}

// The records of a stream, with or without span references; `reuse` (for
// output) names the trees sent as Reuse records.
VK_HOT void encode_records(const TokenStream& stream, bool with_span, base::Vec<uint8_t>& buf,
                           const base::Vec<uint32_t>* reuse = nullptr) {
    auto n = static_cast<uint32_t>(stream.entry_count());
    // The most any entry takes: tag, span, text length and its text, or a
    // group's opening and closing records.
    size_t bound = 0;
    // The widest record is a text's: 1 byte of tag, 8 of span and 4 of length, 13 plus the text. A
    // group needs 11 with its closing record, so 14 covers both.
    for (uint32_t i = 0; i < n; ++i) bound += 14 + stream.entry(i).text_len;
    Writer w{buf.extend_uninit(bound)};
    base::Vec<uint32_t> ends;  // where each open group ends, innermost last
    // `i` also takes the value `n`, so that groups reaching the end of the stream get their
    // closing records.
    for (uint32_t i = 0; i <= n;) {
        while (!ends.empty() && ends.back() == i) {
            w.u8(static_cast<uint8_t>(Tag::GroupClose));
            ends.pop_back();
        }
        if (i == n) break;
        const Entry& e = stream.entry(i);
        // The tree is skipped with everything nested in it, so five bytes stand for it whatever
        // its size. The skip lands on the next sibling or on the end of the enclosing group, which
        // keeps `ends` in step.
        if (reuse != nullptr && (*reuse)[i] != 0) {
            w.u8(static_cast<uint8_t>(Tag::Reuse));
            w.u32((*reuse)[i]);
            i += extent(e);
            continue;
        }
        Tag tag = Tag::Ident;
        switch (e.kind) {
            case TreeKind::Group:
                tag = Tag::GroupOpen;
                // In output, a group that was not reused has no contents to write: it goes out as
                // an empty group and the flag is raised. In input, the Opaque tag passes the gap
                // on to the reader.
                if (tokens::is_opaque(e)) {
                    // Only the tree the compiler gave can stand for it.
                    if (with_span) tokens::opaque_contents_read = true;
                    else tag = Tag::Opaque;
                }
                break;
            case TreeKind::Ident: tag = Tag::Ident; break;
            case TreeKind::Literal: tag = Tag::Literal; break;
            case TreeKind::Punct:
                tag = static_cast<Spacing>(e.flag) == Spacing::Joint ? Tag::PunctJoint : Tag::PunctAlone;
                break;
        }
        w.u8(static_cast<uint8_t>(tag));
        if (with_span) {
            w.u32(e.span.site);
            w.u32(e.span.loc);
        }
        switch (e.kind) {
            case TreeKind::Group:
                w.u8(e.flag);
                // An Opaque record has no closing record, so it must not be put on `ends`.
                if (tag == Tag::GroupOpen) ends.push_back(i + 1 + e.inner);
                break;
            case TreeKind::Punct: w.u8(static_cast<uint8_t>(e.ch)); break;
            case TreeKind::Ident:
            case TreeKind::Literal: w.text(stream.text_of(e)); break;
        }
        ++i;
    }
    // Cuts off the unused part of the estimate. Measuring from the start of the buffer keeps the
    // bytes that were there before this call.
    buf.truncate(static_cast<size_t>(w.p - buf.data()));
}

}  // namespace

// The streams point into `data`, which must outlive them. Only the framing is checked here; the
// records inside are checked when they are read.
bool split_input(const uint8_t* data, size_t size, base::Vec<RawStream>& out) {
    out.clear();
    Reader r{data, size};
    uint32_t count = 0;
    if (!r.u32(count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        RawStream s;
        uint32_t len = 0;
        if (!r.u32(s.first_span) || !r.u32(len) || size - r.pos < len) return false;
        s.data = data + r.pos;
        s.size = len;
        r.pos += len;
        out.push_back(s);
    }
    // Bytes left over after the last stream make the input malformed.
    return r.at_end();
}

bool RawTrees::next(RawTree& out) {
    // Once malformed, the walk stays stopped. False alone does not tell the end of the stream from
    // bad bytes; malformed_ does.
    if (malformed_ || pos_ >= stream_.size) return false;
    Reader r{stream_.data, stream_.size, pos_};
    Record rec;
    // At this level no group is open, so a closing record is an error.
    if (!read_record(r, false, rec) || rec.tag == Tag::GroupClose) {
        malformed_ = true;
        return false;
    }
    out = RawTree{};
    switch (rec.tag) {
        case Tag::Ident: out.kind = TreeKind::Ident; break;
        case Tag::Literal: out.kind = TreeKind::Literal; break;
        case Tag::PunctAlone:
        case Tag::PunctJoint: out.kind = TreeKind::Punct; break;
        case Tag::GroupOpen: {
            out.kind = TreeKind::Group;
            size_t inner_begin = r.pos;
            size_t inner_end = r.pos;
            uint32_t depth = 1;
            uint32_t inner_tokens = 0;
            while (depth > 0) {
                // Noted before each read, so after the loop it is where the closing record starts,
                // and the inner stream leaves that record out.
                inner_end = r.pos;
                if (r.at_end() || !read_record(r, false, rec)) {
                    malformed_ = true;
                    return false;
                }
                if (rec.tag == Tag::GroupClose) {
                    --depth;
                    continue;
                }
                if (rec.tag == Tag::GroupOpen) ++depth;
                // Counts every record but the closing ones, just as decode hands out span indices.
                ++inner_tokens;
            }
            // The extra 1 is for the group itself. With first_span 1 and `a ( b c ) d`, one token
            // precedes the group: the group is 2, its contents start at 1 + 1 + 1 = 3, and `d` is
            // 5.
            out.inner = RawStream{stream_.data + inner_begin, inner_end - inner_begin,
                                  stream_.first_span + tokens_seen_ + 1};
            tokens_seen_ += inner_tokens;
            break;
        }
        case Tag::Opaque: out.kind = TreeKind::Group; break;  // its contents were not sent
        case Tag::GroupClose:
        case Tag::Reuse: break;
    }
    // Now the tree itself is counted; a group's contents were added above.
    ++tokens_seen_;
    pos_ = r.pos;
    return true;
}

// Uses up the walk: it counts the trees not yet handed out, and next returns false afterwards.
// Malformed bytes end the count early.
size_t RawTrees::count() {
    size_t n = 0;
    RawTree tree;
    while (next(tree)) ++n;
    return n;
}

bool decode(RawStream stream, TokenStream& out) {
    // Entry number i gets the span first_span + i, groups included, so an index leads back to its
    // entry.
    uint32_t k = 0;
    return decode_records(
        Reader{stream.data, stream.size}, false, out,
        [&](const Record&) { return Span::from_index(stream.first_span + k++); }, nullptr);
}

void InputTrees::add(const TokenStream& stream, uint32_t first_span) {
    // Keeps the stream's address, so the stream must stay in place as long as this object is used.
    // The two vectors run in parallel.
    streams_.push_back(&stream);
    first_spans_.push_back(first_span);
}

base::Vec<uint8_t> encode_output(const TokenStream& stream, const InputTrees& inputs) {
    base::Vec<uint8_t> buf;
    buf.reserve(stream.entry_count() * 12);
    // The result is indexed by entry, so it is valid only for this same, unchanged stream.
    base::Vec<uint32_t> reuse = reusable_trees(stream, inputs);
    encode_records(stream, true, buf, &reuse);
    return buf;
}

base::Vec<uint8_t> encode_input(const base::Vec<const TokenStream*>& streams) {
    base::Vec<uint8_t> buf;
    Writer{buf.extend_uninit(4)}.u32(static_cast<uint32_t>(streams.size()));
    // Numbering starts at 1 because 0 is the call site.
    uint32_t next_span = 1;
    for (const TokenStream* s : streams) {
        Writer{buf.extend_uninit(4)}.u32(next_span);
        // Kept as an offset, since encoding the records may move the buffer. The length is not
        // known yet and is filled in afterwards.
        size_t len_at = buf.size();
        buf.extend_uninit(4);
        encode_records(*s, false, buf);
        // The 4 bytes of the length field itself are not counted.
        Writer{buf.data() + len_at}.u32(static_cast<uint32_t>(buf.size() - len_at - 4));
        // Streams get consecutive span ranges: with 3 and 2 entries, the first starts at 1 and the
        // second at 4.
        next_span += static_cast<uint32_t>(s->entry_count());
    }
    return buf;
}

bool decode_output(const uint8_t* data, size_t size, TokenStream& out, const InputTrees& inputs) {
    // Written tokens take the spans in their records, while trees copied from `inputs` keep the
    // spans they have there.
    return decode_records(Reader{data, size}, true, out, [](const Record& rec) { return rec.span; }, &inputs);
}

}  // namespace wire
