// Secrets in memory that is locked against swapping, fenced by guard pages
// and wiped when it is let go (libsodium's sodium_malloc).
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace keyvale {

// Initialises libsodium once; every user of it calls this first. Throws
// std::runtime_error when the library cannot start.
void initSodium();

// sodium_malloc, throwing std::bad_alloc when it fails; sodium_free wipes and frees.
void* allocateLocked(std::size_t size);
void freeLocked(void* p) noexcept;

// Overwrites the bytes so that the compiler cannot drop the store.
void wipeMemory(void* p, std::size_t size) noexcept;

// One value of a plain type kept in locked memory for its whole life.
template <class T> class LockedBox {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    LockedBox() : p_(new (allocateLocked(sizeof(T))) T{}) {}
    explicit LockedBox(const T& value) : LockedBox() { *p_ = value; }
    LockedBox(const LockedBox& other) : LockedBox(*other) {}
    LockedBox(LockedBox&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    LockedBox& operator=(LockedBox other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }
    ~LockedBox() { freeLocked(p_); }

    T& operator*() { return *p_; }
    const T& operator*() const { return *p_; }
    T* operator->() { return p_; }
    const T* operator->() const { return p_; }

private:
    T* p_;
};

} // namespace keyvale
