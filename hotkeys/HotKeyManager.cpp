/*
 * Keeps one process-wide list that ties a caller's identifier and handler to a number and a
 * back-end handle. Registration turns key text into a key code, passes it to the back-end under
 * the next number and appends an entry; an event comes back with that number, which handleEvent
 * uses to find the entry and call its handler. A handle of 0 marks an entry released by
 * suspendAll, and resumeAll registers it again under its old number. The back-end should be set
 * before the handler and hot keys are installed, since replacing one drops both.
 */
#include "HotKeyManager.h"

#include "AppLogger.h"
#include "KeyboardLayout.h"
#include "ModifierFlags.h"
#include "UnavailableHotKeyBackend.h"

#include <algorithm>
#include <limits>

namespace {

struct ServiceState {
    std::shared_ptr<HotKeyBackend> backend;
    bool handlerInstalled = false;
    std::uint32_t nextNumber = 1;
    // Suspended entries stay listed with a handle of 0, and an identifier may occur more than
    // once.
    std::vector<HotKeyManager::HotKeyData> hotKeys;
    int suspendCount = 0;
    std::uint32_t currentEventTime = 0;
    // The session's lack of a hot-key facility is reported once, not once per hot key.
    bool unavailabilityReported = false;
};

ServiceState& state() {
    static ServiceState value;
    return value;
}

// Numbers are never wrapped: the last one a process may give is 4294967294.
constexpr std::uint32_t lastNumber = std::numeric_limits<std::uint32_t>::max() - 1;

void reportUnavailable(HotKeyBackend& backend, const QString& what) {
    auto& s = state();
    if (s.unavailabilityReported) {
        return;
    }
    // Stays set until setBackend clears it, so a new back-end gets a report of its own.
    s.unavailabilityReported = true;
    AppLogger::error(what + QStringLiteral(": ") + backend.unavailableReason());
}

} // namespace

std::uint32_t HotKeyManager::fourCharCode(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // Counts UTF-8 bytes, not characters: two letters of two bytes each pass, four such letters do
    // not.
    if (bytes.size() != 4) {
        return 0;
    }
    std::uint32_t code = 0;
    for (const char byte : bytes) {
        // The cast keeps a byte of 0x80 or more from being sign-extended over the bytes already
        // shifted in. For "keep" the code grows from 0x6B to 0x6B65, 0x6B6565 and 0x6B656570.
        code = (code << 8) | static_cast<std::uint8_t>(byte);
    }
    return code;
}

std::uint32_t HotKeyManager::signature() {
    static const std::uint32_t value = fourCharCode(QStringLiteral("keep"));
    return value;
}

HotKeyBackend& HotKeyManager::backend() {
    auto& s = state();
    // Also reached after setBackend was given null, so callers get a usable reference in either
    // case.
    if (!s.backend) {
        s.backend = std::make_shared<UnavailableHotKeyBackend>(
            QStringLiteral("no hot-key facility has been set up"));
    }
    return *s.backend;
}

void HotKeyManager::setBackend(std::shared_ptr<HotKeyBackend> newBackend) {
    auto& s = state();
    if (s.backend) {
        // A handle belongs to the back-end that gave it, so the old one has to release them before
        // it is replaced. This also clears handlerInstalled: installHandler must be called again
        // for the new back-end.
        uninstallAll();
    }
    s.backend = std::move(newBackend);
    s.unavailabilityReported = false;
    // The list is empty by now, so an open suspension has no entry left to take back.
    s.suspendCount = 0;
}

bool HotKeyManager::isAvailable() {
    return backend().isAvailable();
}

void HotKeyManager::installHandler() {
    auto& s = state();
    auto& facility = backend();
    const auto error = facility.installEventHandler(
        [](const HotKeyBackend::Event* event) { return HotKeyManager::handleEvent(event); });
    if (error) {
        s.handlerInstalled = false;
        if (!facility.isAvailable()) {
            reportUnavailable(facility, QStringLiteral("unable to install event key handler"));
        } else {
            AppLogger::error(QStringLiteral("unable to install event key handler"));
        }
        return;
    }
    s.handlerInstalled = true;
}

void HotKeyManager::uninstallAll() {
    auto& s = state();
    if (!s.backend) {
        s.hotKeys.clear();
        return;
    }
    if (s.handlerInstalled) {
        s.backend->removeEventHandler();
        s.handlerInstalled = false;
    }
    // Taken out of the shared list first, so isRegistered already answers false while the handles
    // are being released.
    const auto hotKeys = std::move(s.hotKeys);
    s.hotKeys.clear();
    for (const auto& data : hotKeys) {
        if (data.eventRef != 0) {
            s.backend->unregisterHotKey(data.eventRef);
        }
    }
}

bool HotKeyManager::registerHotKey(const QString& identifier, const QString& key,
                                   std::uint64_t modifiers, Handler handler) {
    auto& s = state();
    // 1. The key code of the key text in the current layout.
    const auto& mapping = KeyboardLayout::shared().keyCodesMapping();
    const auto found = mapping.find(key);
    // Comes before the availability check, so an unknown key is logged even in a session without
    // hot keys.
    if (mapping.empty() || found == mapping.end()) {
        AppLogger::error(QStringLiteral("unable to get correct keycode for key ") + key);
        return false;
    }
    const std::uint16_t keyCode = found->second;
    // 2. The system's modifier mask.
    const std::uint32_t mask = ModifierFlags::hotKeyModifierMask(modifiers);
    auto& facility = backend();
    if (!facility.isAvailable()) {
        reportUnavailable(facility, QStringLiteral("unable to register hot key"));
        return false;
    }
    // Refused rather than wrapped, because a counter that starts over could give a number that a
    // listed entry still holds.
    if (s.nextNumber > lastNumber) {
        AppLogger::error(QStringLiteral("unable to register hot key"));
        return false;
    }
    // 3. The number is used by this attempt whatever the system answers.
    const std::uint32_t number = s.nextNumber++;
    // 4. The system call.
    const auto result = facility.registerHotKey(keyCode, mask, {signature(), number});
    if (const auto* error = std::get_if<AppError>(&result)) {
        AppLogger::error(QStringLiteral("unable to register hot key"));
        AppLogger::info(
            QStringLiteral("hot key ") + key + QStringLiteral(" refused: ") + error->description +
            (error->failureReason.isEmpty() ? QString()
                                            : QStringLiteral(", ") + error->failureReason));
        return false;
    }
    // 5. Listed in registration order.
    s.hotKeys.push_back(HotKeyData{number, identifier, std::get<HotKeyBackend::Handle>(result), key,
                                   modifiers, std::move(handler), keyCode});
    return true;
}

