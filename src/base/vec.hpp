// Vec<T> and Opt<T>: the two containers of the core.
//
// They stand in for std::vector and std::optional because compile time is
// what users pay for this crate: the standard ones instantiate a dozen
// helpers per element type and pull in heavy headers, these a handful of
// small members. Only what the core uses is here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

// Forces inlining even in an unoptimised build: the core is compiled at -O0
// to keep users' cold builds cheap, and its hot paths are made of accessors
// like these, which would otherwise each be a call.
#define VK_INLINE [[gnu::always_inline]] inline

// Optimises one function of the few that every expansion spends its time in
// (the wire codec, the token buffer's copying), when the compiler allows it
// per function (g++); elsewhere they build as the rest.
#if defined(__GNUC__) && !defined(__clang__)
#define VK_HOT __attribute__((optimize("O2")))
#else
#define VK_HOT
#endif

namespace base {

// Raw storage for Vec: never returns null (throws std::bad_alloc).
void* allocate(size_t bytes);
void deallocate(void* p) noexcept;

// A growable array. Elements move on growth, so pointers into it are only
// valid until the next insertion.
template <class T>
class Vec {
public:
    // The special members that only move three words are forced inline:
    // left out of line, -O0 emits and calls one of each per element type.
    VK_INLINE Vec() : p_(nullptr), n_(0), cap_(0) {}
    // `n` default-constructed elements.
    explicit Vec(size_t n) {
        reserve(n);
        if constexpr (std::is_trivially_default_constructible_v<T>) {
            if (n != 0) std::memset(static_cast<void*>(p_), 0, n * sizeof(T));
            n_ = n;
        } else {
            while (n_ < n) new (p_ + n_++) T();
        }
    }
    Vec(std::initializer_list<T> items) {
        reserve(items.size());
        for (const T& x : items) new (p_ + n_++) T(x);
    }
    Vec(const Vec& o) {
        reserve(o.n_);
        if constexpr (std::is_trivially_copyable_v<T>) {
            if (o.n_ != 0) std::memcpy(static_cast<void*>(p_), o.p_, o.n_ * sizeof(T));
            n_ = o.n_;
        } else {
            for (size_t i = 0; i < o.n_; i++) new (p_ + n_++) T(o.p_[i]);
        }
    }
    VK_INLINE Vec(Vec&& o) noexcept : p_(o.p_), n_(o.n_), cap_(o.cap_) { o.p_ = nullptr, o.n_ = o.cap_ = 0; }
    Vec& operator=(const Vec& o) {
        if (this != &o) {
            Vec copy(o);
            swap(copy);
        }
        return *this;
    }
    VK_INLINE Vec& operator=(Vec&& o) noexcept {
        swap(o);
        return *this;
    }
    VK_INLINE ~Vec() {
        if constexpr (!std::is_trivially_destructible_v<T>) clear();
        if (p_ != nullptr) deallocate(p_);
    }
    VK_INLINE void swap(Vec& o) noexcept {
        T* p = p_;
        size_t n = n_, cap = cap_;
        p_ = o.p_, n_ = o.n_, cap_ = o.cap_;
        o.p_ = p, o.n_ = n, o.cap_ = cap;
    }

    VK_INLINE size_t size() const { return n_; }
    VK_INLINE bool empty() const { return n_ == 0; }
    VK_INLINE T& operator[](size_t i) { return p_[i]; }
    VK_INLINE const T& operator[](size_t i) const { return p_[i]; }
    VK_INLINE T* data() { return p_; }
    VK_INLINE const T* data() const { return p_; }
    VK_INLINE T* begin() { return p_; }
    VK_INLINE T* end() { return p_ + n_; }
    VK_INLINE const T* begin() const { return p_; }
    VK_INLINE const T* end() const { return p_ + n_; }
    VK_INLINE T& front() { return p_[0]; }
    VK_INLINE const T& front() const { return p_[0]; }
    VK_INLINE T& back() { return p_[n_ - 1]; }
    VK_INLINE const T& back() const { return p_[n_ - 1]; }

