// The lexer follows the compiler's two stages in one pass: the raw scan (what
// a token is and where it ends) and the checks the compiler makes before it
// hands tokens to a macro (escapes, forbidden raw names, reserved prefixes,
// number forms). Only the UTF-8 check, and the folding of `\r\n` where there
// is one, read the text before it. The 2021 edition's rules apply. Groups are
// kept on an explicit stack, so nesting depth costs memory, never native stack.
#include "tokens/lexer.hpp"

#include <cstdio>

#include "tokens/unicode.hpp"

namespace tokens {
namespace {

// Lookahead past the end of the text yields this value. decode_at builds at most 21 bits, so no
// character can equal it, and callers compare or classify the result without a bounds check; a NUL
// in the text stays distinct from the end.
constexpr char32_t kEof = 0xFFFFFFFF;

bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }
// Setting bit 0x20 folds `A`..`F` onto `a`..`f`: 0x41 becomes 0x61. No other character lands in
// that range, so one comparison covers both cases.
bool is_hex_digit(char32_t c) { return is_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
// `_` needs its own test because it is not in XID_Start. It is in XID_Continue, so is_id_continue
// has no such case.
bool is_id_start(char32_t c) { return c == '_' || is_xid_start(c); }
bool is_id_continue(char32_t c) { return is_xid_continue(c); }
inline bool is_ascii_ident(unsigned char b) {
    // The casts make values below each range wrap to large ones, so one comparison tests both
    // bounds. `@` gives 0x60 - 0x61, which wraps to 255 and fails; `[` gives 26 and fails too.
    return static_cast<unsigned char>((b | 0x20) - 'a') < 26 || static_cast<unsigned char>(b - '0') < 10 || b == '_';
}

// Pattern_White_Space, the compiler's whitespace.
bool is_whitespace(char32_t c) {
    // The set differs from what a general "is space" test accepts: it has the direction marks
    // U+200E and U+200F but not the no-break space U+00A0, which therefore does not separate
    // tokens here.
    return (c >= 0x09 && c <= 0x0D) || c == ' ' || c == 0x85 || c == 0x200E || c == 0x200F || c == 0x2028 ||
           c == 0x2029;
}

// The characters that stand alone as Punct trees.
bool is_punct_char(char32_t c) {
    // `'` is absent since quote() emits it itself as part of a lifetime. As a result the `&` in
    // `&'a` is followed by no punctuation character and gets Spacing::Alone.
    switch (c) {
        case '=': case '<': case '>': case '!': case '~': case '+': case '-': case '*': case '/': case '%':
        case '^': case '&': case '|': case '@': case '.': case ',': case ';': case ':': case '#': case '$':
        case '?':
            return true;
        default:
            return false;
    }
}

// Decodes the UTF-8 character at text[i] (the text was validated up front);
// kEof past the end.
char32_t decode_at(base::Str text, size_t i, size_t* len = nullptr) {
    // `i` must be the start of a character. The length reported at the end is 0, so code that adds
    // it to an offset stays where it is.
    if (i >= text.size()) {
        if (len) *len = 0;
        return kEof;
    }
    auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
        if (len) *len = 1;
        return b0;
    }
    // Each continuation byte carries six bits. For `é`, bytes C3 A9, the two-byte branch gives
    // (0x03 << 6) | 0x29 = 0xE9. The bytes after the lead are read without a bounds check, which
    // holds only because run() has rejected truncated sequences first.
    auto b = [&](size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(text[i + k]) & 0x3F); };
    if (b0 < 0xE0) {
        if (len) *len = 2;
        return (static_cast<char32_t>(b0 & 0x1F) << 6) | b(1);
    }
    if (b0 < 0xF0) {
        if (len) *len = 3;
        return (static_cast<char32_t>(b0 & 0x0F) << 12) | (b(1) << 6) | b(2);
    }
    if (len) *len = 4;
    return (static_cast<char32_t>(b0 & 0x07) << 18) | (b(1) << 12) | (b(2) << 6) | b(3);
}

// Offset of the first byte that does not start valid UTF-8, or npos.
size_t invalid_utf8_at(base::Str s) {
    size_t i = 0;
    while (i < s.size()) {
        // ASCII bytes are stepped over without the full decoder, which is called just for bytes
        // from 0x80 on; a length of 0 from it marks the bad spot.
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        size_t len = 0;
        decode_utf8(s, i, len);
        if (len == 0) return i;
        i += len;
    }
    return base::Str::npos;
}

bool has_non_ascii(base::Str s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}

// `c` as messages show it: the character in backticks, with its code point
// when it is not plain visible ASCII.
base::String describe_char(char32_t c) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    // A space falls outside this range and is shown as `U+0020`, since a blank between backticks
    // would be hard to see. Characters that is_debug_escaped reports get the bare code as well,
    // while `é` would read as the character followed by (U+00E9).
    if (c > 0x20 && c < 0x7F) return base::String("`") + static_cast<char>(c) + "`";
    if (c < 0x80 || is_whitespace(c) || is_debug_escaped(c)) return code;
    base::String out = "`";
    append_utf8(out, c);
    return out + "` (" + code + ")";
}

// How the compiler checks the contents of each kind of quoted literal.
enum class Mode { Char, Byte, Str, ByteStr, CStr };

// Byte and ByteStr are the two kinds left out. C strings count as Unicode here although they also
// take `\xFF`; escape() makes that exception itself.
bool mode_allows_unicode(Mode m) { return m == Mode::Char || m == Mode::Str || m == Mode::CStr; }
bool mode_is_single(Mode m) { return m == Mode::Char || m == Mode::Byte; }

const char* mode_noun(Mode m) {
    switch (m) {
        case Mode::Char: return "character literal";
        case Mode::Byte: return "byte literal";
        case Mode::Str: return "string literal";
        case Mode::ByteStr: return "byte string literal";
        case Mode::CStr: return "C string literal";
    }
    return "literal";
}

