// Str and String: the core's text types.
//
// They stand in for std::string_view and std::string for the reason Vec
// stands in for std::vector: <string> is the heaviest header the core would
// parse, and every unit would instantiate a couple of hundred basic_string and
// char_traits members again. Only what the core uses is here.
#pragma once

#include <type_traits>
#include <utility>

#include "base/vec.hpp"

namespace base {

// A view of chars owned elsewhere (a literal, a String, a token pool).
class Str {
public:
    static constexpr size_t npos = static_cast<size_t>(-1);

    constexpr Str() = default;
    VK_INLINE constexpr Str(const char* p, size_t n) : p_(p), n_(n) {}
    VK_INLINE constexpr Str(const char* s) : p_(s), n_(__builtin_strlen(s)) {}
    // Any contiguous char buffer: String, Vec<char>, a test's std::string.
    template <class S, class = std::enable_if_t<!std::is_same_v<S, Str> &&
                                                std::is_same_v<decltype(std::declval<const S&>().data()), const char*>>>
    VK_INLINE constexpr Str(const S& s) : p_(s.data()), n_(s.size()) {}

    VK_INLINE constexpr size_t size() const { return n_; }
    VK_INLINE constexpr bool empty() const { return n_ == 0; }
    VK_INLINE constexpr const char* data() const { return p_; }
    VK_INLINE constexpr const char* begin() const { return p_; }
    VK_INLINE constexpr const char* end() const { return p_ + n_; }
    VK_INLINE constexpr char operator[](size_t i) const { return p_[i]; }
    VK_INLINE constexpr char front() const { return p_[0]; }
    VK_INLINE constexpr char back() const { return p_[n_ - 1]; }

    // The chars from `pos` (at most `n` of them); clamped to the view.
    VK_INLINE constexpr Str substr(size_t pos, size_t n = npos) const {
        if (pos > n_) pos = n_;
        return Str(p_ + pos, n > n_ - pos ? n_ - pos : n);
    }
    VK_INLINE constexpr void remove_prefix(size_t n) { p_ += n, n_ -= n; }

    // First position at or after `pos` of `c` / of `s`, or npos.
    size_t find(char c, size_t pos = 0) const;
    size_t find(Str s, size_t pos = 0) const;

    VK_INLINE constexpr bool starts_with(Str s) const { return n_ >= s.n_ && Str(p_, s.n_) == s; }
    VK_INLINE constexpr bool ends_with(Str s) const { return n_ >= s.n_ && Str(p_ + n_ - s.n_, s.n_) == s; }

    // Declared again below: as a hidden friend alone, lookup would not find
    // it for a String compared with a literal.
    VK_INLINE friend constexpr bool operator==(Str a, Str b) {
        return a.n_ == b.n_ && (a.n_ == 0 || __builtin_memcmp(a.p_, b.p_, a.n_) == 0);
    }

private:
    const char* p_ = "";
    size_t n_ = 0;
};

constexpr bool operator==(Str a, Str b);

// Byte-wise order, as for std::string_view.
VK_INLINE bool operator<(Str a, Str b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    int c = n == 0 ? 0 : __builtin_memcmp(a.data(), b.data(), n);
    return c < 0 || (c == 0 && a.size() < b.size());
}

// An owned, growable run of chars (not NUL-terminated). Up to 16 chars live
// in the object itself: identifiers, literals and punctuation, which syntax
// nodes copy by the dozen per expansion, then cost no allocation.
class String {
public:
    VK_INLINE String() {}
    String(const char* s) { append(Str(s)); }
    explicit String(Str s) { append(s); }
    String(const String& o) { append(Str(o)); }
    VK_INLINE String(String&& o) noexcept : n_(o.n_), cap_(o.cap_) {
        __builtin_memcpy(u_.small, o.u_.small, sizeof u_);
        o.n_ = 0, o.cap_ = kSmall;
    }
    String& operator=(const String& o) {
        if (this != &o) {
            n_ = 0;
            append(Str(o));
        }
        return *this;
    }
    VK_INLINE String& operator=(String&& o) noexcept {
        if (this != &o) {
            release();
            n_ = o.n_, cap_ = o.cap_;
            __builtin_memcpy(u_.small, o.u_.small, sizeof u_);
            o.n_ = 0, o.cap_ = kSmall;
        }
        return *this;
    }
    VK_INLINE ~String() { release(); }

    VK_INLINE size_t size() const { return n_; }
    VK_INLINE bool empty() const { return n_ == 0; }
    VK_INLINE const char* data() const { return cap_ > kSmall ? u_.heap : u_.small; }
    VK_INLINE char* data() { return cap_ > kSmall ? u_.heap : u_.small; }
    VK_INLINE const char* begin() const { return data(); }
    VK_INLINE const char* end() const { return data() + n_; }
    VK_INLINE char operator[](size_t i) const { return data()[i]; }
    VK_INLINE char& operator[](size_t i) { return data()[i]; }
    VK_INLINE char back() const { return data()[n_ - 1]; }
    VK_INLINE Str substr(size_t pos, size_t n = Str::npos) const { return Str(*this).substr(pos, n); }
    VK_INLINE size_t find(char c, size_t pos = 0) const { return Str(*this).find(c, pos); }
    VK_INLINE size_t find(Str s, size_t pos = 0) const { return Str(*this).find(s, pos); }
    VK_INLINE bool starts_with(Str s) const { return Str(*this).starts_with(s); }
    VK_INLINE bool ends_with(Str s) const { return Str(*this).ends_with(s); }

    void reserve(size_t n) {
        if (n > cap_) grow(n);
    }
    VK_INLINE void clear() { n_ = 0; }
    VK_INLINE void pop_back() { --n_; }
    VK_INLINE void push_back(char c) {
        if (n_ == cap_) grow(n_ + 1);
        data()[n_++] = c;
    }
    // `s` may be a view of this string: growing keeps the old buffer until
    // the chars are copied.
    VK_INLINE String& append(Str s) {
        if (s.size() > cap_ - n_) grow(n_ + s.size(), s);
        else if (!s.empty()) __builtin_memcpy(data() + n_, s.data(), s.size());
        else return *this;
        n_ += static_cast<uint32_t>(s.size());
        return *this;
    }
    VK_INLINE String& operator+=(Str s) { return append(s); }
    VK_INLINE String& operator+=(char c) {
        push_back(c);
        return *this;
    }

private:
    static constexpr uint32_t kSmall = 16;

    // Room for at least `n` chars, geometrically; then `tail` copied at the
    // end (its chars may lie in the old buffer).
    void grow(size_t n, Str tail = Str());
    VK_INLINE void release() {
        if (cap_ > kSmall) deallocate(u_.heap);
    }

    uint32_t n_ = 0;
    uint32_t cap_ = kSmall;  // above kSmall: on the heap
    union {
        char small[kSmall];
        char* heap;
    } u_{};  // zeroed: moves copy all of it
};

// Concatenation, for building messages (out of line: they are many and cold).
String operator+(String a, Str b);
String operator+(String a, char b);
String operator+(const char* a, Str b);

// `v` in decimal.
String decimal(uint64_t v);

}  // namespace base
