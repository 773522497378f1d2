/*
 * Holds the out-of-line parts of Str and String: searching, regrowth, concatenation and decimal
 * printing. Growing leaves the length alone, so the caller adds what it appended.
 */
#include "base/str.hpp"

#include <cstring>

namespace base {

size_t Str::find(char c, size_t pos) const {
    if (pos >= n_) return npos;
    const void* at = std::memchr(p_ + pos, c, n_ - pos);
    return at ? static_cast<size_t>(static_cast<const char*>(at) - p_) : npos;
}

size_t Str::find(Str s, size_t pos) const {
    // Keeps the unsigned n_ - s.n_ below from wrapping.
    if (s.n_ > n_) return npos;
    for (size_t i = pos; i <= n_ - s.n_; i++)
        if (Str(p_ + i, s.n_) == s) return i;
    return npos;
}

void String::grow(size_t n, Str tail) {
    size_t cap = 2 * static_cast<size_t>(cap_);
    if (cap < n) cap = n;
    auto* p = static_cast<char*>(allocate(cap));
    if (n_ != 0) std::memcpy(p, data(), n_);
    if (!tail.empty()) std::memcpy(p + n_, tail.data(), tail.size());
    // Released after both copies, since `tail` may view the old buffer. Storing the heap pointer
    // next overwrites the inline chars.
    release();
    u_.heap = p;
    cap_ = static_cast<uint32_t>(cap);
}

String operator+(String a, Str b) { return std::move(a.append(b)); }
String operator+(String a, char b) { return std::move(a += b); }
String operator+(const char* a, Str b) {
    String out;
    out.reserve(std::strlen(a) + b.size());
    return std::move(out.append(a).append(b));
}

String decimal(uint64_t v) {
    // The largest uint64_t has 20 digits; the do loop makes zero print as "0".
    char digits[20];
    size_t n = 0;
    do digits[sizeof digits - ++n] = static_cast<char>('0' + v % 10);
    while ((v /= 10) != 0);
    return String(Str(digits + sizeof digits - n, n));
}

}  // namespace base