// One object lexes one text: construct it, then call run() once, as run() moves the stream and the
// error out. Each scanning method takes the offset where its token starts, appends to `out_` and
// returns the offset where lex_all resumes. Errors do not unwind: fail() sets `failed_`, the
// method returns some offset, and the loop stops. Code that goes on after a call that may fail has
// to test `failed_` before it pushes a token.
class Lexer {
public:
    Lexer(base::Str text, const LexOptions& options) : text_(text), options_(options) {
        // A leading byte order mark is not part of the text, nor of its columns.
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") text_.remove_prefix(3);
        next_span_ = options.first_span_index;
        // With a fixed span all tokens share one span and there is nothing to map, so `map_` stays
        // null even if the caller passed one. The rest of the class can then test `map_` alone.
        if (options_.map != nullptr && !options_.use_fixed_span) {
            map_ = options_.map;
            // Entry k of `positions` belongs to span index first_index + k. To keep that true
            // while a map is in use, every increment of `next_span_` must go with exactly one push
            // to `positions`, as in span_for, span_at and open.
            map_->first_index = options.first_span_index;
            map_->positions.clear();
        }
    }

    LexResult run() {
        LexResult result;
        // This has to come before any scanning: decode_at trusts lead bytes and reads the bytes
        // after them unchecked.
        size_t bad = invalid_utf8_at(text_);
        if (bad != base::Str::npos) {
            fail(bad, "the text is not valid UTF-8");
        } else {
            out_.reserve(text_.size() / 3 + 8, text_.size() / 2 + 8);
            // An estimate of about one token for three bytes, with a little extra for tiny inputs:
            // 600 bytes reserve 208 entries.
            if (map_ != nullptr) map_->positions.reserve(text_.size() / 3 + 8);
            lex_all();
        }
        if (failed_) {
            result.ok = false;
            result.error = std::move(error_);
            // After an error no stream is handed out, so the positions collected up to then would
            // describe tokens the caller does not have.
            if (map_ != nullptr) map_->positions.clear();
            return result;
        }
        result.ok = true;
        result.stream = std::move(out_);
        return result;
    }

private:
    // One entry per delimiter still open, the innermost at the back of `stack_`; that is the one a
    // closing delimiter has to match.
    struct OpenGroup {
        Delimiter delimiter;
        uint32_t handle;      // for TokenStream::close_group
        size_t offset;        // of the open delimiter
        size_t map_slot;      // its SourceMap entry, or SIZE_MAX
    };

    // ---- characters

