// Token-tree layer: the library's mirror of the compiler's token streams.
//
// A stream is one flat pre-order buffer of entries. A group entry records how
// many entries it holds, so skipping a group is O(1) and no walk over a stream
// ever needs recursion, however deep the nesting. Cursors are two indices and
// cost nothing to copy, which is what the parser's lookahead relies on.
#pragma once

#include <cstdint>

#include "base/str.hpp"
#include "base/vec.hpp"

namespace tokens {

// A handle on a source location. The compiler keeps the real spans: index 0 is
// the call site, every other index names a span the adapter received. `site`
// decides name resolution and `loc` the reported location; they differ only
// for a span made by `located_at`.
struct Span {
    uint32_t site = 0;
    uint32_t loc = 0;

    VK_INLINE static constexpr Span call_site() { return {0, 0}; }
    VK_INLINE static constexpr Span from_index(uint32_t index) { return {index, index}; }
    // This span's resolution at `other`'s location.
    VK_INLINE constexpr Span located_at(Span other) const { return {site, other.loc}; }
    friend constexpr bool operator==(Span, Span) = default;
};

enum class Delimiter : uint8_t { Parenthesis, Brace, Bracket, None };
enum class Spacing : uint8_t { Alone, Joint };
enum class TreeKind : uint8_t { Group, Ident, Punct, Literal };

class TokenStream;

// The delimiter characters as written ("" for an invisible group).
const char* open_text(Delimiter d);
const char* close_text(Delimiter d);

// One entry of the flat buffer.
struct Entry {
    TreeKind kind = TreeKind::Ident;
    // Group: its Delimiter; Punct: its Spacing; otherwise unused.
    uint8_t flag = 0;
    // Punct: the character (always ASCII). Group: 1 when its contents were
    // not sent (see opaque_contents_read), else 0.
    char ch = 0;
    // Group: the number of entries nested inside it (all levels).
    uint32_t inner = 0;
    // Ident and Literal: their text in the stream's pool. A raw identifier
    // keeps its `r#` prefix, so comparing texts never confuses `r#x` with `x`.
    uint32_t text_begin = 0;
    uint32_t text_len = 0;
    // A group's span covers the whole group, delimiters included.
    Span span;
};

// The adapter sends some groups that expansions only copy (those nested in a
// function's body) without their contents. Code that reads into one anyway
// (enters it, prints it, or must write it out as anything but the compiler's
// own tree) sets this flag, and the expansion is run again on the whole input.
extern thread_local bool opaque_contents_read;
VK_INLINE bool is_opaque(const Entry& e) { return e.kind == TreeKind::Group && e.ch != 0; }

// A read-only view of one token tree inside a stream.
class TreeRef {
public:
    TreeRef() = default;
    VK_INLINE TreeRef(const TokenStream* stream, uint32_t index) : stream_(stream), index_(index) {}

    VK_INLINE TreeKind kind() const;
    VK_INLINE Span span() const;
    VK_INLINE bool is_group() const { return kind() == TreeKind::Group; }
    VK_INLINE bool is_ident() const { return kind() == TreeKind::Ident; }
    VK_INLINE bool is_punct() const { return kind() == TreeKind::Punct; }
    VK_INLINE bool is_literal() const { return kind() == TreeKind::Literal; }
    // Ident or Literal text as written (a raw identifier with its `r#`).
    VK_INLINE base::Str text() const;
    // Ident: written as `r#name`.
    bool is_raw() const;
    // Punct only.
    VK_INLINE char ch() const;
    VK_INLINE Spacing spacing() const;
    // Group only.
    VK_INLINE Delimiter delimiter() const;
    // Helpers for the common tests.
    VK_INLINE bool is_punct(char c) const { return is_punct() && ch() == c; }
    VK_INLINE bool is_ident(base::Str t) const { return is_ident() && text() == t; }
    VK_INLINE bool is_group(Delimiter d) const { return is_group() && delimiter() == d; }

    VK_INLINE const TokenStream* stream() const { return stream_; }
    VK_INLINE uint32_t index() const { return index_; }
    // Index of the entry after this tree.
    VK_INLINE uint32_t end_index() const;

private:
    const TokenStream* stream_ = nullptr;
    uint32_t index_ = 0;
};

// A range of sibling token trees: [pos, end) of one stream's buffer.
class Cursor {
public:
    Cursor() = default;
    VK_INLINE Cursor(const TokenStream* stream, uint32_t pos, uint32_t end) : stream_(stream), pos_(pos), end_(end) {}

