// A lock for the short, rare updates of the record sets (an open, a close, a
// record constructed or destroyed). The library has no thread library of its
// own to wait on, so a waiting thread spins; nothing that can block runs
// while it is held but an allocation when a set grows. Constant-initialised:
// a static SpinLock runs no code when the library is loaded.
#ifndef OSTREL_LINK_SPIN_LOCK_H
#define OSTREL_LINK_SPIN_LOCK_H

#include <atomic>

namespace ostrel {

class SpinLock {
public:
    constexpr SpinLock() = default;
    SpinLock(const SpinLock&) = delete;
    SpinLock& operator=(const SpinLock&) = delete;

    void lock() {
        while (held_.exchange(true, std::memory_order_acquire)) {
            while (held_.load(std::memory_order_relaxed)) pause();
        }
    }
    void unlock() { held_.store(false, std::memory_order_release); }

private:
    static void pause() {
#if defined(__i386__) || defined(__x86_64__)
        __builtin_ia32_pause();
#endif
    }

    std::atomic<bool> held_{false};
};

// Holds a SpinLock for the length of a scope.
class SpinLockHolder {
public:
    explicit SpinLockHolder(SpinLock& lock) : lock_(lock) { lock_.lock(); }
    ~SpinLockHolder() { lock_.unlock(); }
    SpinLockHolder(const SpinLockHolder&) = delete;
    SpinLockHolder& operator=(const SpinLockHolder&) = delete;

private:
    SpinLock& lock_;
};

}  // namespace ostrel

#endif
