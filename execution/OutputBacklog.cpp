/*
 * Counts bytes of output in use and makes acquire() wait while the count is at its limit.
 * acquire() and hold() add to the count and hand out a Hold, whose reset or destruction subtracts
 * the same amount. One mutex guards the count and the cancelled flag.
 */
#include "OutputBacklog.h"

#include <utility>

OutputBacklog::Hold::Hold(std::shared_ptr<OutputBacklog> backlog, qint64 bytes)
    : owner(std::move(backlog)), size(bytes) {}

OutputBacklog::Hold::Hold(Hold&& other) noexcept
    : owner(std::move(other.owner)), size(std::exchange(other.size, 0)) {}

OutputBacklog::Hold& OutputBacklog::Hold::operator=(Hold&& other) noexcept {
    if (this != &other) {
        reset();
        owner = std::move(other.owner);
        size = std::exchange(other.size, 0);
    }
    return *this;
}

void OutputBacklog::Hold::reset() {
    if (owner) {
        owner->release(size);
        owner.reset();
    }
    size = 0;
}

std::shared_ptr<OutputBacklog> OutputBacklog::create(qint64 limit) {
    auto backlog = std::make_shared<OutputBacklog>(limit);
    backlog->self = backlog;
    return backlog;
}

OutputBacklog::Hold OutputBacklog::acquire(qint64 bytes) {
    std::unique_lock lock(mutex);
    // Being below the limit is enough: with limit 8 and 7 used, a request for 5 passes and leaves
    // 12.
    room.wait(lock, [&] { return used < limit || cancelled; });
    if (cancelled) {
        return {};
    }
    used += bytes;
    return Hold(self.lock(), bytes);
}

OutputBacklog::Hold OutputBacklog::hold(qint64 bytes) {
    std::lock_guard lock(mutex);
    used += bytes;
    return Hold(self.lock(), bytes);
}

void OutputBacklog::cancel() {
    {
        std::lock_guard lock(mutex);
        cancelled = true;
    }
    room.notify_all();
}

qint64 OutputBacklog::held() const {
    std::lock_guard lock(mutex);
    return used;
}

void OutputBacklog::release(qint64 bytes) {
    bool wake = false;
    {
        std::lock_guard lock(mutex);
        // Only falling below the limit wakes waiters: with limit 8, going from 12 to 7 does, from
        // 7 to 2 does not.
        wake = used >= limit && used - bytes < limit;
        used -= bytes;
    }
    if (wake) {
        room.notify_all();
    }
}
