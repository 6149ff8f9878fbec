#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

// Whether the quick launcher's hot key could be registered, as the application found when it
// last tried: the settings pane shows a refusal as it shows a script's. One per program.
class LauncherHotKeyStatus : public QObject {
    Q_OBJECT
public:
    struct Refusal {
        QString key;
        std::uint64_t modifiers = 0; // the stored flags, as in "HotKeys.json"
        QString reason; // why, a clause ("another application already uses this combination")
        bool operator==(const Refusal&) const = default;
    };

    static LauncherHotKeyStatus& shared();

    // The last registration's refusal; none when it worked or no hot key is set.
    std::optional<Refusal> refusal() const { return refusalValue; }
    // Set by whoever registers the hot key; every call notifies `changed`.
    void report(std::optional<Refusal> refusal);

signals:
    void changed();

private:
    std::optional<Refusal> refusalValue;
};
