/*
 * Rebuilds the whole status menu from the library's current scripts and a set of callbacks.
 * rebuild empties the menu, then adds the commands and the recent, built-in and user scripts. A
 * script item carries its ScriptPtr as data, and a click passes the item to the execute callback,
 * whose receiver gets the script back through representedScript. Command, script and category
 * titles go through menuTitle, so a comparison with an item's text must use the escaped form too.
 */
#include "StatusMenuBuilder.h"

#include <QAction>
#include <QCoreApplication>
#include <QMap>
#include <QMenu>
#include <QVariant>

namespace {

QString localized(const char* text) {
    return QCoreApplication::translate("StatusMenu", text);
}

QAction* addCommand(QMenu& menu, const QString& title, const char* actionName,
                    const std::function<void()>& handler) {
    auto* item = menu.addAction(StatusMenuBuilder::menuTitle(title));
    item->setProperty("action", QByteArray(actionName));
    if (handler) {
        // The item is the connection's context, so deleting it at the next rebuild drops the
        // connection too. The handler is captured by value because the Commands object may be gone
        // by the time of the click.
        QObject::connect(item, &QAction::triggered, item, [handler] { handler(); });
    } else {
        // No target: the command finds no handler, so it is shown greyed out, as a menu does
        // with an item that nothing answers.
        item->setProperty("target", QStringLiteral("none"));
        item->setEnabled(false);
    }
    return item;
}

QAction* addScriptItem(QMenu& menu, const ScriptPtr& script,
                       const StatusMenuBuilder::Commands& commands) {
    const QString hotKey = commands.hotKeyText ? commands.hotKeyText(script->id()) : QString();
    auto* item = menu.addAction(StatusMenuBuilder::scriptItemTitle(script->name(), hotKey));
    item->setProperty("action", QByteArray("execute:"));
    // The item shares ownership of the script, so a click still finds it if the library drops it
    // before the next rebuild.
    item->setData(QVariant::fromValue(script));
    if (commands.execute) {
        auto execute = commands.execute;
        QObject::connect(item, &QAction::triggered, item, [execute, item] { execute(item); });
    }
    return item;
}

} // namespace

QString StatusMenuBuilder::menuTitle(const QString& text) {
    QString escaped = text;
    // A single ampersand would mark the next letter as a mnemonic: "R&D" becomes "R&&D", which the
    // menu draws as "R&D".
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return escaped;
}

QString StatusMenuBuilder::scriptItemTitle(const QString& name, const QString& hotKey) {
    // A tab in the name itself would start the shortcut column early.
    QString title = menuTitle(name);
    // Done before the hot key is added, because its separator is a tab as well.
    title.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return hotKey.isEmpty() ? title : title + QLatin1Char('\t') + hotKey;
}

ScriptPtr StatusMenuBuilder::representedScript(const QAction* item) {
    // Commands, separators and submenu holders carry no script as data, so they end here.
    if (!item || !item->data().canConvert<ScriptPtr>()) {
        return nullptr;
    }
    return item->data().value<ScriptPtr>();
}

void StatusMenuBuilder::rebuild(QMenu& menu, const ScriptList& scripts,
                                const QStringList& categories, bool arrangeByCategories,
                                const Commands& commands) {
    // Submenus and items made by the last rebuild are owned by the menu: drop them now.
    menu.clear();
    // clear() deletes the actions the menu owns, but a submenu is a child widget of its own and
    // would pile up with each rebuild. Anything nested deeper goes with its parent, so direct
    // children are enough.
    for (QMenu* submenu : menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
        delete submenu;
    }

    if (commands.showLauncher) {
        addCommand(menu, localized("Run script…"), "showLauncher:", commands.showLauncher);
        menu.addSeparator();
    }
    addCommand(menu, localized("About Tarnwick"), "showAbout:", commands.showAbout);
    menu.addSeparator();
    addCommand(menu, localized("Check Updates…"), "checkForUpdates:", commands.checkForUpdates);
    addCommand(menu, localized("Settings…"), "showSettings:", commands.showSettings);
    addCommand(menu, localized("Send feedbacks…"), "sendFeedbacks:", commands.sendFeedbacks);
    menu.addSeparator();
    addCommand(menu, localized("Quit"), "terminate:", commands.terminate);
    menu.addSeparator();
    addCommand(menu, localized("Open scripts window"), "openMainWindow:", commands.openMainWindow);

    if (scripts.isEmpty()) {
        return;
    }
    menu.addSeparator();

    // With a threshold of 15 the section first appears at 16 scripts. A script listed here also
    // keeps its usual place further down.
    if (scripts.size() > recentThreshold && !commands.recentScripts.isEmpty()) {
        menu.addSection(localized("Recent"));
        for (const ScriptPtr& script : commands.recentScripts.mid(0, recentCount)) {
            addScriptItem(menu, script, commands);
        }
        menu.addSeparator();
    }

    ScriptList builtIns;
    ScriptList userScripts;
    for (const ScriptPtr& script : scripts) {
        (script->builtIn() ? builtIns : userScripts).append(script);
    }
    if (!builtIns.isEmpty()) {
        // A Qt submenu's title is its holder's text: the name "BuiltInScripts" is its object name.
        auto* submenu = new QMenu(&menu);
        submenu->setObjectName(QStringLiteral("BuiltInScripts"));
        for (const ScriptPtr& script : builtIns) {
            addScriptItem(*submenu, script, commands);
        }
        QAction* holder = menu.addMenu(submenu);
        holder->setText(menuTitle(localized("Built in scripts")));
    }
    if (userScripts.isEmpty()) {
        return;
    }

    if (arrangeByCategories && !categories.isEmpty()) {
        QList<QAction*> holders;
        for (const QString& category : categories) {
            // Holders start as plain items in the order of the given categories; one gets its
            // submenu below when a user script belongs to its category.
            QAction* holder = menu.addAction(menuTitle(category));
            holder->setProperty("tag", categoryTag);
            holders.append(holder);
        }
        // The scripts of each category in list order; each fills its category's holder.
        QMap<QString, ScriptList> groups;
        for (const ScriptPtr& script : userScripts) {
            groups[script->category()].append(script);
        }
        // QMap gives its keys in sorted order, which does not affect the menu, since the holders
        // already fix the positions. Scripts without a category are left for the loop after this
        // one.
        for (const QString& category : groups.keys()) {
            if (category.isEmpty()) {
                continue;
            }
            for (QAction* holder : holders) {
                // The holder's text is already escaped, so the category must be escaped before
                // comparing: "Q&A" stands in the holder as "Q&&A".
                if (holder->property("tag").toInt() == categoryTag &&
                    holder->text() == menuTitle(category)) {
                    auto* submenu = new QMenu(menuTitle(category), &menu);
                    for (const ScriptPtr& script : groups.value(category)) {
                        addScriptItem(*submenu, script, commands);
                    }
                    holder->setMenu(submenu);
                    break;
                }
            }
        }
        for (const ScriptPtr& script : groups.value(QString())) {
            addScriptItem(menu, script, commands);
        }
        return;
    }
    for (const ScriptPtr& script : userScripts) {
        addScriptItem(menu, script, commands);
    }
}
