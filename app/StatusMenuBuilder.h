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
        std::function<void()> showAbout;
        std::function<void()> checkForUpdates; // none: the item has no target and is disabled
        std::function<void()> showSettings;
        std::function<void()> sendFeedbacks;
        std::function<void()> terminate;
        std::function<void()> openMainWindow;
        std::function<void(QAction* sender)> execute;
    };

    static constexpr int categoryTag = 10000;

    static void rebuild(QMenu& menu, const ScriptList& scripts, const QStringList& categories,
                        bool arrangeByCategories, const Commands& commands);

    // The script that a script item represents (null for any other item).
    static ScriptPtr representedScript(const QAction* item);
    // A title as the menu shows it, "&" kept literal.
    static QString menuTitle(const QString& text);
};
