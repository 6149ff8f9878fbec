#pragma once

#include "ScriptsManager.h"

#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QMenu;
class QObject;

// Fills the status menu from the library: the application's commands, then the built-in
// scripts in a submenu, then the user's scripts, flat or in one submenu per category.
//
// Every item carries, for callers and tests, the dynamic properties "action" (the command name,
// for example "execute:"; absent on submenu holders) and "tag" (10000 on category holders);
// a script item's data() is its ScriptPtr.
class StatusMenuBuilder {
public:
    struct Commands {
        // "Run script…" at the top of the menu; none: no such item.
        std::function<void()> showLauncher;
        // The scripts run most recently, newest first: listed under "Recent" when the library
        // has more than `recentThreshold` scripts.
        ScriptList recentScripts;
        std::function<void()> showAbout;
        std::function<void()> checkForUpdates; // none: the item has no target and is disabled
        std::function<void()> showSettings;
        std::function<void()> sendFeedbacks;
        std::function<void()> terminate;
        std::function<void()> openMainWindow;
        std::function<void(QAction* sender)> execute;
        // A script's hot key as menus show shortcuts ("Ctrl+Shift+K"), empty without one. Shown
        // right-aligned beside the name; the menu does not take the key.
        std::function<QString(const QString& scriptId)> hotKeyText;
    };

    static constexpr int categoryTag = 10000;
    static constexpr int recentThreshold = 15;
    static constexpr int recentCount = 5;

    static void rebuild(QMenu& menu, const ScriptList& scripts, const QStringList& categories,
                        bool arrangeByCategories, const Commands& commands);

    // The script that a script item represents (null for any other item).
    static ScriptPtr representedScript(const QAction* item);
    // A title as the menu shows it, "&" kept literal.
    static QString menuTitle(const QString& text);
    // A script item's title: its name, then a tab and the hot key when it has one (a menu draws
    // what follows the tab in its shortcut column).
    static QString scriptItemTitle(const QString& name, const QString& hotKey);
};