void HotKeyManager::unregisterHotKey(const QString& identifier) {
    auto& s = state();
    // Handles are collected before the entries are erased, since erasing loses them. Suspended
    // entries have none and only leave the list, which keeps resumeAll from bringing them back.
    std::vector<HotKeyBackend::Handle> handles;
    for (const auto& data : s.hotKeys) {
        if (data.identifier == identifier && data.eventRef != 0) {
            handles.push_back(data.eventRef);
        }
    }
    std::erase_if(s.hotKeys, [&](const HotKeyData& data) { return data.identifier == identifier; });
    for (const auto handle : handles) {
        backend().unregisterHotKey(handle);
    }
}

const std::vector<HotKeyManager::HotKeyData>& HotKeyManager::registeredHotKeys() {
    return state().hotKeys;
}

bool HotKeyManager::isRegistered(const QString& identifier) {
    const auto& hotKeys = state().hotKeys;
    return std::any_of(hotKeys.begin(), hotKeys.end(),
                       [&](const HotKeyData& data) { return data.identifier == identifier; });
}

bool HotKeyManager::isHandlerInstalled() {
    return state().handlerInstalled;
}

std::uint32_t HotKeyManager::nextHotKeyNumber() {
    return state().nextNumber;
}

void HotKeyManager::suspendAll() {
    auto& s = state();
    // Only the step from 0 to 1 releases the keys; nested calls just raise the count.
    if (s.suspendCount++ > 0) {
        return;
    }
    for (auto& data : s.hotKeys) {
        if (data.eventRef != 0) {
            backend().unregisterHotKey(data.eventRef);
            data.eventRef = 0;
        }
    }
}

void HotKeyManager::resumeAll() {
    auto& s = state();
    // After two suspendAll calls, the first resume lowers the count from 2 to 1 and returns; the
    // second reaches 0 and goes on. A call with no suspension open does nothing.
    if (s.suspendCount == 0 || --s.suspendCount > 0) {
        return;
    }
    auto& facility = backend();
    std::vector<std::uint32_t> lost;
    for (auto& data : s.hotKeys) {
        // Registered during the suspension, so it already holds a live handle; registering it
        // again would overwrite that handle and leave it unreleased.
        if (data.eventRef != 0) {
            continue;
        }
        // Taken back with the key code it was registered with, whatever the layout is now.
        const auto result =
            facility.registerHotKey(data.keyCode, ModifierFlags::hotKeyModifierMask(data.modifiers),
                                    {signature(), data.hotKeyId});
        if (const auto* handle = std::get_if<HotKeyBackend::Handle>(&result)) {
            data.eventRef = *handle;
        } else {
            AppLogger::error(QStringLiteral("unable to register hot key"));
            lost.push_back(data.hotKeyId);
        }
    }
    // Matched by number, not identifier, as another entry with the same identifier may have been
    // taken back. Done after the loop because erasing inside it would invalidate its iterators.
    std::erase_if(s.hotKeys, [&](const HotKeyData& data) {
        return std::find(lost.begin(), lost.end(), data.hotKeyId) != lost.end();
    });
}

bool HotKeyManager::isSuspended() {
    return state().suspendCount > 0;
}

std::uint32_t HotKeyManager::currentEventTime() {
    return state().currentEventTime;
}

// The answer is eventNotHandledErr even after a handler ran, so the status does not tell whether a
// hot key was found.
int HotKeyManager::handleEvent(const HotKeyBackend::Event* event) {
    if (!event) {
        return HotKeyBackend::eventNotHandledErr;
    }
    if (!event->hotKeyID) {
        return HotKeyBackend::eventParameterNotFoundErr;
    }
    auto& s = state();
    if (event->hotKeyID->signature != signature() || s.suspendCount > 0) {
        return HotKeyBackend::eventNotHandledErr;
    }
    const auto found = std::find_if(s.hotKeys.begin(), s.hotKeys.end(), [&](const HotKeyData& d) {
        return d.hotKeyId == event->hotKeyID->id;
    });
    if (found == s.hotKeys.end()) {
        return HotKeyBackend::eventNotHandledErr;
    }
    // Copies: the handler may unregister this very hot key.
    const Handler handler = found->handler;
    const QString identifier = found->identifier;
    const State pressState =
        event->kind == HotKeyBackend::EventKind::hotKeyPressed ? State::down : State::up;
    // Saved and put back so that an event delivered from inside a handler leaves the outer event's
    // time in place; after the outermost call the value is 0 again.
    const std::uint32_t previousTime = s.currentEventTime;
    s.currentEventTime = event->time;
    if (handler) {
        handler(identifier, pressState);
    }
    state().currentEventTime = previousTime;
    return HotKeyBackend::eventNotHandledErr;
}
