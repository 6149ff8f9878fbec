/*
 * Moving hands the descriptor over and leaves -1 behind, so the source's destructor closes
 * nothing.
 */
#pragma once

#include <unistd.h>
#include <utility>

// Owns one file descriptor and closes it when it goes.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            reset(std::exchange(other.fd, -1));
        }
        return *this;
    }
    ~UniqueFd() { reset(); }

    int get() const { return fd; }
    // 0 is a valid descriptor, so only negative values count as empty.
    bool isValid() const { return fd >= 0; }
    explicit operator bool() const { return isValid(); }
    // The caller must close the returned descriptor; this object no longer will.
    int release() { return std::exchange(fd, -1); }
    void reset(int newFd = -1) {
        if (fd >= 0) {
            ::close(fd);
        }
        fd = newFd;
    }

private:
    int fd = -1;
};
