/*
 * Holds a cancel function and runs it once: on cancel(), on destruction or when another token is
 * assigned over it. A move hands the function on and leaves the source inactive.
 */
#pragma once

#include <functional>
#include <utility>

// An RAII token: the subscription (or registration) lasts as long as the token.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancelFn(std::move(cancel)) {}
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    Subscription(Subscription&& other) noexcept : cancelFn(std::exchange(other.cancelFn, {})) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            cancel();
            cancelFn = std::exchange(other.cancelFn, {});
        }
        return *this;
    }
    ~Subscription() { cancel(); }

    void cancel() {
        if (cancelFn) {
            // Emptied before the call, so a cancel() made from inside fn finds nothing to run.
            auto fn = std::exchange(cancelFn, {});
            fn();
        }
    }
    bool isActive() const { return static_cast<bool>(cancelFn); }

private:
    std::function<void()> cancelFn;
};
