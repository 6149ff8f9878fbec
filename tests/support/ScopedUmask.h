#pragma once

#include <sys/stat.h>

// A umask for one block, the previous one back however the block is left (a failed check
// returns early, and the next case must not run under this one).
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t previous;
};
