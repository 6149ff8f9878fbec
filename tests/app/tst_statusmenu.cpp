/*
 * Checks the tray menu that StatusMenuBuilder::rebuild fills and the StatusItem that carries it,
 * with no real tray. The menu tests turn short specs into scripts, rebuild a QMenu from them and
 * compare the text lines that describe makes of it with expected ones. The item tests put a fake
 * status bar in place, drive a StatusItem and read back what reached the fake platform item and
 * how often. The status bar is set through a static call and so is shared by the whole process;
 * tests that install one hold it in a guard that clears it at the end of the scope.
 */
#include "AppTestEnvironment.h"
#include "CapturingLogger.h"
#include "ScriptsManager.h"
#include "StatusItem.h"
#include "StatusMenuBuilder.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QtTest>

namespace {

// "name:category" for a user script, "*name" for a built-in one.
ScriptList makeScripts(const QStringList& specs) {
    ScriptList scripts;
    for (const QString& spec : specs) {
        const bool builtIn = spec.startsWith('*');
        const QString body = builtIn ? spec.mid(1) : spec;
        const QString name = body.section(':', 0, 0);
        auto script = Script::create(name, "echo " + name, builtIn);
        // Everything after the first colon is the category, so "x:A" gives x in A, while "y" and
        // "s0:" both give an empty category.
        script->setCategory(body.section(':', 1));
        scripts.append(script);
    }
    return scripts;
}

// One line per item: "-" a separator; "title [action]" a command or script item, with "=name" for
// a script item's represented object and "(disabled)" for a greyed-out one; "title #tag >
// (submenu title) { ... }" a holder.
QStringList describe(const QMenu& menu) {
    QStringList lines;
    for (const QAction* item : menu.actions()) {
        if (item->isSeparator()) {
            lines << "-";
            continue;
        }
        // A single ampersand in an action's text marks a mnemonic, so a literal one is stored
        // doubled. Undoing that lets the expected lines read as the user sees them: "R&&D" becomes
        // "R&D".
        QString line = item->text().replace("&&", "&");
        const QByteArray action = item->property("action").toByteArray();
        if (!action.isEmpty()) {
            line += " [" + QString::fromUtf8(action) + "]";
        }
        // Tests whether the property was set at all, so a tag of 0 would be printed too.
        if (item->property("tag").isValid()) {
            line += " #" + QString::number(item->property("tag").toInt());
        }
        if (const ScriptPtr script = StatusMenuBuilder::representedScript(item)) {
            line += " =" + script->name();
        }
        if (!item->isEnabled()) {
            line += " (disabled)";
        }
        // No expected line contains "^", so an item that gets a real QAction shortcut fails the
        // comparison. Hot keys are expected as part of the item's text instead.
        if (!item->shortcut().isEmpty()) {
            line += " ^" + item->shortcut().toString();
        }
        if (item->menu()) {
            const QMenu* sub = item->menu();
            // The object name wins over the title. This is how the built-in submenu shows up as
            // "BuiltInScripts" while its item reads "Built in scripts"; category submenus are
            // expected under their title.
            const QString subTitle =
                sub->objectName().isEmpty() ? sub->title().replace("&&", "&") : sub->objectName();
            line += " > (" + subTitle + ") { " + describe(*item->menu()).join(" | ") + " }";
        }
        lines << line;
    }
    return lines;
}

// The fixed block of nine lines that stands before the scripts. Tests also use its size as an
// offset, so a command added to the menu must be added here as well.
const QStringList commandLines = {
    "About Tarnwick [showAbout:]",
    "-",
    "Check Updates… [checkForUpdates:]",
    "Settings… [showSettings:]",
    "Send feedbacks… [sendFeedbacks:]",
    "-",
    "Quit [terminate:]",
    "-",
    "Open scripts window [openMainWindow:]",
};

// Asks a separate ScriptsManager for the categories, so the builder gets the list the
// application's own code would give and the shared manager stays untouched.
QStringList categoriesOf(const ScriptList& scripts) {
    ScriptsManager store;
    store.scripts.set(scripts);
    return store.categories();
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, and calls a slot ending in
// _data first to get the rows for the slot of the same name.
class TestStatusMenu : public QObject {
    Q_OBJECT
private slots:
    void layouts_data();
    void layouts();
    void commandsAndScriptItemsCallTheirHandlers();
    void renamedScriptShowsItsNewNameAtNextOpening();
    void rebuildingReplacesEverything();
    void scriptItemsShowTheirHotKeys();
    void launcherItemAndRecentScripts_data();
    void launcherItemAndRecentScripts();

    void statusItemImageSetBeforeShow();
    void statusItemSameMenuAgainLeavesButtonAlone();
    void statusItemBehaviourFlags_data();
    void statusItemBehaviourFlags();
    void statusItemRemoveThenShowCarriesProperties();
    void statusItemWithoutStatusBarLogs();
};

void TestStatusMenu::layouts_data() {
    QTest::addColumn<QStringList>("scripts");
    QTest::addColumn<bool>("arrange");
    QTest::addColumn<QStringList>("after"); // the lines after the command block

    // No lines are expected after the commands, which also proves that an empty list leaves no
    // separator at the end.
    QTest::newRow("empty library ends with Open scripts window")
        << QStringList() << true << QStringList();
    QTest::newRow("only built-in scripts")
        << QStringList{"*Disk", "*Net info"} << true
        << QStringList{"-", "Built in scripts > (BuiltInScripts) { Disk [execute:] =Disk | Net "
                            "info [execute:] =Net info }"};
    // y stands between x and z in the list but comes last in the menu, since categories go before
    // scripts without one.
    QTest::newRow("arranged: categories then scripts without one")
        << QStringList{"x:A", "y", "z:B"} << true
        << QStringList{"-", "A #10000 > (A) { x [execute:] =x }",
                       "B #10000 > (B) { z [execute:] =z }", "y [execute:] =y"};
    QTest::newRow("arranged without any category is flat")
        << QStringList{"b", "a", "c"} << true
        << QStringList{"-", "b [execute:] =b", "a [execute:] =a", "c [execute:] =c"};
    QTest::newRow("arranging off is flat whatever the categories")
        << QStringList{"x:A", "y", "z:B"} << false
        << QStringList{"-", "x [execute:] =x", "y [execute:] =y", "z [execute:] =z"};
    // ping:Net comes before make:Build in the list, yet Build is expected first, because
    // categories are sorted by name. Inside Net the list order holds: ping, then trace.
    QTest::newRow("full layout: built-in, sorted categories, list order inside, uncategorised last")
        << QStringList{"*Builtin one", "ping:Net",   "make:Build", "free",
                       "trace:Net",    "test:Build", "last"}
        << true
        << QStringList{
               "-",
               "Built in scripts > (BuiltInScripts) { Builtin one [execute:] =Builtin one }",
               "Build #10000 > (Build) { make [execute:] =make | test [execute:] =test }",
               "Net #10000 > (Net) { ping [execute:] =ping | trace [execute:] =trace }",
               "free [execute:] =free",
               "last [execute:] =last"};
    QTest::newRow("built-in scripts only feed their submenu, user scripts keep list order")
        << QStringList{"u1", "*b1", "u2", "*b2"} << false
        << QStringList{
               "-", "Built in scripts > (BuiltInScripts) { b1 [execute:] =b1 | b2 [execute:] =b2 }",
               "u1 [execute:] =u1", "u2 [execute:] =u2"};
    QTest::newRow("ampersands stay literal")
        << QStringList{"R&D:Tools & more"} << true
        << QStringList{"-", "Tools & more #10000 > (Tools & more) { R&D [execute:] =R&D }"};
}

void TestStatusMenu::layouts() {
    QFETCH(QStringList, scripts);
    QFETCH(bool, arrange);
    QFETCH(QStringList, after);
    const ScriptList list = makeScripts(scripts);
    QMenu menu;
    StatusMenuBuilder::Commands commands;
    // Each command in the fixed block gets a handler that does nothing, because an item without
    // one is greyed out and its line would end in "(disabled)". showLauncher stays unset: the
    // launcher item is then left out altogether, not greyed.
    commands.showAbout = [] {};
    commands.checkForUpdates = [] {};
    commands.showSettings = [] {};
    commands.sendFeedbacks = [] {};
    commands.terminate = [] {};
    commands.openMainWindow = [] {};
    commands.execute = [](QAction*) {};
    StatusMenuBuilder::rebuild(menu, list, categoriesOf(list), arrange, commands);
    QCOMPARE(describe(menu), commandLines + after);
}

void TestStatusMenu::commandsAndScriptItemsCallTheirHandlers() {
    const ScriptList list = makeScripts({"one", "two:Cat"});
    QStringList calls;
    StatusMenuBuilder::Commands commands;
    commands.showAbout = [&] { calls << "about"; };
    commands.showSettings = [&] { calls << "settings"; };
    commands.sendFeedbacks = [&] { calls << "feedback"; };
    commands.terminate = [&] { calls << "quit"; };
    commands.openMainWindow = [&] { calls << "open"; };
    commands.execute = [&](QAction* sender) {
        // The handler receives only the action, so the script to run has to be found through it.
        calls << "execute " + StatusMenuBuilder::representedScript(sender)->name();
    };
    // No updater: the item is there but has no handler.
    QMenu menu;
    StatusMenuBuilder::rebuild(menu, list, categoriesOf(list), true, commands);
    // Triggers every item in menu order, one level deep. Separators and the holder add nothing to
    // calls, and "two" runs before "one" because its category submenu stands above the
    // uncategorised scripts.
    for (QAction* item : menu.actions()) {
        item->trigger();
        if (item->menu()) {
            for (QAction* sub : item->menu()->actions()) {
                sub->trigger();
            }
        }
    }
    QCOMPARE(calls, QStringList({"about", "settings", "feedback", "quit", "open", "execute two",
                                 "execute one"}));
    QCOMPARE(menu.actions().at(2)->property("target").toString(), QString("none"));
    // Nothing answers it, so it is greyed out rather than doing nothing when chosen.
    QCOMPARE(describe(menu).at(2), QString("Check Updates… [checkForUpdates:] (disabled)"));
    // Filters on the substring, so this proves that no other top-level item is greyed out.
    QCOMPARE(describe(menu).filter("(disabled)").size(), 1);
}

void TestStatusMenu::renamedScriptShowsItsNewNameAtNextOpening() {
    const ScriptList list = makeScripts({"before"});
    QMenu menu;
    StatusMenuBuilder::rebuild(menu, list, {}, false, {});
    QCOMPARE(describe(menu).last(), QString("before [execute:] =before"));
    // The list holds shared script objects, so the rename needs no new list; the item's text is
    // only expected to follow at the next rebuild.
    list.first()->setName("after");
    StatusMenuBuilder::rebuild(menu, list, {}, false, {});
    QCOMPARE(describe(menu).last(), QString("after [execute:] =after"));
}

void TestStatusMenu::scriptItemsShowTheirHotKeys() {
    // The last name contains a tab. A menu draws what follows a tab in the shortcut column, so the
    // item's text is expected with a space there, while the script keeps its own name.
    const ScriptList list = makeScripts({"*shipped", "bound:Cat", "free", "tab\there"});
    StatusMenuBuilder::Commands commands;
    const QString bound = list.at(1)->id();
    const QString shipped = list.at(0)->id();
    // Looked up by script id. An empty answer means no hot key, and then no tab is added to the
    // text, as "free" shows.
    commands.hotKeyText = [&](const QString& id) {
        return id == bound     ? QString("Ctrl+Shift+K")
               : id == shipped ? QString("Super+F5")
                               : QString();
    };
    QMenu menu;
    StatusMenuBuilder::rebuild(menu, list, categoriesOf(list), true, commands);
    // Skips the command block, whose items are greyed out here for want of handlers.
    const QStringList lines = describe(menu).mid(commandLines.size());
    QCOMPARE(lines,
             (QStringList{"-",
                          "Built in scripts > (BuiltInScripts) { shipped\tSuper+F5 [execute:] "
                          "=shipped }",
                          "Cat #10000 > (Cat) { bound\tCtrl+Shift+K [execute:] =bound }",
                          "free [execute:] =free", "tab here [execute:] =tab\there"}));
}

void TestStatusMenu::launcherItemAndRecentScripts_data() {
    QTest::addColumn<int>("scriptCount");
    QTest::addColumn<bool>("recentShown");
    // The two rows sit on either side of the limit, so a change of the limit by one breaks one of
    // them.
    QTest::newRow("15 scripts: no recent list") << 15 << false;
    QTest::newRow("16 scripts: the recent ones first") << 16 << true;
}

void TestStatusMenu::launcherItemAndRecentScripts() {
    QFETCH(int, scriptCount);
    QFETCH(bool, recentShown);
    QStringList entries;
    for (int i = 0; i < scriptCount; ++i) {
        entries << QString("s%1:").arg(i);
    }
    const ScriptList scripts = makeScripts(entries);
    int launcherCalls = 0;
    StatusMenuBuilder::Commands commands;
    commands.showLauncher = [&] { ++launcherCalls; };
    // Seven recent ones given, newest first: five are listed.
    for (int i : {9, 3, 12, 0, 7, 5, 1}) {
        // The highest index used is 12, so the smaller row with 15 scripts has them all.
        commands.recentScripts.append(scripts.at(i));
    }
    QMenu menu;
    StatusMenuBuilder::rebuild(menu, scripts, {}, false, commands);
    QStringList lines = describe(menu);
    QCOMPARE(lines.mid(0, 2), (QStringList{"Run script… [showLauncher:]", "-"}));
    QVERIFY(lines.at(2).startsWith("About Tarnwick"));
    // The launcher item and its separator move the block down by two, so its last line is at 2 + 9
    // - 1 = 10. It is greyed out because only showLauncher has a handler.
    QCOMPARE(lines.at(2 + commandLines.size() - 1),
             QString("Open scripts window [openMainWindow:] (disabled)"));
    menu.actions().first()->trigger();
    QCOMPARE(launcherCalls, 1);

    const auto items = menu.actions();
    // 2 + 9 + 1 = 12. describe gives one line per action, so the same index serves for both items
    // and lines.
    qsizetype index = 2 + commandLines.size() + 1; // after the separator below the commands
    if (recentShown) {
        // describe prints a titled separator as a plain "-", so the title has to be read from the
        // action itself.
        QVERIFY(items.at(index)->isSeparator());
        QCOMPARE(items.at(index)->text(), QString("Recent"));
        QCOMPARE(lines.mid(index + 1, 6),
                 (QStringList{"s9 [execute:] =s9", "s3 [execute:] =s3", "s12 [execute:] =s12",
                              "s0 [execute:] =s0", "s7 [execute:] =s7", "-"}));
        // Steps over the "Recent" heading, five scripts and the closing separator: 12 + 7 = 19,
        // where the full list starts. Recent scripts are listed there again, hence the full
        // scriptCount below.
        index += 7;
    }
    QCOMPARE(lines.mid(index).size(), scriptCount);
    QCOMPARE(lines.at(index), QString("s0 [execute:] =s0"));
}

void TestStatusMenu::rebuildingReplacesEverything() {
    const ScriptList list = makeScripts({"*b", "x:A", "y:B"});
    QMenu menu;
    for (int i = 0; i < 5; ++i) {
        StatusMenuBuilder::rebuild(menu, list, categoriesOf(list), true, {});
    }
    // The four beyond the commands are the separator, the built-in submenu and the holders for A
    // and B.
    QCOMPARE(menu.actions().size(), commandLines.size() + 4);
    // Submenus of earlier rebuilds are gone, not piled up.
    QCOMPARE(menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly).size(), 3);
}

namespace {

// Counts calls across all items of one bar. It belongs to the bar, not to an item, so the counts
// outlive a removed item.
struct FakeItemLog {
    int titleSets = 0;
    int imageSets = 0;
    int menuSets = 0;
    int created = 0;
    int removed = 0;
};

// Stands in for the tray's item: it keeps the last value of each setter for the tests to read and
// shows nothing. It holds the log by reference, so the bar that owns the log must outlive it.
class FakePlatformItem : public StatusItem::PlatformItem {
public:
    explicit FakePlatformItem(FakeItemLog& log) : log(log) {}
    QString buttonTitle() const override { return title; }
    void setButtonTitle(const QString& t) override {
        title = t;
        ++log.titleSets;
    }
    QString buttonImage() const override { return image; }
    void setButtonImage(const QString& i, bool t) override {
        image = i;
        isTemplate = t;
        ++log.imageSets;
    }
    void setButtonTarget(QObject* t, const QByteArray& a) override {
        target = t;
        action = a;
    }
    void setMenu(QObject* m) override {
        menu = m;
        // Counted even when the menu is the same as before, so a repeated call can be told from a
        // skipped one.
        ++log.menuSets;
    }
    void setBehavior(int f) override { flags = f; }
    void setVisible(bool v) override { visible = v; }

