#pragma once

#include "HVHotKeyFieldDelegate.h"

#include <QObject>

class HVHotKeyField;

// Keeps a hot-key field and the quick launcher's hot-key preference in agreement: a recorded
// combination is stored, a cleared one removed, and a change made elsewhere is shown.
class LauncherHotKeyBinding : public QObject, public HVHotKeyFieldDelegate {
public:
    explicit LauncherHotKeyBinding(HVHotKeyField* field);

    void hotKeyFieldDidClear(HVHotKeyField* field) override;
    void hotKeyFieldDidRecord(HVHotKeyField* field) override;
    void hotKeyFieldDidCancel(HVHotKeyField* field) override;

private:
    void showStored();

    HVHotKeyField* field;
};
