/*
 * Builds token streams as one flat buffer of entries plus a pool of their texts, and walks,
 * copies, prints and compares them. The push calls append finished entries, but a group is opened
 * first and learns how many entries it holds when it is closed, so it has to be closed before a
 * cursor can skip it. Copying a tree copies its run of entries and shifts their text offsets.
 * Printing and comparing go over the buffer by index, without recursion, and raise a per-thread
 * flag when they meet a group whose contents were left out.
 */
#include "tokens/token_stream.hpp"


namespace tokens {

// The writes to this flag below set it to true, so it adds up over several streams and has to be
// reset before it can speak for a new expansion.
thread_local bool opaque_contents_read = false;

// ---- TreeRef

bool TreeRef::is_raw() const { return is_ident() && text().substr(0, 2) == "r#"; }

// ---- Cursor

VK_HOT bool Cursor::peek(size_t n, TreeRef& out) const {
    // Steps over siblings, so a group counts as one tree: on `( a b ) c`, n = 1 gives `c`. When
    // there are too few trees, `out` is left as it was.
    Cursor c = *this;
    for (size_t i = 0; i < n && !c.eof(); ++i) c = c.next();
    if (c.eof()) return false;
    out = c.tree();
    return true;
}

VK_HOT size_t Cursor::count() const {
    size_t n = 0;
    for (Cursor c = *this; !c.eof(); c = c.next()) ++n;
    return n;
}

// ---- TokenStream building

VK_HOT uint32_t TokenStream::intern(base::Str text) {
    // The result is an offset, not a pointer, so it stays valid when the pool grows. Equal texts
    // are stored again each time, which keeps texts in the order of their entries.
    auto begin = static_cast<uint32_t>(pool_.size());
    pool_.append(text.data(), text.data() + text.size());
    return begin;
}

VK_HOT void TokenStream::push_ident(base::Str text, Span span) {
    Entry e;
    e.kind = TreeKind::Ident;
    e.text_begin = intern(text);
    e.text_len = static_cast<uint32_t>(text.size());
    e.span = span;
    entries_.push_back(e);
}

VK_HOT void TokenStream::push_punct(char ch, Spacing spacing, Span span) {
    // The character lives in the entry itself and text_len stays 0, so append leaves puncts out
    // when it looks for the pool stretch to copy.
    Entry e;
    e.kind = TreeKind::Punct;
    e.flag = static_cast<uint8_t>(spacing);
    e.ch = ch;
    e.span = span;
    entries_.push_back(e);
}

VK_HOT void TokenStream::push_literal(base::Str text, Span span) {
    Entry e;
    e.kind = TreeKind::Literal;
    e.text_begin = intern(text);
    e.text_len = static_cast<uint32_t>(text.size());
    e.span = span;
    entries_.push_back(e);
}

VK_HOT uint32_t TokenStream::open_group(Delimiter delimiter, Span span) {
    Entry e;
    e.kind = TreeKind::Group;
    e.flag = static_cast<uint8_t>(delimiter);
    e.span = span;
    // The handle is the group's own index. Until close_group runs, `inner` is 0 and a cursor would
    // take the contents for siblings.
    auto handle = static_cast<uint32_t>(entries_.size());
    entries_.push_back(e);
    open_.push_back(handle);
    return handle;
}

void TokenStream::push_opaque_group(Delimiter delimiter, Span span) {
    Entry e;
    e.kind = TreeKind::Group;
    e.flag = static_cast<uint8_t>(delimiter);
    // This mark tells the group from one that is really empty, since `inner` is 0 for both. It is
    // never put on open_, so it needs no close_group.
    e.ch = 1;
    e.span = span;
    entries_.push_back(e);
}

VK_HOT void TokenStream::close_group(uint32_t handle) {
    // Groups close innermost first; the handle is checked so a builder bug
    // shows up at once instead of as a corrupt buffer.
    if (open_.empty() || open_.back() != handle) return;
    open_.pop_back();
    // Whatever was appended since the opening counts, nested groups and copied trees included: a
    // group at index 3 in a buffer now 8 long holds 8 - 3 - 1 = 4 entries.
    entries_[handle].inner = static_cast<uint32_t>(entries_.size() - handle - 1);
}

void TokenStream::push_tree(TreeRef tree) {
    // The range runs to end_index, so a group brings its contents along. The tree must belong to a
    // stream, because end_index reads its entry.
    append(Cursor(tree.stream(), tree.index(), tree.end_index()));
}

VK_HOT void TokenStream::append(Cursor range) {
    const TokenStream* src = range.stream();
    if (src == nullptr || range.eof()) return;
    // Growing our own buffers could move the entries and texts being read, so they are first
    // copied to a separate stream.
    if (src == this) {  // appending a part of ourselves: copy it first
        TokenStream copy;
        copy.append(range);
        append(std::move(copy));
        return;
    }
    size_t count = range.end() - range.pos();
    // The range's texts lie in one stretch of the source's pool (streams
    // are built in order): copy that stretch once and shift the offsets.
    const Entry* from = &src->entries_[range.pos()];
    // Entries without text are skipped because their text_begin of 0 would pull `lo` down to the
    // start of the pool. With texts at 10 (4 long) and 14 (3 long), the stretch is [10, 17); if
    // our pool has 5 bytes, the offsets become 5 and 9.
    uint32_t lo = UINT32_MAX, hi = 0;
    for (size_t k = 0; k < count; ++k) {
        if (from[k].text_len == 0) continue;
        if (from[k].text_begin < lo) lo = from[k].text_begin;
        if (from[k].text_begin + from[k].text_len > hi) hi = from[k].text_begin + from[k].text_len;
    }
    auto base = static_cast<uint32_t>(pool_.size());
    if (lo < hi) pool_.append(src->pool_.data() + lo, src->pool_.data() + hi);
    Entry* to = entries_.extend_uninit(count);
    // `inner` is a count relative to its own entry, so it stays right at the new place; the text
    // offsets are what must be shifted.
    std::memcpy(static_cast<void*>(to), from, count * sizeof(Entry));
    for (size_t k = 0; k < count; ++k)
        if (to[k].text_len != 0) to[k].text_begin = base + (to[k].text_begin - lo);
}

void TokenStream::append(TokenStream&& other) {
    // With nothing of our own to keep, the buffers are taken over without copying, and the text
    // offsets stay right because the pool comes along whole.
    if (entries_.empty() && open_.empty()) {
        entries_ = std::move(other.entries_);
        pool_ = std::move(other.pool_);
        other.clear();
        return;
    }
    append(other.cursor());
}

void TokenStream::set_all_spans(Span span) {
    for (auto& e : entries_) e.span = span;
}

// ---- display

const char* open_text(Delimiter d) {
    switch (d) {
        case Delimiter::Parenthesis: return "(";
        case Delimiter::Brace: return "{";
        case Delimiter::Bracket: return "[";
        case Delimiter::None: return "";
    }
    return "";
}

const char* close_text(Delimiter d) {
    switch (d) {
        case Delimiter::Parenthesis: return ")";
        case Delimiter::Brace: return "}";
        case Delimiter::Bracket: return "]";
        case Delimiter::None: return "";
    }
    return "";
}


base::String TokenStream::to_string(Cursor range) {
    base::String out;
    const TokenStream* s = range.stream();
    if (s == nullptr) return out;
    // Pending group ends, innermost last: the entry index at which each closes.
    base::Vec<std::pair<uint32_t, Delimiter>> closes;
    bool glue = true;  // no blank before the next token
    // An empty text leaves `glue` alone, so the missing delimiters of an invisible group add no
    // blanks of their own.
    auto word = [&](base::Str w) {
        if (w.empty()) return;
        if (!glue) out += ' ';
        out += w;
        glue = false;
    };
    // Runs one step past the last entry so that groups ending exactly at the range's end still get
    // their closing delimiter. Several groups may close at one index, hence the inner loop.
    for (uint32_t i = range.pos(); i <= range.end(); ++i) {
        while (!closes.empty() && closes.back().first == i) {
            word(close_text(closes.back().second));
            closes.pop_back();
        }
        if (i == range.end()) break;
        const Entry& e = s->entry(i);
        switch (e.kind) {
            case TreeKind::Group: {
                // Such a group prints as if empty, for example `{ }`, so the text is incomplete
                // and the flag records that.
                if (is_opaque(e)) opaque_contents_read = true;
                auto d = static_cast<Delimiter>(e.flag);
                word(open_text(d));
                closes.emplace_back(i + 1 + e.inner, d);
                break;
            }
            case TreeKind::Ident:
            case TreeKind::Literal: word(s->text_of(e)); break;
            case TreeKind::Punct: {
                word(base::Str(&e.ch, 1));
                // A joint punct touches the next punct only, except the quote
                // of a lifetime, which touches its name.
                bool next_in_group = i + 1 < range.end() && (closes.empty() || closes.back().first != i + 1);
                // Group stands in here for "nothing follows", a kind that never touches, so a
                // joint punct before a closing delimiter keeps its blank. A joint `:` followed by
                // a second `:` gives `a :: b`.
                TreeKind next_kind = next_in_group ? s->entry(i + 1).kind : TreeKind::Group;
                bool touches = next_kind == TreeKind::Punct || (e.ch == '\'' && next_kind == TreeKind::Ident);
                glue = static_cast<Spacing>(e.flag) == Spacing::Joint && next_in_group && touches;
                break;
            }
        }
    }
    return out;
}

base::String TokenStream::to_string() const { return to_string(cursor()); }

bool same_tokens(Cursor a, Cursor b, bool compare_spans) {
    if (a.end() - a.pos() != b.end() - b.pos()) return false;
    // Equal entry counts and equal `inner` values at each index mean equal nesting, so a flat loop
    // is enough. Two empty ranges are equal without their streams being touched.
    for (uint32_t i = 0; i < a.end() - a.pos(); ++i) {
        const Entry& x = a.stream()->entry(a.pos() + i);
        const Entry& y = b.stream()->entry(b.pos() + i);
        // Two groups without contents compare equal by delimiter alone, which says nothing about
        // what they hold.
        if (is_opaque(x) || is_opaque(y)) opaque_contents_read = true;
        if (x.kind != y.kind || x.flag != y.flag || x.ch != y.ch || x.inner != y.inner) return false;
        if (compare_spans && !(x.span == y.span)) return false;
        // Texts are compared by content, as the same text may lie at different offsets in the two
        // pools.
        if ((x.kind == TreeKind::Ident || x.kind == TreeKind::Literal) &&
            a.stream()->text_of(x) != b.stream()->text_of(y))
            return false;
    }
    return true;
}

bool operator==(const TokenStream& a, const TokenStream& b) { return same_tokens(a.cursor(), b.cursor(), true); }

}  // namespace tokens