    FakeItemLog& log;
    QString title;
    QString image;
    bool isTemplate = false;
    QObject* target = nullptr;
    QByteArray action;
    QObject* menu = nullptr;
    // No combination of flags gives -1, so reading 0 later proves that setBehavior was really
    // called.
    int flags = -1;
    bool visible = false;
};

class FakeStatusBar : public StatusItem::StatusBar {
public:
    std::unique_ptr<StatusItem::PlatformItem> statusItem(int length) override {
        lastLength = length;
        ++log.created;
        return std::make_unique<FakePlatformItem>(log);
    }
    // Only counts; the item belongs to the caller through the unique_ptr that statusItem returned.
    void removeStatusItem(StatusItem::PlatformItem&) override { ++log.removed; }
    FakeItemLog log;
    int lastLength = 0;
};

// Installs a fresh fake bar for one scope. Declare it before the StatusItem, as the tests do:
// locals are destroyed in reverse order, so the item goes while the bar and its log still exist.
struct InstalledBar {
    InstalledBar() : bar(std::make_shared<FakeStatusBar>()) { StatusItem::setSystemStatusBar(bar); }
    ~InstalledBar() { StatusItem::setSystemStatusBar(nullptr); }
    std::shared_ptr<FakeStatusBar> bar;
};

FakePlatformItem* fake(const StatusItem& item) {
    // The cast is unchecked: it holds only for items made by FakeStatusBar, and the result is null
    // before show() and after remove().
    return static_cast<FakePlatformItem*>(item.statusItem());
}

} // namespace

void TestStatusMenu::statusItemImageSetBeforeShow() {
    InstalledBar installed;
    StatusItem item;
    item.setImage(QString(":/icons/Little.svg"));
    // Setting the image only stores it; the platform item is first created by show(), which then
    // hands the stored image over.
    QVERIFY(item.statusItem() == nullptr);
    QCOMPARE(installed.bar->log.created, 0);
    item.show();
    QCOMPARE(installed.bar->lastLength, StatusItem::variableLength);
    QCOMPARE(fake(item)->image, QString(":/icons/Little.svg"));
    QVERIFY(fake(item)->isTemplate);
    QVERIFY(fake(item)->visible);
    item.show(); // a second show creates nothing new
    QCOMPARE(installed.bar->log.created, 1);
    item.hide();
    // Hiding keeps the platform item and only turns its visibility off, so it can still be read
    // here.
    QVERIFY(!fake(item)->visible);
}

void TestStatusMenu::statusItemSameMenuAgainLeavesButtonAlone() {
    InstalledBar installed;
    StatusItem item;
    QMenu menu;
    item.setTitle(QString("Tarnwick"));
    item.setImage(QString("a.svg"));
    item.show();
    item.setMenu(&menu);
    // Taken after the first setMenu, so that the comparisons below measure the second call alone.
    const int titles = installed.bar->log.titleSets;
    const int images = installed.bar->log.imageSets;
    const int menus = installed.bar->log.menuSets;
    item.setMenu(&menu);
    QCOMPARE(installed.bar->log.titleSets, titles);
    QCOMPARE(installed.bar->log.imageSets, images);
    QCOMPARE(installed.bar->log.menuSets, menus + 1);
    QCOMPARE(fake(item)->menu, &menu);
}

void TestStatusMenu::statusItemBehaviourFlags_data() {
    QTest::addColumn<bool>("removeAllowed");
    QTest::addColumn<bool>("quitOnRemove");
    QTest::addColumn<int>("flags");
    QTest::newRow("neither") << false << false << 0;
    QTest::newRow("removal") << true << false << 2;
    QTest::newRow("termination") << false << true << 4;
    // The flags combine as bits: 2 for removal and 4 for termination give 6.
    QTest::newRow("both") << true << true << 6;
}

void TestStatusMenu::statusItemBehaviourFlags() {
    QFETCH(bool, removeAllowed);
    QFETCH(bool, quitOnRemove);
    QFETCH(int, flags);
    InstalledBar installed;
    StatusItem item;
    item.show();
    // Set after show(), so each change has to reach a platform item that already exists.
    item.setRemoveAllowed(removeAllowed);
    item.setQuitApplicationOnRemove(quitOnRemove);
    QCOMPARE(item.behaviorFlags(), flags);
    QCOMPARE(fake(item)->flags, flags);
}

void TestStatusMenu::statusItemRemoveThenShowCarriesProperties() {
    InstalledBar installed;
    StatusItem item;
    QMenu menu;
    QObject target;
    item.show();
    item.setTitle(QString("T"));
    item.setImage(QString("i.svg"));
    item.setTarget(&target);
    // The fake just stores the slot's name, so nothing is invoked on target, which lives on the
    // stack.
    item.setAction("deleteLater");
    item.setMenu(&menu);
    item.setRemoveAllowed(true);
    item.remove();
    QVERIFY(item.statusItem() == nullptr);
    QCOMPARE(installed.bar->log.removed, 1);
    item.show();
    QCOMPARE(installed.bar->log.created, 2);
    // The second show() made a new fake that started with empty values, so all that is read from
    // here on was kept by the StatusItem and applied again.
    QCOMPARE(fake(item)->title, QString("T"));
    QCOMPARE(fake(item)->image, QString("i.svg"));
    QCOMPARE(fake(item)->target, &target);
    QCOMPARE(fake(item)->action, QByteArray("deleteLater"));
    QCOMPARE(fake(item)->menu, &menu);
    QCOMPARE(fake(item)->flags, 2);
}

void TestStatusMenu::statusItemWithoutStatusBarLogs() {
    StatusItem::setSystemStatusBar(nullptr);
    // Must exist before the calls that log, or their messages would be missed.
    ScopedLogCapture capture;
    StatusItem item;
    item.setTitle(QString("x"));
    item.show();
    QVERIFY(item.statusItem() == nullptr);
    // One error in total for setTitle and show together, and show() leaves no platform item
    // behind.
    QCOMPARE(capture->errors().size(), 1);
}

// QMenu is a widget and needs a QApplication, which this macro creates when the test is built with
// Qt Widgets; a guiless main would not do.
QTEST_MAIN(TestStatusMenu)
#include "tst_statusmenu.moc"
