// The Scripts pane's choices reach the status menu the next time it is built.
#include "AppConfig.h"
#include "ScriptsManager.h"
#include "ScriptsPreferences.h"
#include "SettingsTestEnvironment.h"
#include "StatusMenuBuilder.h"
#include "UserDefaults.h"

#include <QCheckBox>
#include <QMenu>
#include <QtTest>

namespace {

// The category preference is read anew on each call, while the built-in scripts arrive through the
// store's list.
void rebuild(QMenu& menu, ScriptsManager& store) {
    StatusMenuBuilder::rebuild(menu, store.scripts.value(), store.categories(),
                               UserDefaults::standard().boolValue("ArrangeScriptMenuByCategories"),
                               {});
}

// Finds the submenu by its object name, so its title is free to change. Gives null when the menu
// has none.
QMenu* builtInSubmenu(const QMenu& menu) {
    for (QAction* item : menu.actions()) {
        if (item->menu() && item->menu()->objectName() == "BuiltInScripts") {
            return item->menu();
        }
    }
    return nullptr;
}

int categoryHolders(const QMenu& menu) {
    int count = 0;
    for (QAction* item : menu.actions()) {
        // An action without the property gives 0 here.
        if (item->property("tag").toInt() == StatusMenuBuilder::categoryTag) {
            ++count;
        }
    }
    return count;
}

void click(QCheckBox* box) {
    box->window()->show();
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

} // namespace

class TestSettingsMenu : public QObject {
    Q_OBJECT
private slots:
    void menuFollowsTheScriptsPane();
};

void TestSettingsMenu::menuFollowsTheScriptsPane() {
    SettingsTestEnvironment env;
    // The built-in scripts come from the source tree, so the environment variable has to be set
    // for the run.
    AppConfig::setResourcesDirectoryOverride(qEnvironmentVariable("TARNWICK_SOURCE_DIR") +
                                             "/resources");
    ScriptsManager store;
    auto tools = Script::create("Clean", "echo clean", false);
    tools->setCategory("Tools");
    auto notes = Script::create("Notes", "echo notes", false);
    notes->setCategory("Writing");
    store.scripts.set({tools, notes});
    // Declared after the store it points to, so it is destroyed first.
    ScriptsPreferences pane(&store);
    QMenu menu;

    rebuild(menu, store);
    QVERIFY(!builtInSubmenu(menu));
    QCOMPARE(categoryHolders(menu), 0);

    click(pane.includeBuiltInScriptsCheckBox());
    rebuild(menu, store);
    // Looked up again after each rebuild, since an older pointer may belong to a submenu that is
    // gone.
    QMenu* builtIns = builtInSubmenu(menu);
    QVERIFY(builtIns);
    QVERIFY(!builtIns->actions().isEmpty());

    click(pane.arrangeByCategoriesCheckBox());
    rebuild(menu, store);
    // One holder each for Tools and Writing; the built-ins, still switched on, add none.
    QCOMPARE(categoryHolders(menu), 2);

    // Unticking both boxes must bring back the menu of the start.
    click(pane.includeBuiltInScriptsCheckBox());
    click(pane.arrangeByCategoriesCheckBox());
    rebuild(menu, store);
    QVERIFY(!builtInSubmenu(menu));
    QCOMPARE(categoryHolders(menu), 0);
    // The override is not part of the environment, so it is cleared by hand.
    AppConfig::setResourcesDirectoryOverride({});
}

QTEST_MAIN(TestSettingsMenu)
#include "tst_settingsmenu.moc"
