#pragma once

#include "KeymapBackend.h"
#include "NotificationCenter.h"

#include <map>

// A layout given as a table (key code to text, the same whatever the modifiers except shift,
// which upper-cases), switchable by the test, which then posts the change notification.
class FakeLayoutData : public KeyLayoutData {
public:
    explicit FakeLayoutData(std::map<std::uint16_t, QString> table, QString layoutName = {})
        : keys(std::move(table)), layoutName(std::move(layoutName)) {}
    std::optional<QString> translate(std::uint16_t keyCode, std::uint32_t state) const override {
        const auto found = keys.find(keyCode);
        if (found == keys.end()) {
            return std::nullopt;
        }
        return (state & shiftState) ? found->second.toUpper() : found->second;
    }
    QString name() const override { return layoutName; }

private:
    std::map<std::uint16_t, QString> keys;
    QString layoutName;
};

class FakeKeymapBackend : public KeymapBackend {
public:
    std::shared_ptr<const KeyLayoutData> layout;
    int reads = 0;

    std::shared_ptr<const KeyLayoutData> currentLayoutData() override {
        ++reads;
        return layout;
    }
    void switchTo(std::shared_ptr<const KeyLayoutData> next) {
        layout = std::move(next);
        NotificationCenter::distributedCenter().post(
            QString::fromLatin1(selectedLayoutChangedNotification));
    }
};

// "a" 0, "s" 1, "k" 40, "z" 6, "5" 23: enough of a US layout for the logic.
inline std::shared_ptr<const KeyLayoutData> fakeUSLayout() {
    return std::make_shared<FakeLayoutData>(
        std::map<std::uint16_t, QString>{{0, QStringLiteral("a")},
                                         {1, QStringLiteral("s")},
                                         {6, QStringLiteral("z")},
                                         {16, QStringLiteral("y")},
                                         {23, QStringLiteral("5")},
                                         {40, QStringLiteral("k")}},
        QStringLiteral("Fake US"));
}
