#pragma once

#include "KeymapBackend.h"

#include <QString>

struct xkb_context;

// The keyboard layout of a session without X11: compiled by xkbcommon from the keyboard
// settings (the XKB_DEFAULT_* environment, else /etc/default/keyboard, else the library's
// default). It sees no layout changes.
class XkbRulesKeymapBackend : public KeymapBackend {
public:
    struct Names {
        QString rules, model, layout, variant, options;
    };

    XkbRulesKeymapBackend();
    explicit XkbRulesKeymapBackend(const Names& names);
    ~XkbRulesKeymapBackend() override;
    XkbRulesKeymapBackend(const XkbRulesKeymapBackend&) = delete;
    XkbRulesKeymapBackend& operator=(const XkbRulesKeymapBackend&) = delete;

    std::shared_ptr<const KeyLayoutData> currentLayoutData() override { return data; }

    // The names of /etc/default/keyboard (or another file in its format); empty when absent.
    static Names readDefaultKeyboardFile(const QString& path);

private:
    void compile(const Names* names);

    xkb_context* context = nullptr;
    std::shared_ptr<const KeyLayoutData> data;
};