    VK_INLINE bool eof() const { return pos_ >= end_; }
    // The tree under the cursor; only when !eof().
    VK_INLINE TreeRef tree() const { return TreeRef(stream_, pos_); }
    // The cursor past the current tree; only when !eof().
    VK_INLINE Cursor next() const;
    // The contents of the group under the cursor; only on a group.
    VK_INLINE Cursor inside() const;
    // The n-th tree from here, or nullopt-like empty ref: returns false when absent.
    bool peek(size_t n, TreeRef& out) const;
    // Number of sibling trees left (walks the siblings, skipping groups).
    size_t count() const;

    VK_INLINE const TokenStream* stream() const { return stream_; }
    VK_INLINE uint32_t pos() const { return pos_; }
    VK_INLINE uint32_t end() const { return end_; }
    friend bool operator==(const Cursor& a, const Cursor& b) {
        return a.stream_ == b.stream_ && a.pos_ == b.pos_ && a.end_ == b.end_;
    }

private:
    const TokenStream* stream_ = nullptr;
    uint32_t pos_ = 0;
    uint32_t end_ = 0;
};

// An owned sequence of token trees. Built by appending; groups are opened and
// closed around what is appended between.
class TokenStream {
public:
    TokenStream() = default;

    // --- reading
    VK_INLINE bool empty() const { return entries_.empty(); }
    VK_INLINE size_t entry_count() const { return entries_.size(); }
    VK_INLINE Cursor cursor() const { return Cursor(this, 0, static_cast<uint32_t>(entries_.size())); }
    VK_INLINE const Entry& entry(uint32_t i) const { return entries_[i]; }
    VK_INLINE base::Str text_of(const Entry& e) const {
        return base::Str(pool_.data() + e.text_begin, e.text_len);
    }
    // The trees' count at top level.
    VK_INLINE size_t tree_count() const { return cursor().count(); }

    // --- building
    void push_ident(base::Str text, Span span);
    void push_punct(char ch, Spacing spacing, Span span);
    void push_literal(base::Str text, Span span);
    // Opens a group; everything pushed until the matching close_group is inside.
    // Returns the handle close_group needs.
    uint32_t open_group(Delimiter delimiter, Span span);
    void close_group(uint32_t handle);
    // A group whose contents are not known.
    void push_opaque_group(Delimiter delimiter, Span span);
    // Appends copies of trees (with their spans).
    void push_tree(TreeRef tree);
    void append(Cursor range);
    void append(const TokenStream& other) { append(other.cursor()); }
    void append(TokenStream&& other);
    // Re-spans every token of the stream (groups included).
    void set_all_spans(Span span);
    // Sets the span of the entry at `index` (a tree's first entry).
    void set_span(uint32_t index, Span span) { entries_[index].span = span; }
    void reserve(size_t entries, size_t text_bytes) { entries_.reserve(entries); pool_.reserve(text_bytes); }
    void clear() { entries_.clear(); pool_.clear(); open_.clear(); }

    // Text with one blank between tokens; a joint punctuation character is
    // written directly against the next one. Groups as `( ... )`; an
    // invisible group shows only its contents.
    base::String to_string() const;
    static base::String to_string(Cursor range);

    friend bool operator==(const TokenStream& a, const TokenStream& b);

private:
    uint32_t intern(base::Str text);

    base::Vec<Entry> entries_;
    base::Vec<char> pool_;
    base::Vec<uint32_t> open_;  // groups opened and not yet closed
};

// ---- the accessors of TreeRef and Cursor, inline for the hot paths

TreeKind TreeRef::kind() const { return stream_->entry(index_).kind; }
Span TreeRef::span() const { return stream_->entry(index_).span; }
base::Str TreeRef::text() const { return stream_->text_of(stream_->entry(index_)); }
char TreeRef::ch() const { return stream_->entry(index_).ch; }
Spacing TreeRef::spacing() const { return static_cast<Spacing>(stream_->entry(index_).flag); }
Delimiter TreeRef::delimiter() const { return static_cast<Delimiter>(stream_->entry(index_).flag); }
uint32_t TreeRef::end_index() const { return index_ + 1 + stream_->entry(index_).inner; }
Cursor Cursor::next() const { return Cursor(stream_, tree().end_index(), end_); }
Cursor Cursor::inside() const {
    if (is_opaque(stream_->entry(pos_))) opaque_contents_read = true;
    return Cursor(stream_, pos_ + 1, tree().end_index());
}

// The same trees, text and spans (a structural comparison, used by tests).
bool same_tokens(Cursor a, Cursor b, bool compare_spans = true);

}  // namespace tokens
