#pragma once

class HVHotKeyField;

// Told by a hot-key field when its hot key was cleared (a recording started, or the reset
// button was used) and when a recording ended with a key (read `key` and `modifiers` then).
class HVHotKeyFieldDelegate {
public:
    virtual ~HVHotKeyFieldDelegate() = default;
    virtual void hotKeyFieldDidClear(HVHotKeyField* field) = 0;
    virtual void hotKeyFieldDidRecord(HVHotKeyField* field) = 0;
    // A recording was cancelled (Escape, or the application lost the focus); the field shows
    // its previous hot key again.
    virtual void hotKeyFieldDidCancel(HVHotKeyField* field) { (void)field; }
};
