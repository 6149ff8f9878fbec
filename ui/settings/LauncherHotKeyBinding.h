#pragma once

#include "HVHotKeyFieldDelegate.h"
#include "LauncherHotKeyStatus.h"

#include <QObject>
#include <QPointer>

class HVHotKeyField;
class QLabel;

// Keeps a hot-key field and the quick launcher's hot-key preference in agreement: a recorded
// combination is stored, a cleared one removed, and a change made elsewhere is shown. A
// combination that cannot be registered is told on `message`, as a script's is: one just
// recorded is not kept (the field must not show it as if it worked); one stored before (taken
// by another program since) stays stored, shown with the line.
class LauncherHotKeyBinding : public QObject, public HVHotKeyFieldDelegate {
public:
    LauncherHotKeyBinding(HVHotKeyField* field, QLabel* message);

    void hotKeyFieldDidClear(HVHotKeyField* field) override;
    void hotKeyFieldDidRecord(HVHotKeyField* field) override;
    void hotKeyFieldDidCancel(HVHotKeyField* field) override;

private:
    void showStored();
    void statusChanged();
    void showRefusal(const std::optional<LauncherHotKeyStatus::Refusal>& refusal);

    HVHotKeyField* field;
    QPointer<QLabel> message;
    // Set while the combination the user just recorded is stored (and registered).
    bool recording = false;
    // Set while a refused combination is forgotten: the status that follows is ours.
    bool forgetting = false;
};
