/*
 * Maps key texts to virtual key codes and back for the current layout. The lookup table is built
 * in the constructor and again on each layout notification, by running codes 0 to 127 through the
 * same static translate() that keyString() uses. keyCode() reads only that table, while
 * keyString() asks the back-end for its layout on each call.
 */
#include "KeyboardLayout.h"

#include "AppLogger.h"
#include "IndependentKey.h"
#include "ModifierFlags.h"

namespace {

std::unique_ptr<KeyboardLayout>& sharedInstance() {
    // The centre must outlive the instance, which unregisters from it when it goes.
    static NotificationCenter& center = NotificationCenter::distributedCenter();
    (void)center;
    static std::unique_ptr<KeyboardLayout> instance;
    return instance;
}

} // namespace

KeyboardLayout& KeyboardLayout::shared() {
    auto& instance = sharedInstance();
    if (!instance) {
        instance = std::make_unique<KeyboardLayout>(nullptr);
    }
    return *instance;
}

void KeyboardLayout::setSharedBackend(std::shared_ptr<KeymapBackend> backend) {
    auto& instance = sharedInstance();
    // The old instance goes first, so its observer is gone before a new one is added. References
    // obtained earlier from shared() dangle from here on.
    instance.reset();
    if (backend) {
        instance = std::make_unique<KeyboardLayout>(std::move(backend));
    }
}

KeyboardLayout::KeyboardLayout(std::shared_ptr<KeymapBackend> keymapBackend)
    : backend(std::move(keymapBackend)) {
    rebuildKeyCodesMapping();
    // `alive` is the last member declared and so the first destroyed: the weak pointer has expired
    // before the observer and the mapping go, and a late notification returns without touching
    // them.
    std::weak_ptr<bool> weakSelf = alive;
    distributedNotificationsObserver.add(distributedNotificationsObserver.center().addObserver(
        QString::fromLatin1(KeymapBackend::selectedLayoutChangedNotification),
        [this, weakSelf](const Notification&) {
            if (weakSelf.expired()) {
                return;
            }
            AppLogger::debug(QStringLiteral("Keyboard layout changed"));
            rebuildKeyCodesMapping();
        }));
}

std::optional<std::uint16_t> KeyboardLayout::keyCode(const QString& key) const {
    const auto found = mapping.find(key);
    if (found == mapping.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<QString> KeyboardLayout::translate(const KeyLayoutData* layout, std::uint16_t keyCode,
                                                 std::uint64_t modifiers) {
    // Fixed keys are settled before the layout is looked at, so they translate even with a null
    // layout; capsLock ends here with no text.
    if (const auto independent = IndependentKeys::fromKeyCode(keyCode)) {
        return IndependentKeys::displayText(*independent);
    }
    if (!layout) {
        return std::nullopt;
    }
    // Command and shift, 0x120000, become mask 0x300 and then state 0x03, which is commandState |
    // shiftState.
    const std::uint32_t keyState = ModifierFlags::hotKeyModifierMask(modifiers) >> 8;
    return layout->translate(keyCode, keyState);
}

std::optional<QString> KeyboardLayout::keyString(std::uint16_t keyCode,
                                                 std::uint64_t modifiers) const {
    const auto layout = backend ? backend->currentLayoutData() : nullptr;
    if (!layout) {
        AppLogger::error(QStringLiteral("unable to get layout data"));
        return std::nullopt;
    }
    return translate(layout.get(), keyCode, modifiers);
}

QString KeyboardLayout::currentLayoutName() const {
    const auto layout = backend ? backend->currentLayoutData() : nullptr;
    return layout ? layout->name() : QString();
}

void KeyboardLayout::rebuildKeyCodesMapping() {
    // Cleared before the layout is fetched, so a failure leaves no texts of the previous layout
    // behind.
    mapping.clear();
    const auto layout = backend ? backend->currentLayoutData() : nullptr;
    if (!layout) {
        AppLogger::error(QStringLiteral("unable to get layout data"));
        return;
    }
    std::map<QString, std::uint16_t> built;
    for (std::uint16_t code = 0; code < 128; ++code) {
        const auto text = translate(layout.get(), code, 0);
        if (!text) {
            continue;
        }
        // The lowest key code keeps a text.
        built.emplace(*text, code);
    }
    mapping = std::move(built);
}