    char32_t peek(size_t offset) const { return decode_at(text_, offset); }
    char32_t peek_at(size_t offset, size_t& len) const { return decode_at(text_, offset, &len); }
    size_t char_len(size_t offset) const {
        size_t len = 0;
        decode_at(text_, offset, &len);
        return len;
    }
    // Offset of the last character of [begin, end).
    size_t last_char(size_t begin, size_t end) const {
        // Steps back over UTF-8 continuation bytes (10xxxxxx) to a lead or ASCII byte. For `aé` at
        // [0, 3) it passes offset 2 and stops at 1. An empty range returns `begin`.
        size_t i = end;
        while (i > begin) {
            --i;
            if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) break;
        }
        return i;
    }
    // Offset past the identifier characters from `i` on.
    size_t skip_id_continue(size_t i) const {
        // ASCII bytes are settled by the cheap test, and only the others are decoded and looked up
        // in the Unicode tables. The result may equal `i` when no identifier character stands
        // there.
        while (i < text_.size()) {
            auto b = static_cast<unsigned char>(text_[i]);
            if (b < 0x80) {
                if (!is_ascii_ident(b)) break;
                ++i;
                continue;
            }
            size_t len = 0;
            char32_t c = peek_at(i, len);
            if (!is_id_continue(c)) break;
            i += len;
        }
        return i;
    }

    // ---- positions and spans

    // 1-based line and column (in characters) of a byte offset. Requests come
    // in increasing order, so the scan resumes where the last one stopped.
    void position(size_t offset, uint32_t& line, uint32_t& column) {
        // A request behind the cache starts over from the top of the text. The result is still
        // right, but doing so for each token would make lexing quadratic, so the regular path
        // should ask in ascending order.
        if (offset < pos_offset_) {
            pos_offset_ = 0;
            pos_line_ = 1;
            pos_column_ = 1;
        }
        for (; pos_offset_ < offset && pos_offset_ < text_.size(); ++pos_offset_) {
            auto b = static_cast<unsigned char>(text_[pos_offset_]);
            if (b == '\n') {
                ++pos_line_;
                pos_column_ = 1;
            } else if ((b & 0xC0) != 0x80) {
                ++pos_column_;
            }
        }
        line = pos_line_;
        column = pos_column_;
    }

    SourcePosition source_position(size_t begin, size_t end) {
        SourcePosition p;
        // Start before end keeps the requests to position() ascending. The end is the last
        // character itself, not the place after it: `ab` at the top of the text runs from column 1
        // to column 2.
        position(begin, p.start_line, p.start_column);
        position(last_char(begin, end), p.end_line, p.end_column);
        return p;
    }

    // A span for one token covering [begin, end).
    Span span_for(size_t begin, size_t end) {
        // A fixed span uses up no index and records no position.
        if (options_.use_fixed_span) return options_.fixed_span;
        if (map_ != nullptr) map_->positions.push_back(source_position(begin, end));
        return Span::from_index(next_span_++);
    }

    // A span for one of several tokens that share a position.
    Span span_at(const SourcePosition& p) {
        if (options_.use_fixed_span) return options_.fixed_span;
        // The shared position is stored again for each token, because each still takes an index of
        // its own. Without a map `p` is left zeroed by the callers and is not read.
        if (map_ != nullptr) map_->positions.push_back(p);
        return Span::from_index(next_span_++);
    }

    // ---- errors

    void fail(size_t offset, base::String message) {
        // The first error wins. Methods may run into further errors while they return to the loop,
        // and those would hide the real cause.
        if (failed_) return;
        failed_ = true;
        error_.message = std::move(message);
        // Errors may point back before the last position handed out.
        pos_offset_ = 0;
        pos_line_ = 1;
        pos_column_ = 1;
        position(offset, error_.line, error_.column);
    }

    base::String where(size_t offset) {
        uint32_t line = 0, column = 0;
        // close() asks for the opening delimiter, which lies behind the cache, so this rescans
        // from the top. That cost is fine for an error message but not for regular tokens.
        position(offset, line, column);
        return "line " + base::decimal(line) + ", column " + base::decimal(column);
    }

    // ---- the main loop

    void lex_all() {
        size_t n = text_.size();
        size_t i = 0;
        // Each pass either moves `i` forward or sets `failed_`, which is what ends the loop. A new
        // branch has to do one of the two.
        while (i < n && !failed_) {
            auto b = static_cast<unsigned char>(text_[i]);
            if (b == ' ' || b == '\n' || b == '\t' || b == '\r' || b == 0x0B || b == 0x0C) {
                ++i;
                continue;
            }
            if (b >= 0x80) {
                size_t len = 0;
                char32_t c = peek_at(i, len);
                // Whitespace is tested before identifiers, and what is neither is an error:
                // outside ASCII no character stands as punctuation. U+2028, for instance, is
                // skipped here.
                if (is_whitespace(c)) {
                    i += len;
                } else if (is_xid_start(c)) {
                    i = identifier(i);
                } else {
                    fail(i, "unexpected character " + describe_char(c));
                }
                continue;
            }
            char c = static_cast<char>(b);
            // The first byte picks the scanner. Quotes come here only when they open something,
            // since the prefixes of `b"..."`, `r"..."` and the like start with a letter and go
            // through word().
            switch (c) {
                case '/':
                    if (peek(i + 1) == '/') {
                        i = line_comment(i);
                    } else if (peek(i + 1) == '*') {
                        i = block_comment(i);
                    } else {
                        i = punct(i);
                    }
                    break;
                case '(': i = open(i, Delimiter::Parenthesis); break;
                case '[': i = open(i, Delimiter::Bracket); break;
                case '{': i = open(i, Delimiter::Brace); break;
                case ')': i = close(i, Delimiter::Parenthesis); break;
                case ']': i = close(i, Delimiter::Bracket); break;
                case '}': i = close(i, Delimiter::Brace); break;
                case '\'': i = quote(i); break;
                case '"': i = quoted_literal(i, i, Mode::Str); break;
                default:
                    if (is_digit(b)) {
                        i = number(i);
                    } else if (is_id_start(b)) {
                        i = word(i);
                    } else if (is_punct_char(b)) {
                        i = punct(i);
                    } else {
                        fail(i, "unexpected character " + describe_char(b));
                    }
            }
        }
        // With several groups open, the innermost is reported: for `( [` the message points at the
        // `[`.
        if (!failed_ && !stack_.empty()) {
            const OpenGroup& g = stack_.back();
            fail(g.offset, base::String("unclosed delimiter: this `") + open_text(g.delimiter) +
                               "` is never closed");
        }
    }

    // ---- punctuation and groups

    size_t punct(size_t i) {
        // Joint exactly when the next character is punctuation too; `//` and
        // `/*` open comments, which separate like whitespace.
        char32_t next = peek(i + 1);
        bool joint = is_punct_char(next) && !(next == '/' && (peek(i + 2) == '/' || peek(i + 2) == '*'));
        out_.push_punct(static_cast<char>(text_[i]), joint ? Spacing::Joint : Spacing::Alone, span_for(i, i + 1));
        return i + 1;
    }

    size_t open(size_t i, Delimiter d) {
        // SIZE_MAX marks "no map entry" until one is made below, so close() knows whether there is
        // an end position to fill in.
        OpenGroup g{d, 0, i, SIZE_MAX};
        Span span;
        if (options_.use_fixed_span) {
            span = options_.fixed_span;
        } else {
            if (map_ != nullptr) {
                // The slot has to be read before the push, while the size is still the index of
                // the new entry. This is why span_for, which returns just the span, is not used
                // here.
                g.map_slot = map_->positions.size();
                map_->positions.push_back(source_position(i, i + 1));  // the end is set at the close
            }
            // The index advances without a map too, so the spans of a text do not depend on
            // whether positions are recorded.
            span = Span::from_index(next_span_++);
        }
        g.handle = out_.open_group(d, span);
        stack_.push_back(g);
        return i + 1;
    }

    size_t close(size_t i, Delimiter d) {
        const char* closing = close_text(d);
        if (stack_.empty()) {
            fail(i, base::String("unexpected closing delimiter `") + closing + "`: nothing is open");
            return i + 1;
        }
        // A copy, because the entry is popped below while its slot and handle are still needed.
        const OpenGroup g = stack_.back();
        // For `(]` the error is placed at the `]` and names the `(` with its position. The stack
        // is left as it is, since lexing ends here.
        if (g.delimiter != d) {
            fail(i, base::String("mismatched closing delimiter `") + closing + "`: the `" + open_text(g.delimiter) +
                        "` at " + where(g.offset) + " is still open");
            return i + 1;
        }
        stack_.pop_back();
        if (g.map_slot != SIZE_MAX) {
            SourcePosition& p = map_->positions[g.map_slot];
            // The start stays as open() recorded it and only the end moves to the closing
            // delimiter, so the group's single span covers everything between the two.
            position(i, p.end_line, p.end_column);
        }
        out_.close_group(g.handle);
        return i + 1;
    }

    // ---- comments

    size_t line_comment(size_t i) {
        // The comment ends before the line end, which lex_all then skips as whitespace; a comment
        // on the last line runs to the end of the text.
        size_t end = text_.find('\n', i);
        if (end == base::Str::npos) end = text_.size();
        char third = i + 2 < end ? text_[i + 2] : '\0';
        bool inner = third == '!';
        // Exactly three slashes make a doc comment: `/// x` is one, `//// x` is not. The bound on
        // `end` keeps the test from looking into the next line.
        bool outer = third == '/' && !(i + 3 < end && text_[i + 3] == '/');
        if (inner || outer) doc_comment(i, end, i + 3, end, inner, "line");
        return end;
    }

    size_t block_comment(size_t i) {
        size_t n = text_.size();
        char third = i + 2 < n ? text_[i + 2] : '\0';
        char fourth = i + 3 < n ? text_[i + 3] : '\0';
        bool inner = third == '!';
        bool outer = third == '*' && fourth != '*' && fourth != '/';
        size_t depth = 1;
        size_t j = i + 2;
        while (j < n) {
            char c = text_[j];
            if (c == '/' && j + 1 < n && text_[j + 1] == '*') {
                ++depth;
                j += 2;
            } else if (c == '*' && j + 1 < n && text_[j + 1] == '/') {
                j += 2;
                if (--depth == 0) break;
            } else {
                ++j;
            }
        }
        if (depth != 0) {
            fail(i, (inner || outer) ? "unterminated block doc comment" : "unterminated block comment");
            return n;
        }
        if (inner || outer) doc_comment(i, j, i + 3, j - 2, inner, "block");
        return j;
    }

    // `/// text` becomes `# [doc = " text"]` (`#!` for an inner comment), the
    // text escaped as `char::escape_debug` escapes it, as the compiler hands
    // doc comments to macros. Every token takes the comment's position.
    void doc_comment(size_t begin, size_t end, size_t content_begin, size_t content_end, bool inner,
                     const char* kind) {
        base::Str content = text_.substr(content_begin, content_end - content_begin);
        // lex() has already folded `\r\n`, so a carriage return found here stands alone. Plain
        // comments do not come through this method and may contain one.
        size_t cr = content.find('\r');
        if (cr != base::Str::npos) {
            fail(content_begin + cr, base::String("bare CR not allowed in a ") + kind + " doc comment");
            return;
        }
        // The buffer is a member so that its storage can serve many doc comments.
        scratch_.clear();
        scratch_ += '"';
        for (size_t k = 0; k < content.size();) {
            size_t len = 0;
            char32_t c = decode_at(content, k, &len);
            switch (c) {
                case '\0': scratch_ += "\\0"; break;
                case '\t': scratch_ += "\\t"; break;
                case '\n': scratch_ += "\\n"; break;
                // Backslashes and quotes in the comment must be escaped, or they would end the
                // literal or start an escape: `say "hi"` becomes `say \"hi\"` between the outer
                // quotes.
                case '\\': scratch_ += "\\\\"; break;
                case '"': scratch_ += "\\\""; break;
                case '\'': scratch_ += "\\'"; break;
                default:
                    if (is_debug_escaped(c)) {
                        char hex[16];
                        std::snprintf(hex, sizeof hex, "\\u{%x}", static_cast<unsigned>(c));
                        scratch_ += hex;
                    } else {
                        scratch_.append(content.substr(k, len));
                    }
            }
            k += len;
        }
        scratch_ += '"';
        SourcePosition p{};
        // Computed once for the whole comment, then stored for each of the five tokens, or six for
        // an inner comment.
        if (map_ != nullptr) p = source_position(begin, end);
        out_.push_punct('#', Spacing::Alone, span_at(p));
        if (inner) out_.push_punct('!', Spacing::Alone, span_at(p));
        // This group does not go on `stack_`, as no delimiter in the text belongs to it. Its
        // position already spans the comment, so there is no end to patch when it is closed.
        uint32_t group = out_.open_group(Delimiter::Bracket, span_at(p));
        out_.push_ident("doc", span_at(p));
        out_.push_punct('=', Spacing::Alone, span_at(p));
        out_.push_literal(scratch_, span_at(p));
        out_.close_group(group);
    }

    // ---- identifiers, raw identifiers and prefixed literals

    // An identifier starting at `i` (not a prefix of a literal).
    size_t identifier(size_t i) {
        size_t end = skip_id_continue(i + char_len(i));
        return finish_identifier(i, end);
    }

    size_t finish_identifier(size_t i, size_t end) {
        char32_t next = peek(end);
        // word() has taken the known literal prefixes out before, so what arrives here with a
        // quote or `#` attached is not one of them: `f"x"` stops at the quote and fails with
        // prefix `f`. With a space between them the two are separate tokens.
        if (next == '#' || next == '"' || next == '\'') {
            unknown_prefix(i, end);
            return end;
        }
        push_ident(text_.substr(i, end - i), "", span_for(i, end));
        return end;
    }

    // An identifier or lifetime right before `#`, `"` or `'`: a prefix the
    // 2021 edition reserves.
    void unknown_prefix(size_t i, size_t end) {
        fail(i, "prefix `" + base::String(text_.substr(i, end - i)) +
                    "` is unknown (reserved since the 2021 edition); add a space after it");
    }

    // The compiler keeps identifiers in Normalization Form C.
    void push_ident(base::Str name, base::Str prefix, Span span) {
        // Pure ASCII is already in Form C, so the usual name is pushed without building a string.
        // An `e` followed by the combining accent U+0301 takes the long way and becomes the single
        // character `é`; its span still covers the text as written.
        if (!has_non_ascii(name) && prefix.empty()) {
            out_.push_ident(name, span);
            return;
        }
        base::String text(prefix);
        text += has_non_ascii(name) ? to_nfc(name) : base::String(name);
        out_.push_ident(text, span);
    }

    // A word starting with an ASCII letter or `_`: an identifier, a raw
    // identifier, or the prefix of a byte, C or raw literal.
    size_t word(size_t i) {
        char c = text_[i];
        char32_t c1 = peek(i + 1);
        if (c == 'r') {
            if (c1 == '#') {
                size_t len = 0;
                char32_t c2 = peek_at(i + 2, len);
                // An identifier character after `r#` means `r#name`. All else is handed to
                // raw_literal, which accepts `r#"` and `r##"` and reports input such as `r#1`.
                if (is_id_start(c2)) return raw_identifier(i);
                return raw_literal(i, i + 1, Mode::Str);
            }
            if (c1 == '"') return raw_literal(i, i + 1, Mode::Str);
        } else if (c == 'b' || c == 'c') {
            Mode mode = c == 'b' ? Mode::ByteStr : Mode::CStr;
            if (c1 == '"') return quoted_literal(i, i + 1, mode);
            // Only `b` has a character form. `c'x'` matches nothing here and ends in identifier(),
            // which reports `c` as an unknown prefix.
            if (c == 'b' && c1 == '\'') return quoted_literal(i, i + 1, Mode::Byte);
            if (c1 == 'r') {
                char32_t c2 = peek(i + 2);
                // The third character decides: `br"` and `cr#` open raw literals, whereas `break`
                // also starts with `br` and must go on as an identifier.
                if (c2 == '"' || c2 == '#') return raw_literal(i, i + 2, mode);
            }
        }
        return identifier(i);
    }

    // The names a raw identifier cannot have: path roots and `_`.
    static bool forbidden_raw(base::Str name) {
        return name == "crate" || name == "self" || name == "super" || name == "Self" || name == "_";
    }

    size_t raw_identifier(size_t i) {
        size_t name_begin = i + 2;
        // word() has checked that an identifier starts after `r#`, so its first character is
        // skipped without another test.
        size_t end = skip_id_continue(name_begin + char_len(name_begin));
        base::Str name = text_.substr(name_begin, end - name_begin);
        // The whole name is compared, so `r#_` is refused while `r#_x` and `r#selfish` pass.
        if (forbidden_raw(name)) {
            fail(i, "`" + base::String(name) + "` cannot be a raw identifier");
            return end;
        }
        push_ident(name, "r#", span_for(i, end));
        return end;
    }

    // ---- lifetimes and character literals

    size_t quote(size_t i) {
        size_t len1 = 0;
        char32_t c1 = peek_at(i + 1, len1);
        char32_t c2 = peek(i + 1 + len1);
        // A quote right after one character makes a literal, so `'a'` is a character and `'a` a
        // lifetime. Digits are let through so that `'1a` can get an error of its own below; `'\n'`
        // starts with a backslash and goes to quoted_literal.
        bool can_be_lifetime = c2 != '\'' && (is_id_start(c1) || is_digit(c1));
        if (!can_be_lifetime) return quoted_literal(i, i, Mode::Char);
        if (c1 == 'r' && c2 == '#') {
            size_t len3 = 0;
            char32_t c3 = peek_at(i + 3, len3);
            // If no identifier follows the `#`, as in `'r#1`, control falls through to the general
            // case, which stops after `r`, sees the `#` and reports the prefix.
            if (is_id_start(c3)) {
                size_t end = skip_id_continue(i + 3 + len3);
                base::Str name = text_.substr(i + 3, end - i - 3);
                if (peek(end) == '\'') {
                    fail(i, "a raw lifetime cannot be followed by `'`");
                    return end;
                }
                if (forbidden_raw(name)) {
                    fail(i, "`" + base::String(name) + "` cannot be a raw lifetime");
                    return end;
                }
                push_lifetime(i, end);
                return end;
            }
        }
        size_t end = skip_id_continue(i + 1 + len1);
        char32_t next = peek(end);
        if (next == '\'') {
            // `'ab'`: a character literal of more than one character.
            end += 1;
            check_quoted(i + 1, end - 1, Mode::Char);
            if (!failed_) out_.push_literal(text_.substr(i, end - i), span_for(i, end));
            return end;
        }
        // Tested after the closing quote has been ruled out, so `'12'` is reported as a character
        // literal that is too long and just `'12` as a lifetime starting with a number.
        if (is_digit(c1)) {
            fail(i, "lifetimes cannot start with a number");
            return end;
        }
        if (next == '#') {
            unknown_prefix(i, end);
            return end;
        }
        push_lifetime(i, end);
        return end;
    }

    // `'name` as a macro sees it: a joint `'` and the identifier, both
    // located at the whole lifetime as the compiler locates them.
    void push_lifetime(size_t i, size_t end) {
        SourcePosition p{};
        // One position for both tokens; computing it once also keeps the requests to position()
        // ascending.
        if (map_ != nullptr) p = source_position(i, end);
        out_.push_punct('\'', Spacing::Joint, span_at(p));
        base::Str name = text_.substr(i + 1, end - i - 1);
        // `#` is not an identifier character, so it can be in the name only through the raw branch
        // of quote(). The prefix is split off and passed separately, as raw_identifier does, and
        // `'r#a` gives the identifier `r#a`.
        if (name.substr(0, 2) == "r#") {
            push_ident(name.substr(2), "r#", span_at(p));
        } else {
            push_ident(name, "", span_at(p));
        }
    }

    // ---- quoted literals

    // Offset past a literal suffix (an identifier) at `i`, if there is one.
    size_t suffix(size_t i) const {
        size_t len = 0;
        char32_t c = peek_at(i, len);
        // Any identifier is taken, not just the known type names, and it stays part of the
        // literal's text: `1u8` and `"x"abc` are one token each.
        if (!is_id_start(c)) return i;
        return skip_id_continue(i + len);
    }

    // A quoted literal whose prefix runs from `begin` to the quote at `q`.
    size_t quoted_literal(size_t begin, size_t q, Mode mode) {
        size_t n = text_.size();
        size_t close = base::Str::npos;
        if (mode_is_single(mode)) {
            // The compiler's rule: a one-character literal, or a scan to the
            // next quote that gives up at a line end not followed by a quote,
            // or at a `/` (a comment, most likely).
            size_t len1 = 0;
            char32_t c1 = peek_at(q + 1, len1);
            // This also catches `'''`: the middle quote counts as the character, and check_quoted
            // then says it must be escaped. For `''` the test fails, the scan below closes at once
            // and the literal is reported as empty.
            if (c1 != '\\' && c1 != kEof && peek(q + 1 + len1) == '\'') {
                close = q + 1 + len1;
            } else {
                size_t j = q + 1;
                while (j < n) {
                    char c = text_[j];
                    if (c == '\'') {
                        close = j;
                        break;
                    }
                    if (c == '/') break;
                    if (c == '\n' && peek(j + 1) != '\'') break;
                    // A backslash takes the next character with it, so in `'\''` the scan goes
                    // from offset 1 to 3 and closes at the last quote instead of the escaped one.
                    j += (c == '\\') ? 1 + (j + 1 < n ? char_len(j + 1) : 0) : char_len(j);
                }
            }
            if (close == base::Str::npos) {
                fail(begin, mode == Mode::Char ? "unterminated character literal" : "unterminated byte literal");
                return n;
            }
        } else {
            size_t j = q + 1;
            while (j < n) {
                char c = text_[j];
                if (c == '"') {
                    close = j;
                    break;
                }
                // Just these two escapes matter for finding the end. Skipping `\\` as a pair lets
                // the quote in `"a\\"` close the string. Going byte by byte is sound because no
                // byte of a multi-byte character equals a quote or a backslash.
                if (c == '\\' && j + 1 < n && (text_[j + 1] == '\\' || text_[j + 1] == '"')) {
                    j += 2;
                } else {
                    ++j;
                }
            }
            if (close == base::Str::npos) {
                fail(begin, base::String("unterminated ") + mode_noun(mode));
                return n;
            }
        }
        check_quoted(q + 1, close, mode);
        size_t end = suffix(close + 1);
        // The token keeps its source text with prefix, escapes and suffix. check_quoted validates
        // the escapes but their values are not kept.
        if (!failed_) out_.push_literal(text_.substr(begin, end - begin), span_for(begin, end));
        return end;
    }

    // Reads one escape after the backslash at `j`; returns the offset past it
    // and sets `value`, or fails.
    size_t escape(size_t j, size_t end, Mode mode, char32_t& value) {
        // `end` is the offset of the closing quote, and every read is held below it so that the
        // quote is not taken for part of the escape. On failure the return value has no meaning;
        // the caller tests `failed_`.
        size_t k = j + 1;
        if (k >= end) {
            fail(j, "a lone backslash cannot end a literal");
            return end;
        }
        char32_t c = peek(k);
        switch (c) {
            case '"': value = '"'; return k + 1;
            case 'n': value = '\n'; return k + 1;
            case 'r': value = '\r'; return k + 1;
            case 't': value = '\t'; return k + 1;
            case '\\': value = '\\'; return k + 1;
            case '\'': value = '\''; return k + 1;
            case '0': value = 0; return k + 1;
            case 'x': {
                // In `"\x4"` the second digit would lie at `end`, so `lo` is kEof and the escape
                // is reported as too short rather than as having a quote for a digit.
                char32_t hi = k + 1 < end ? peek(k + 1) : kEof;
                char32_t lo = k + 2 < end ? peek(k + 2) : kEof;
                if (hi == kEof || lo == kEof) {
                    fail(j, "numeric character escape is too short: `\\x` needs two hex digits");
                    return end;
                }
                if (!is_hex_digit(hi) || !is_hex_digit(lo)) {
                    fail(j, "invalid character in numeric character escape: `\\x` needs two hex digits");
                    return end;
                }
                auto digit = [](char32_t d) { return is_digit(d) ? d - '0' : (d | 0x20) - 'a' + 10; };
                // `\x4A` gives 4 * 16 + 10 = 74.
                value = digit(hi) * 16 + digit(lo);
                // In character and string literals the escape names a character and stops at 0x7F.
                // In byte, byte string and C string literals it names a byte, so all values up to
                // 0xFF pass.
                if (value > 0x7F && mode_allows_unicode(mode) && mode != Mode::CStr) {
                    fail(j, "out of range hex escape: `\\x` must be at most `\\x7F` here");
                    return end;
                }
                return k + 3;
            }
            case 'u': {
                size_t m = k + 1;
                if (m >= end || text_[m] != '{') {
                    fail(j, "incorrect unicode escape sequence: `\\u` must be followed by `{`");
                    return end;
                }
                ++m;
                if (m >= end) {
                    fail(j, "unterminated unicode escape: missing `}`");
                    return end;
                }
                if (text_[m] == '_') {
                    fail(j, "invalid start of unicode escape: `_`");
                    return end;
                }
                if (text_[m] == '}') {
                    fail(j, "empty unicode escape: `\\u{}` needs at least one hex digit");
                    return end;
                }
                uint32_t v = 0;
                int digits = 0;
                for (;;) {
                    if (m >= end) {
                        fail(j, "unterminated unicode escape: missing `}`");
                        return end;
                    }
                    char32_t d = peek(m);
                    if (d == '}') break;
                    ++m;
                    if (d == '_') continue;
                    if (!is_hex_digit(d)) {
                        fail(j, "invalid character in unicode escape: " + describe_char(d));
                        return end;
                    }
                    ++digits;
                    // Digits past the sixth are counted but no longer added, so `v` stays within
                    // 0xFFFFFF and cannot overflow however long the escape is. The count then
                    // yields the overlong error.
                    if (digits <= 6) v = v * 16 + (is_digit(d) ? d - '0' : (d | 0x20) - 'a' + 10);
                }
                if (digits > 6) {
                    fail(j, "overlong unicode escape: at most six hex digits");
                    return end;
                }
                if (!mode_allows_unicode(mode)) {
                    fail(j, base::String("unicode escape in a ") + mode_noun(mode) + ": only ASCII is allowed");
                    return end;
                }
                if (v > 0x10FFFF) {
                    fail(j, "invalid unicode character escape: past U+10FFFF");
                    return end;
                }
                if (v >= 0xD800 && v <= 0xDFFF) {
                    fail(j, "invalid unicode character escape: a surrogate is not a character");
                    return end;
                }
                value = v;
                return m + 1;
            }
            // A backslash before a line end arrives here only from character and byte literals;
            // for strings check_quoted consumes it as a line continuation.
            default:
                fail(j, "unknown character escape: `\\" + (c < 0x80 ? base::String() + static_cast<char>(c)
                                                                   : base::String(text_.substr(k, char_len(k)))) +
                            "`");
                return end;
        }
    }

    // Checks the contents [begin, end) of a quoted literal as the compiler
    // does before it hands the literal over.
    void check_quoted(size_t begin, size_t end, Mode mode) {
        // Counts characters, with an escape as one, for the length rule of the single-character
        // kinds: `'\n'` counts 1, `'ab'` counts 2.
        size_t count = 0;
        size_t j = begin;
        while (j < end && !failed_) {
            size_t len = 0;
            char32_t c = peek_at(j, len);
            char32_t value = c;
            if (c == '\\') {
                if (!mode_is_single(mode) && j + 1 < end && text_[j + 1] == '\n') {
                    // A line continuation: the line end and the blanks after it vanish.
                    j += 2;
                    while (j < end && (text_[j] == ' ' || text_[j] == '\t' || text_[j] == '\n' || text_[j] == '\r'))
                        ++j;
                    continue;
                }
                j = escape(j, end, mode, value);
                if (failed_) return;
                if (mode == Mode::CStr && value == 0) {
                    fail(j, "null characters in C string literals are not supported");
                    return;
                }
            } else {
                // `\r\n` was folded before lexing, so a carriage return seen here is a bare one.
                if (c == '\r') {
                    fail(j, base::String("bare CR not allowed in a ") + mode_noun(mode) + "; write `\\r`");
                    return;
                }
                if (mode_is_single(mode) && (c == '\n' || c == '\t' || c == '\'')) {
                    fail(j, base::String("this character must be escaped in a ") + mode_noun(mode) + ": " +
                                describe_char(c));
                    return;
                }
                if (c >= 0x80 && !mode_allows_unicode(mode)) {
                    fail(j, base::String("non-ASCII character in a ") + mode_noun(mode) + ": " + describe_char(c));
                    return;
                }
                if (mode == Mode::CStr && c == 0) {
                    fail(j, "null characters in C string literals are not supported");
                    return;
                }
                j += len;
            }
            ++count;
        }
        if (failed_ || !mode_is_single(mode)) return;
        if (count == 0) {
            // `begin` is the first content byte, so begin - 1 is the opening quote, also when a
            // `b` stands before it.
            fail(begin - 1, base::String("empty ") + mode_noun(mode));
        } else if (count > 1) {
            fail(begin - 1, base::String(mode_noun(mode)) + " may only contain one character");
        }
    }

    // A raw literal whose prefix runs from `begin` to `h`, the first `#` or `"`.
    size_t raw_literal(size_t begin, size_t h, Mode mode) {
        size_t n = text_.size();
        size_t hashes = 0;
        size_t j = h;
        // `h` is at the first `#`, or at the quote when there is none; `r"..."` leaves the count
        // at 0.
        while (j < n && text_[j] == '#') {
            ++hashes;
            ++j;
        }
        if (hashes > 255) {
            fail(begin, "too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols");
            return n;
        }
        if (j >= n || text_[j] != '"') {
            fail(begin, j >= n ? base::String("unterminated raw string: expected `\"` after the `#` symbols")
                               : "found invalid character " + describe_char(peek(j)) +
                                     "; only `#` is allowed in raw string delimitation");
            return n;
        }
        size_t content = j + 1;
        size_t close = base::Str::npos;
        for (size_t k = content; k < n; ++k) {
            if (text_[k] != '"') continue;
            size_t m = 0;
            while (m < hashes && k + 1 + m < n && text_[k + 1 + m] == '#') ++m;
            // A quote closes only with as many `#` after it as the opening had. In `r##"a"#b"##`
            // the quote after `a` has one and is content; the one after `b` has two and closes.
            // The count stops at `hashes`, so a surplus `#` is left for the next token.
            if (m == hashes) {
                close = k;
                break;
            }
        }
        if (close == base::Str::npos) {
            fail(begin, "unterminated raw " + base::String(mode_noun(mode)) + ": expected `\"` followed by " +
                            base::decimal(hashes) + " `#`");
            return n;
        }
        // Raw contents have no escapes, so just the characters themselves are checked. A plain raw
        // string may hold NUL and non-ASCII characters, a raw C string non-ASCII ones but no NUL.
        for (size_t k = content; k < close;) {
            size_t len = 0;
            char32_t c = peek_at(k, len);
            if (c == '\r') {
                fail(k, "bare CR not allowed in a raw " + base::String(mode_noun(mode)));
                return n;
            }
            if (mode == Mode::ByteStr && c >= 0x80) {
                fail(k, "non-ASCII character in a raw byte string literal: " + describe_char(c));
                return n;
            }
            if (mode == Mode::CStr && c == 0) {
                fail(k, "null characters in C string literals are not supported");
                return n;
            }
            k += len;
        }
        size_t end = suffix(close + 1 + hashes);
        out_.push_literal(text_.substr(begin, end - begin), span_for(begin, end));
        return end;
    }

    // ---- numbers

    // Digits and underscores from `i`; `any` tells whether a digit was seen.
    size_t digits(size_t i, bool hex, bool& any) const {
        // Underscores are consumed without setting `any`, so `0x_` counts as having no digits.
        any = false;
        while (i < text_.size()) {
            char c = text_[i];
            if (c == '_') {
                ++i;
            } else if (is_digit(static_cast<unsigned char>(c)) || (hex && is_hex_digit(static_cast<unsigned char>(c)))) {
                any = true;
                ++i;
            } else {
                break;
            }
        }
        return i;
    }

    // The caller has seen a digit at `i`, so a decimal number cannot be empty; only the forms with
    // a base prefix need the check for missing digits.
    size_t number(size_t i) {
        int base = 10;
        size_t j = i + 1;
        bool any = true;
        char first = text_[i];
        char32_t c1 = peek(j);
        if (first == '0' && (c1 == 'b' || c1 == 'o' || c1 == 'x')) {
            base = c1 == 'b' ? 2 : c1 == 'o' ? 8 : 16;
            // For bases 2 and 8 this accepts all decimal digits. `0b12` is thus read as one number
            // and its `2` reported below, instead of splitting into two tokens.
            j = digits(j + 1, base == 16, any);
            if (!any) {
                fail(i, "no valid digits found for number");
                return j;
            }
        } else {
            j = digits(j, false, any);
        }
        size_t digits_end = j;
        bool is_float = false;
        bool empty_exponent = false;
        char32_t c = peek(j);
        // The dot belongs to the number unless another dot or an identifier follows: `1..2` keeps
        // its range operator and `1.max(2)` its method call, while `1.` and `1.5` are floats.
        if (c == '.' && peek(j + 1) != '.' && !is_id_start(peek(j + 1))) {
            is_float = true;
            ++j;
            if (is_digit(peek(j))) {
                j = digits(j, false, any);
                char32_t e = peek(j);
                if (e == 'e' || e == 'E') j = exponent(j + 1, empty_exponent);
            }
        } else if (c == 'e' || c == 'E') {
            is_float = true;
            j = exponent(j + 1, empty_exponent);
        }
        if (is_float && empty_exponent) {
            fail(i, "expected at least one digit in exponent");
            return j;
        }
        if (is_float && base != 10) {
            fail(i, base::String(base == 2 ? "binary" : base == 8 ? "octal" : "hexadecimal") +
                        " float literal is not supported");
            return j;
        }
        if (!is_float && (base == 2 || base == 8)) {
            for (size_t k = i + 2; k < digits_end; ++k) {
                char d = text_[k];
                // Only decimal digits and underscores can be in this range, so the subtraction
                // gives the digit's value. The error points at the digit: offset 4 for `0b102`.
                if (d != '_' && d - '0' >= base) {
                    fail(k, "invalid digit for a base " + base::decimal(base) + " literal");
                    return j;
                }
            }
        }
        // A type name without a dot ends up here: in `1f32` the `f` starts no fraction or
        // exponent, so the text is taken whole as a literal with suffix.
        size_t end = suffix(j);
        out_.push_literal(text_.substr(i, end - i), span_for(i, end));
        return end;
    }

    // After `e`: an optional sign and decimal digits.
    size_t exponent(size_t j, bool& empty) {
        char32_t s = peek(j);
        if (s == '+' || s == '-') ++j;
        bool any = false;
        // Underscores may come before the digits, as in `1e_5`; `1e+` and `1e_` set `empty`, and
        // number() reports that at the start of the literal.
        j = digits(j, false, any);
        empty = !any;
        return j;
    }

    // A view: the text it refers to has to outlive the lexer. All offsets in the class index into
    // it.
    base::Str text_;
    // Held by reference, so the options must live until run() returns.
    const LexOptions& options_;
    SourceMap* map_ = nullptr;
    uint32_t next_span_ = 1;
    TokenStream out_;
    base::Vec<OpenGroup> stack_;
    base::String scratch_;
    // Once set it stays set; `error_` has meaning only while it is true.
    bool failed_ = false;
    LexError error_;
    // The position cache: offset, and the line and column there.
    size_t pos_offset_ = 0;
    uint32_t pos_line_ = 1;
    uint32_t pos_column_ = 1;
};

}  // namespace

LexResult lex(base::Str text, const LexOptions& options) {
    // The compiler reads `\r\n` as `\n` before it lexes; only then is a
    // carriage return an error where it stands alone.
    if (text.find("\r\n") == base::Str::npos) return Lexer(text, options).run();
    base::String normalized;
    normalized.reserve(text.size());
    size_t from = 0;
    // Drops just the `\r` of each pair: for `a\r\nb` it appends `a`, sets `from` to 2 and the
    // final append adds the line end and `b`. In `\r\r\n` the first `\r` stays and counts as bare.
    // The characters dropped stand at line ends, so tokens keep their lines and columns.
    for (size_t at = text.find("\r\n"); at != base::Str::npos; at = text.find("\r\n", at + 2)) {
        normalized.append(text.substr(from, at - from));
        from = at + 1;  // keep the `\n`
    }
    normalized.append(text.substr(from));
    // The lexer views `normalized`, so it has to run while that string is alive, that is, before
    // this function returns.
    return Lexer(normalized, options).run();
}

}  // namespace tokens
