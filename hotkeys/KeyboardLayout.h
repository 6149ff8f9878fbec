#pragma once

#include "DistributedNotificationsObserver.h"
#include "KeymapBackend.h"

#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

// Translates between key texts ("a", "5", "↩", "F5") and virtual key codes for the keyboard
// layout currently selected, and follows layout changes. Main thread only.
class KeyboardLayout {
public:
    // The one instance, over the keymap back-end that the application installed; until it does,
    // over one without a layout.
    static KeyboardLayout& shared();
    // Replaces the shared instance by one over this back-end (the application at start, tools,
    // tests). Null leaves the next `shared()` without a layout.
    static void setSharedBackend(std::shared_ptr<KeymapBackend> backend);

    // Builds the mapping from the current layout, then follows layout changes.
    explicit KeyboardLayout(std::shared_ptr<KeymapBackend> backend);
    KeyboardLayout(const KeyboardLayout&) = delete;
    KeyboardLayout& operator=(const KeyboardLayout&) = delete;

    // Key text to key code for the layout current at the last rebuild; empty without layout data.
    const std::map<QString, std::uint16_t>& keyCodesMapping() const { return mapping; }
    std::optional<std::uint16_t> keyCode(const QString& key) const;

    // The text of a key code under the current layout with the given modifier flags (raw
    // values, as stored with a hot key). Independent keys always answer their fixed text.
    std::optional<QString> keyString(std::uint16_t keyCode, std::uint64_t modifiers) const;

    // The name of the current layout, empty when there is none.
    QString currentLayoutName() const;

    // Rebuilds `keyCodesMapping` from the current layout (done on every layout change).
    void rebuildKeyCodesMapping();

    // Translation of one key code with a given layout (null: none).
    static std::optional<QString> translate(const KeyLayoutData* layout, std::uint16_t keyCode,
                                            std::uint64_t modifiers);

private:
    std::shared_ptr<KeymapBackend> backend;
    std::map<QString, std::uint16_t> mapping;
    DistributedNotificationsObserver distributedNotificationsObserver;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
