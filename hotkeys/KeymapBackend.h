#pragma once

#include "KeyLayoutData.h"

#include <QString>
#include <memory>

// Where the current keyboard layout comes from. A back-end that sees the layout change posts
// `selectedLayoutChangedNotification` on NotificationCenter::distributedCenter(), once per
// change, on the main thread.
class KeymapBackend {
public:
    static constexpr const char* selectedLayoutChangedNotification =
        "SelectedKeyboardInputSourceChanged";

    virtual ~KeymapBackend() = default;

    // The current layout, or null when there is none that can translate keys.
    virtual std::shared_ptr<const KeyLayoutData> currentLayoutData() = 0;
};