    void reserve(size_t n) {
        if (n > cap_) regrow(n);
    }
    // With room, a trivially copyable element is stored in place: the
    // token buffers' one-entry appends stay a few instructions at -O0.
    VK_INLINE void push_back(const T& v) {
        if constexpr (std::is_trivially_copyable_v<T>) {
            if (n_ < cap_) {
                p_[n_++] = v;
                return;
            }
        }
        emplace_back(v);
    }
    void push_back(T&& v) { emplace_back(std::move(v)); }
    template <class... A>
    T& emplace_back(A&&... args) {
        if (n_ == cap_) {
            // The argument may live in this vector: build first, then grow.
            T value(std::forward<A>(args)...);
            regrow(cap_ ? 2 * cap_ : kFirst);
            return *new (p_ + n_++) T(std::move(value));
        }
        return *new (p_ + n_++) T(std::forward<A>(args)...);
    }
    // Inserts before `at` (a pointer into this vector, or end()).
    void insert(const T* at, T value) {
        size_t i = static_cast<size_t>(at - p_);
        emplace_back(std::move(value));
        for (size_t j = n_ - 1; j > i; j--) std::swap(p_[j], p_[j - 1]);
    }
    // Appends copies of [first, last); for trivially copyable elements (byte
    // buffers) the range may lie in this vector.
    void append(const T* first, const T* last) {
        auto count = static_cast<size_t>(last - first);
        if constexpr (std::is_trivially_copyable_v<T>) {
            if (count == 0) return;
            // A range inside this vector moves with it when it grows.
            auto at = reinterpret_cast<uintptr_t>(first), own = reinterpret_cast<uintptr_t>(p_);
            bool inside = at >= own && at < own + n_ * sizeof(T);
            size_t offset = inside ? (at - own) / sizeof(T) : 0;
            make_room(count);
            std::memcpy(static_cast<void*>(p_ + n_), inside ? p_ + offset : first, count * sizeof(T));
            n_ += count;
        } else {
            reserve(n_ + count);
            for (; first != last; ++first) new (p_ + n_++) T(*first);
        }
    }
    // Appends `n` elements left unwritten and returns the first; for byte
    // buffers filled through the pointer at once.
    T* extend_uninit(size_t n) {
        make_room(n);
        T* at = p_ + n_;
        n_ += n;
        return at;
    }
    void truncate(size_t n) {
        if constexpr (std::is_trivially_destructible_v<T>) {
            if (n < n_) n_ = n;
        } else {
            while (n_ > n) p_[--n_].~T();
        }
    }
    void pop_back() { p_[--n_].~T(); }
    void clear() { truncate(0); }

    friend bool operator==(const Vec& a, const Vec& b) {
        if (a.n_ != b.n_) return false;
        for (size_t i = 0; i < a.n_; i++)
            if (!(a.p_[i] == b.p_[i])) return false;
        return true;
    }

private:
    // Room for `extra` more, growing geometrically: a buffer built by many
    // small appends (a stream's text pool) must not reallocate on each.
    void make_room(size_t extra) {
        if (n_ + extra <= cap_) return;
        size_t cap = cap_ ? 2 * cap_ : kFirst;
        regrow(n_ + extra > cap ? n_ + extra : cap);
    }
    // The first allocation: at least 8 elements or 64 bytes, since most
    // vectors that grow at all (token buffers, their text) grow past that.
    static constexpr size_t kFirst = 64 / sizeof(T) > 8 ? 64 / sizeof(T) : 8;
    void regrow(size_t cap) {
        T* q = static_cast<T*>(allocate(cap * sizeof(T)));
        if constexpr (std::is_trivially_copyable_v<T>) {
            if (n_ != 0) std::memcpy(static_cast<void*>(q), p_, n_ * sizeof(T));
        } else {
            for (size_t i = 0; i < n_; i++) {
                new (q + i) T(std::move(p_[i]));
                p_[i].~T();
            }
        }
        if (p_ != nullptr) deallocate(p_);
        p_ = q;
        cap_ = cap;
    }

    T* p_ = nullptr;
    size_t n_ = 0;
    size_t cap_ = 0;
};

struct None {};
inline constexpr None none{};

// An optional value, stored in place.
template <class T>
class Opt {
public:
    VK_INLINE Opt() {}
    VK_INLINE Opt(None) {}
    Opt(const T& v) : has_(true) { new (&v_) T(v); }
    Opt(T&& v) : has_(true) { new (&v_) T(std::move(v)); }
    // Copies, moves and the destructor are a test and a call of T's: forced
    // inline, so that -O0 does not emit and call one of each per T.
    VK_INLINE Opt(const Opt& o) : has_(o.has_) {
        if (has_) new (&v_) T(o.v_);
    }
    VK_INLINE Opt(Opt&& o) noexcept : has_(o.has_) {
        if (has_) new (&v_) T(std::move(o.v_));
    }
    Opt& operator=(const Opt& o) {
        if (this != &o) {
            reset();
            if (o.has_) emplace(o.v_);
        }
        return *this;
    }
    Opt& operator=(Opt&& o) noexcept {
        if (this != &o) {
            reset();
            if (o.has_) emplace(std::move(o.v_));
        }
        return *this;
    }
    VK_INLINE ~Opt() { reset(); }

    VK_INLINE void reset() {
        if (has_) {
            v_.~T();
            has_ = false;
        }
    }
    template <class... A>
    T& emplace(A&&... args) {
        reset();
        new (&v_) T(std::forward<A>(args)...);
        has_ = true;
        return v_;
    }
    VK_INLINE bool has_value() const { return has_; }
    VK_INLINE explicit operator bool() const { return has_; }
    VK_INLINE T& operator*() { return v_; }
    VK_INLINE const T& operator*() const { return v_; }
    VK_INLINE T* operator->() { return &v_; }
    VK_INLINE const T* operator->() const { return &v_; }
    T& value() { return v_; }
    const T& value() const { return v_; }
    T value_or(T fallback) const { return has_ ? v_ : fallback; }

    friend bool operator==(const Opt& a, const Opt& b) { return a.has_ == b.has_ && (!a.has_ || a.v_ == b.v_); }
    friend bool operator==(const Opt& a, const T& b) { return a.has_ && a.v_ == b; }

private:
    union {
        T v_;
    };
    bool has_ = false;
};

}  // namespace base
