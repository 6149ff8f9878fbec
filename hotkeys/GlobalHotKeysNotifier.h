#pragma once

#include <QObject>

// Tells the hot-key field that what GlobalHotKeysAvailability answers may have changed (the
// desktop bound, refused or changed the shortcuts, or closed their session). Main thread only.
class GlobalHotKeysNotifier : public QObject {
    Q_OBJECT
public:
    static GlobalHotKeysNotifier& shared();

signals:
    void changed();

private:
    GlobalHotKeysNotifier() = default;
};
