#pragma once

#include "Subscription.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

// A published value: a new subscriber gets the current value at once, then the whole new value
// after every change, synchronously on the thread that makes the change.
//
// Subscribers receive a const reference; one that keeps a copy of a copy-on-write value makes the
// next in-place change copy it, so hold copies only as long as needed.
template <typename T> class Published {
public:
    using Callback = std::function<void(const T&)>;

    Published() : state(std::make_shared<State>()) {}
    explicit Published(T initial) : state(std::make_shared<State>()) {
        state->value = std::move(initial);
    }
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& value() const { return state->value; }
    const T& operator()() const { return state->value; }

    // Replaces the value: one notification.
    void set(T newValue) {
        state->value = std::move(newValue);
        notify();
    }

    // Changes the value in place: one notification.
    template <typename Fn> void modify(Fn&& change) {
        change(state->value);
        notify();
    }

    [[nodiscard]] Subscription subscribe(Callback callback) {
        const std::uint64_t key = state->nextKey++;
        auto& stored = state->subscribers.emplace(key, std::move(callback)).first->second;
        stored(state->value);
        std::weak_ptr<State> weak = state;
        return Subscription([weak, key] {
            if (auto s = weak.lock()) {
                s->subscribers.erase(key);
            }
        });
    }

    std::size_t subscriberCount() const { return state->subscribers.size(); }

private:
    struct State {
        T value{};
        std::map<std::uint64_t, Callback> subscribers;
        std::uint64_t nextKey = 1;
    };

    void notify() {
        // Keep the state alive and tolerate subscribers that cancel (or add) during delivery.
        auto keep = state;
        std::uint64_t last = keep->nextKey;
        for (auto it = keep->subscribers.begin(); it != keep->subscribers.end();) {
            const std::uint64_t key = it->first;
            if (key >= last) {
                break;
            }
            auto callback = it->second;
            callback(keep->value);
            it = keep->subscribers.upper_bound(key);
        }
    }

    std::shared_ptr<State> state;
};
