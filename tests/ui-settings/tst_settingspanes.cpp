/*
 * Drives the settings panes from both sides: as a user, with clicks and keys, and from outside,
 * through UserDefaults, notifications, signals and files, and then compares the boxes and labels
 * with what is stored. Fakes stand in for the login service and the updater where a test has to
 * force a state or count calls, while the autostart tests run the real service on files in the
 * private home. init() builds a new environment for each test, so no preference carries over. The
 * overrides for the resources folder and the executable path are not part of it, so each test that
 * sets one clears it at its end.
 */
#include "AppConfig.h"
#include "AutoLaunch.h"
#include "AutoLaunchService.h"
#include "AutostartWatcher.h"
#include "BuiltInThemes.h"
#include "CapturingLogger.h"
#include "DistributedNotificationsObserver.h"
#include "GeneralPreferences.h"
#include "HVCodeEditorTextView.h"
#include "NotificationCenter.h"
#include "ScriptsManager.h"
#include "ScriptsPreferences.h"
#include "SettingsEnvironment.h"
#include "SettingsTestEnvironment.h"
#include "SyntaxHighlightPreferences.h"
#include "ThemePreview.h"
#include "UpdatePreferences.h"
#include "Updater.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <algorithm>
#include <memory>

namespace {

// Launch at login as the pane sees it; `refuses` makes every change fail, as a read-only
// autostart folder would.
class FakeLaunchAtLogin : public LaunchAtLoginService {
public:
    bool enabled = false;
    bool refuses = false;
    int changes = 0;
    QString folder;

    bool isEnabled() const override { return enabled; }
    // Counts before looking at `refuses`, so a failed attempt shows in `changes` too. Nothing is
    // returned or thrown: a caller learns of the refusal only by asking isEnabled() again.
    void setEnabled(bool value) override {
        ++changes;
        if (!refuses) {
            enabled = value;
        }
    }
    // The tests post this same name on the distributed centre to play a change made by another
    // program.
    QString changeNotificationName() const override { return "test.loginItemsChanged"; }
    QString itemsFolder() const override { return folder; }
};

// Keeps the updater's state in memory. checkForUpdates() only counts and leaves `last` alone, so a
// test sets the date itself and emits stateChanged().
class FakeUpdater : public UpdaterService {
public:
    bool automatic = true;
    int checks = 0;
    // No value stands for an updater that has never checked, which the pane shows as "Never".
    std::optional<QDateTime> last;

    bool automaticallyChecksForUpdates() const override { return automatic; }
    // Signals on each call, also when the value stays the same. A pane that wrote the value back
    // from its stateChanged() handler would go round without end.
    void setAutomaticallyChecksForUpdates(bool value) override {
        automatic = value;
        emit stateChanged();
    }
    void checkForUpdates() override { ++checks; }
    std::optional<QDateTime> lastUpdateCheckDate() const override { return last; }
};

// Shows the window first, so that the button has its final size when the position is worked out.
// The click lands 8 pixels from the left edge at half height, because a check box reacts on its
// indicator and text only, and the middle of a stretched box may be empty space.
void clickBox(QAbstractButton* box) {
    box->window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(box->window()));
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

// The cast gives an int, since the results are compared with int literals and variables.
int builtInCount(const ScriptsManager& store) {
    const ScriptList& list = store.scripts.value();
    return static_cast<int>(
        std::count_if(list.cbegin(), list.cend(), [](const ScriptPtr& s) { return s->builtIn(); }));
}

} // namespace

class TestSettingsPanes : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init() and cleanup() around each data row as well, so the rows of one test do
    // not see each other's preferences.
    void init() { env = std::make_unique<SettingsTestEnvironment>(); }
    void cleanup() { env.reset(); }

    void generalSynchronisesWhenLoaded_data();
    void generalSynchronisesWhenLoaded();
    void generalTickingAppliesTheChoice();
    void generalFollowsOutsideChanges();
    void generalShowsAFailedChange();
    void generalOpensTheAutostartFolder();
    void generalWithoutServiceIsDisabled();
    void generalWritesAndRemovesTheAutostartEntry();
    void generalFollowsTheAutostartEntryOnDisk();
    void autostartWatcherPostsOnlyForTheEntry();

    void updateFollowsTheUpdater();
    void updateCheckNow();
    void updateWithoutUpdater();
    void updateLastCheckText();

    void scriptsBuiltInsComeAndGo();
    void scriptsBuiltInsAreNotListedTwice();
    void scriptsArrangeByCategories();

    void syntaxListsTheSortedThemes();
    void syntaxChoosingAThemeWritesThePreference();
    void syntaxFollowsOutsideChanges();
    void syntaxPreviewShowsTheTheme_data();
    void syntaxPreviewShowsTheTheme();
    void syntaxPreviewColoursTheSample();
    void syntaxHighlightingChoices_data();
    void syntaxHighlightingChoices();

private:
    std::unique_ptr<SettingsTestEnvironment> env;
};

// --- General -------------------------------------------------------------------------------

void TestSettingsPanes::generalSynchronisesWhenLoaded_data() {
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("loginItem");
    QTest::newRow("removed from the login items elsewhere") << true << false;
    QTest::newRow("added elsewhere") << false << true;
    QTest::newRow("in agreement, on") << true << true;
    QTest::newRow("in agreement, off") << false << false;
}

void TestSettingsPanes::generalSynchronisesWhenLoaded() {
    QFETCH(bool, stored);
    QFETCH(bool, loginItem);
    // Stored before the pane is built, because it is the constructor that brings the preference
    // and the login item together.
    UserDefaults::standard().setValue("LaunchAtStartup", stored);
    auto service = std::make_shared<FakeLaunchAtLogin>();
    service->enabled = loginItem;
    GeneralPreferences pane(service);
    // The login item wins and the preference is only a copy of it: with stored = true and
    // loginItem = false, both the preference and the box must end up false.
    QCOMPARE(UserDefaults::standard().boolValue("LaunchAtStartup"), loginItem);
    QCOMPARE(pane.launchAtStartupCheckBox()->isChecked(), loginItem);
    QCOMPARE(service->changes, 0); // loading only reads the login items
}

void TestSettingsPanes::generalTickingAppliesTheChoice() {
    auto service = std::make_shared<FakeLaunchAtLogin>();
    GeneralPreferences pane(service);
    QCOMPARE(pane.toolbarItemIdentifier(), QString("GeneralPreference"));
    clickBox(pane.launchAtStartupCheckBox());
    QVERIFY(service->enabled);
    QVERIFY(UserDefaults::standard().boolValue("LaunchAtStartup"));
    QVERIFY(pane.launchAtStartupCheckBox()->isChecked());
    clickBox(pane.launchAtStartupCheckBox());
    QVERIFY(!service->enabled);
    QVERIFY(!UserDefaults::standard().boolValue("LaunchAtStartup"));
    // Two clicks, two calls. If the pane also called the service when it sets the box from code,
    // the count would be higher.
    QCOMPARE(service->changes, 2);
    QVERIFY(pane.errorLabel()->isHidden());
}

void TestSettingsPanes::generalFollowsOutsideChanges() {
    auto service = std::make_shared<FakeLaunchAtLogin>();
    service->enabled = true;
    // Counted relative to what is there already, because the distributed centre is shared by the
    // whole process.
    const std::size_t before = NotificationCenter::distributedCenter().observerCount();
    {
        GeneralPreferences pane(service);
        QVERIFY(pane.launchAtStartupCheckBox()->isChecked());
        QCOMPARE(NotificationCenter::distributedCenter().observerCount(), before + 1);
        // Changed in the fake directly, which tells nobody. The box must therefore stay ticked
        // through the unrelated notification, although the service already says off.
        service->enabled = false;
        // Another notification leaves the pane alone.
        NotificationCenter::distributedCenter().post("test.somethingElse");
        QVERIFY(pane.launchAtStartupCheckBox()->isChecked());
        NotificationCenter::distributedCenter().post("test.loginItemsChanged");
        QVERIFY(!pane.launchAtStartupCheckBox()->isChecked());
        QVERIFY(!UserDefaults::standard().boolValue("LaunchAtStartup"));
        // Following a change from outside must not write it back to the service.
        QCOMPARE(service->changes, 0);
    }
    // The registration goes with the pane.
    QCOMPARE(NotificationCenter::distributedCenter().observerCount(), before);
    // With the pane destroyed, this would call into a dead object if its observer were still
    // registered.
    NotificationCenter::distributedCenter().post("test.loginItemsChanged");
}

void TestSettingsPanes::generalShowsAFailedChange() {
    auto service = std::make_shared<FakeLaunchAtLogin>();
    service->refuses = true;
    GeneralPreferences pane(service);
    clickBox(pane.launchAtStartupCheckBox());
    // One attempt only: putting the box back after the refusal must not call setEnabled() a second
    // time.
    QCOMPARE(service->changes, 1);
    // The box and the preference show the real state, and the user is told.
    QVERIFY(!pane.launchAtStartupCheckBox()->isChecked());
    QVERIFY(!UserDefaults::standard().boolValue("LaunchAtStartup"));
    // isVisible() can hold here only because clickBox() has shown the window. isHidden(), used
    // where the label must be away, speaks for the label alone.
    QVERIFY(pane.errorLabel()->isVisible());
    QVERIFY(pane.errorLabel()->text().contains("could not be added"));
    // The next change that succeeds has to take the old message away.
    service->refuses = false;
    clickBox(pane.launchAtStartupCheckBox());
    QVERIFY(service->enabled);
    QVERIFY(pane.errorLabel()->isHidden());
}

void TestSettingsPanes::generalOpensTheAutostartFolder() {
    auto service = std::make_shared<FakeLaunchAtLogin>();
    service->folder = env->path(".config/autostart");
    QList<QUrl> opened;
    // The opener is passed in so that no file manager starts during the test; its return value
    // tells whether the folder could be opened. `opened` is captured by reference and is declared
    // first, so it outlives the pane.
    GeneralPreferences pane(service, [&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    // The folder is missing at first and a directory after the click, so the button has to create
    // it.
    QVERIFY(!QFileInfo::exists(service->folder));
    clickBox(pane.openSystemSettingsButton());
    QCOMPARE(opened, QList<QUrl>({QUrl::fromLocalFile(service->folder)}));
    QVERIFY(QFileInfo(service->folder).isDir());
    QVERIFY(pane.errorLabel()->isHidden());

    // Without a file manager the user is told, and the log has it.
    ScopedLogCapture capture(LogLevel::error);
    // Same service and folder, which exists by now, so the failure comes from the opener alone.
    GeneralPreferences refused(service, [](const QUrl&) { return false; });
    clickBox(refused.openSystemSettingsButton());
    QVERIFY(refused.errorLabel()->isVisible());
    QVERIFY(refused.errorLabel()->text().contains(service->folder));
    // The capture started after the first pane's click, so the count covers the refused opening
    // only.
    QCOMPARE(capture->errors().size(), 1);
}

void TestSettingsPanes::generalWithoutServiceIsDisabled() {
    GeneralPreferences pane(nullptr);
    QVERIFY(!pane.launchAtStartupCheckBox()->isEnabled());
    QVERIFY(!pane.openSystemSettingsButton()->isEnabled());
    // Called directly, because disabled controls would swallow a click. Without a service each of
    // these must do nothing.
    pane.launchAtStartup();
    pane.openSystemSettings();
    pane.updateLaunchAtStartupState();
    // contains() tells a key that was never written from one stored as false.
    QVERIFY(!UserDefaults::standard().contains("LaunchAtStartup"));
}

void TestSettingsPanes::generalWritesAndRemovesTheAutostartEntry() {
    // Fixes the path that is expected after Exec= below. The empty override at the end takes it
    // back for the tests that follow.
    AutoLaunch::setExecutablePathOverride("/opt/tarnwick/bin/tarnwick");
    const QString entry = env->path(".config/autostart/io.tarnwick.Tarnwick.desktop");
    auto service = std::make_shared<AutoLaunchService>();
    // The service has to follow XDG_CONFIG_HOME into the private home, otherwise the clicks below
    // would change the user's real autostart folder.
    QCOMPARE(service->itemsFolder(), env->path(".config/autostart"));
    GeneralPreferences pane(service);
    QVERIFY(!pane.launchAtStartupCheckBox()->isChecked());

    clickBox(pane.launchAtStartupCheckBox());
    QVERIFY(QFileInfo::exists(entry));
    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY2(text.contains("Exec=/opt/tarnwick/bin/tarnwick"), qPrintable(text));
    QVERIFY(UserDefaults::standard().boolValue("LaunchAtStartup"));
    QVERIFY(pane.errorLabel()->isHidden());

    clickBox(pane.launchAtStartupCheckBox());
    // Unticking deletes the entry; it is not kept and marked with Hidden=true.
    QVERIFY(!QFileInfo::exists(entry));
    QVERIFY(!UserDefaults::standard().boolValue("LaunchAtStartup"));
    // Our own changes come back as notices; they leave the box as the user set it.
    QTest::qWait(150);
    // The fixed wait before this gives late notices time to arrive. A retrying check would pass at
    // once, as the box is unticked already.
    QVERIFY(!pane.launchAtStartupCheckBox()->isChecked());
    AutoLaunch::setExecutablePathOverride({});
}

void TestSettingsPanes::generalFollowsTheAutostartEntryOnDisk() {
    AutoLaunch::setExecutablePathOverride("/usr/bin/tarnwick");
    const QString entry = env->path(".config/autostart/io.tarnwick.Tarnwick.desktop");
    // Neither the entry nor its folder exist yet.
    QVERIFY(!QFileInfo::exists(env->path(".config/autostart")));
    GeneralPreferences pane(std::make_shared<AutoLaunchService>());
    QCheckBox* box = pane.launchAtStartupCheckBox();
    QVERIFY(!box->isChecked());

    // Another tool adds the entry (and the folder).
    QVERIFY(QDir().mkpath(env->path(".config/autostart")));
    {
        // The inner block closes the file at its end, so the whole text is on disk before the test
        // waits for the box.
        QFile file(entry);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(AutoLaunch::desktopEntry("/usr/bin/tarnwick").toUtf8());
    }
    // News from the file system comes through the event loop, so the box follows only while the
    // test waits.
    QTRY_VERIFY(box->isChecked());
    QVERIFY(UserDefaults::standard().boolValue("LaunchAtStartup"));

    // The desktop's settings switch it off without removing it.
    {
        QFile file(entry);
        // Appending keeps the lines already there. The entry still exists afterwards, so the box
        // must go by what it says and not just by its presence.
        QVERIFY(file.open(QIODevice::Append));
        file.write("Hidden=true\n");
    }
    QTRY_VERIFY(!box->isChecked());

    // The user ticks it again; then the file is deleted from outside: the box unticks.
    clickBox(box);
    QVERIFY(box->isChecked());
    // The file held Hidden=true before this click, so ticking has to do more than make sure that
    // an entry exists.
    QVERIFY(AutoLaunch::isEnabled());
    // The click has just changed the file, and the watch must have survived that to notice the
    // removal.
    QVERIFY(QFile::remove(entry));
    QTRY_VERIFY(!box->isChecked());
    QVERIFY(!UserDefaults::standard().boolValue("LaunchAtStartup"));
    AutoLaunch::setExecutablePathOverride({});
}

void TestSettingsPanes::autostartWatcherPostsOnlyForTheEntry() {
    const QString folder = env->path(".config/autostart");
    const QString entry = folder + "/io.tarnwick.Tarnwick.desktop";
    int posted = 0;
    // Declared after `posted` and so destroyed before it, as the callback writes to the counter
    // through a reference.
    DistributedNotificationsObserver registrations;
    registrations.add(NotificationCenter::distributedCenter().addObserver(
        "test.watch", [&posted](const Notification&) { ++posted; }));
    // Starts after the observer is in place, so the count takes in its very first notice. Neither
    // the folder nor the entry exists at this point.
    AutostartWatcher watcher(entry, "test.watch");
    // Leaves exactly the given text in the file and closes it on return. Truncating and then
    // writing may show up as more than one file system event, yet the test wants a single notice
    // for each call.
    auto write = [](const QString& path, const QByteArray& text) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };

    // Another program's entry in the same folder is none of our business.
    QVERIFY(QDir().mkpath(folder));
    write(folder + "/other.desktop", "[Desktop Entry]\n");
    // `posted` is 0 to begin with, so only a wait of fixed length can show that no notice comes.
    QTest::qWait(200);
    QCOMPARE(posted, 0);

    write(entry, "[Desktop Entry]\nExec=tarnwick\n");
    QTRY_COMPARE(posted, 1);
    // Once the entry exists the file itself has to be watched as well: rewriting its content need
    // not count as a change of the folder.
    QVERIFY(watcher.watchedPaths().contains(entry));
    write(entry, "[Desktop Entry]\nExec=tarnwick\nHidden=true\n");
    QTRY_COMPARE(posted, 2);
    QVERIFY(QFile::remove(entry));
    QTRY_COMPARE(posted, 3);
    QTest::qWait(150);
    QCOMPARE(posted, 3); // one change, one notice
}

// --- Update --------------------------------------------------------------------------------

void TestSettingsPanes::updateFollowsTheUpdater() {
    // Declared before the pane, which is given a raw pointer to it, so the updater is destroyed
    // last.
    FakeUpdater updater;
    UpdatePreferences pane(&updater);
    QCOMPARE(pane.toolbarItemIdentifier(), QString("UpdatePreference"));
    QCOMPARE(pane.toolbarItemLabel(), QString("Update"));
    QVERIFY(pane.checkUpdatesAutomaticallyCheckBox()->isEnabled());
    QVERIFY(pane.checkUpdatesAutomaticallyCheckBox()->isChecked());
    clickBox(pane.checkUpdatesAutomaticallyCheckBox());
    QVERIFY(!updater.automatic);
    QVERIFY(!pane.checkUpdatesAutomaticallyCheckBox()->isChecked());
    // A change made elsewhere (the updater's own dialog) shows up.
    updater.setAutomaticallyChecksForUpdates(true);
    // The fake emits stateChanged() from within the setter, so the box is up to date without a
    // wait.
    QVERIFY(pane.checkUpdatesAutomaticallyCheckBox()->isChecked());
    // The beta box is there but offers nothing, and says why.
    QVERIFY(!pane.checkBetaUpdateCheckbox()->isEnabled());
    QVERIFY(!pane.checkBetaUpdateCheckbox()->toolTip().isEmpty());
}

void TestSettingsPanes::updateCheckNow() {
    FakeUpdater updater;
    UpdatePreferences pane(&updater);
    QCOMPARE(pane.lastCheckLabel()->text(), QString("Last check: Never"));
    clickBox(pane.checkNowButton());
    QCOMPARE(updater.checks, 1);
    const QDateTime when = QDateTime::currentDateTime();
    updater.last = when;
    emit updater.stateChanged();
    // Compared with the pane's own formatter, because the way a date is written may differ between
    // locales. The check below rules out that both sides say "Never".
    QCOMPARE(pane.lastCheckLabel()->text(), UpdatePreferences::lastCheckText(when));
    QVERIFY(pane.lastCheckLabel()->text() != QString("Last check: Never"));
}

void TestSettingsPanes::updateWithoutUpdater() {
    auto updater = std::make_unique<FakeUpdater>();
    UpdatePreferences pane(updater.get());
    updater.reset(); // the pane must not use an updater that went away
    // Nothing is called on the pane in between: the controls must turn off by themselves when the
    // updater is destroyed.
    QVERIFY(!pane.checkUpdatesAutomaticallyCheckBox()->isEnabled());
    QVERIFY(!pane.checkNowButton()->isEnabled());
    // Called directly, because the disabled button would not pass a click on.
    pane.checkNow();

    UpdatePreferences none(nullptr);
    QVERIFY(!none.checkUpdatesAutomaticallyCheckBox()->isEnabled());
    QVERIFY(!none.checkUpdatesAutomaticallyCheckBox()->isChecked());
    QVERIFY(!none.checkNowButton()->isEnabled());
    QCOMPARE(none.lastCheckLabel()->text(), QString("Last check: Never"));
    none.checkNow();
}

void TestSettingsPanes::updateLastCheckText() {
    QCOMPARE(UpdatePreferences::lastCheckText(std::nullopt), QString("Last check: Never"));
    // An invalid date counts as no check at all, just like a missing one.
    QCOMPARE(UpdatePreferences::lastCheckText(QDateTime()), QString("Last check: Never"));
    const QDateTime date(QDate(2026, 3, 14), QTime(15, 9));
    const QString text = UpdatePreferences::lastCheckText(date);
    QVERIFY(text.startsWith("Last check: "));
    // A locale with a 24-hour clock writes 15:09 and one with a 12-hour clock 3:09, so either hour
    // will do.
    QVERIFY2(text.contains("15") || text.contains("3"), qPrintable(text));
}

// --- Scripts -------------------------------------------------------------------------------

void TestSettingsPanes::scriptsBuiltInsComeAndGo() {
    // The built-in scripts are taken from the source tree, so TARNWICK_SOURCE_DIR has to be set
    // when the test runs. Unset, it reads as an empty string and the path becomes "/resources".
    AppConfig::setResourcesDirectoryOverride(qEnvironmentVariable("TARNWICK_SOURCE_DIR") +
                                             "/resources");
    ScriptsManager store;
    auto own = Script::create("Mine", "echo mine", false);
    store.scripts.set({own});
    int notifications = 0;
    auto subscription = store.scripts.subscribe([&](const ScriptList&) { ++notifications; });
    // Zeroed again after subscribing, because a subscription may call back at once with the
    // current value, and only changes are to be counted.
    notifications = 0;

    ScriptsPreferences pane(&store);
    QCOMPARE(pane.toolbarItemIdentifier(), QString("ScriptsPreference"));
    QVERIFY(!pane.includeBuiltInScriptsCheckBox()->isChecked());
    clickBox(pane.includeBuiltInScriptsCheckBox());
    QVERIFY(UserDefaults::standard().boolValue("IncludeBuiltInScripts"));
    QVERIFY(builtInCount(store) >= 1);
    // The built-ins stand before the user's own record, which is kept.
    QVERIFY(store.scripts.value().front()->builtIn());
    QCOMPARE(store.scripts.value().back(), own);
    // One notice however many built-ins are added: the list has to be set in one go, not script by
    // script.
    QCOMPARE(notifications, 1); // the sidebar and the menu hear of it at once

    clickBox(pane.includeBuiltInScriptsCheckBox());
    QVERIFY(!UserDefaults::standard().boolValue("IncludeBuiltInScripts"));
    QCOMPARE(builtInCount(store), 0);
    // Taking the built-ins out must leave exactly the user's own script, as before the first
    // click.
    QCOMPARE(store.scripts.value(), ScriptList({own}));
    QCOMPARE(notifications, 2);
    AppConfig::setResourcesDirectoryOverride({});
}

void TestSettingsPanes::scriptsBuiltInsAreNotListedTwice() {
    AppConfig::setResourcesDirectoryOverride(qEnvironmentVariable("TARNWICK_SOURCE_DIR") +
                                             "/resources");
    ScriptsManager store;
    store.loadBuiltInScripts();
    // Taken from the store rather than written out, so shipping another script does not break the
    // test.
    const int shipped = builtInCount(store);
    QVERIFY(shipped >= 1);
    // Another window turned the preference off without touching this store.
    UserDefaults::standard().setValue("IncludeBuiltInScripts", false);
    ScriptsPreferences pane(&store);
    // The box starts unticked because of the preference, although the store holds the built-ins
    // already. Ticking it asks for them again, and the count must stay at `shipped` instead of
    // becoming twice that.
    clickBox(pane.includeBuiltInScriptsCheckBox());
    QVERIFY(pane.includeBuiltInScriptsCheckBox()->isChecked());
    QCOMPARE(builtInCount(store), shipped);
    AppConfig::setResourcesDirectoryOverride({});
}

void TestSettingsPanes::scriptsArrangeByCategories() {
    ScriptsManager store;
    ScriptsPreferences pane(&store);
    QVERIFY(!pane.arrangeByCategoriesCheckBox()->isChecked());
    clickBox(pane.arrangeByCategoriesCheckBox());
    // Written by the click itself; there is no separate step to apply it.
    QVERIFY(UserDefaults::standard().boolValue("ArrangeScriptMenuByCategories"));
    QVERIFY(store.scripts.value().isEmpty()); // this box does not touch the store
    // A change made elsewhere shows at once.
    UserDefaults::standard().setValue("ArrangeScriptMenuByCategories", false);
    QVERIFY(!pane.arrangeByCategoriesCheckBox()->isChecked());
    UserDefaults::standard().setValue("IncludeBuiltInScripts", true);
    QVERIFY(pane.includeBuiltInScriptsCheckBox()->isChecked());
}

// --- Syntax Highlight ----------------------------------------------------------------------

void TestSettingsPanes::syntaxListsTheSortedThemes() {
    // The key is stored with the spelling "Syntaxt" and is matched letter by letter, so it has to
    // be written the same way everywhere or a saved choice is not found.
    UserDefaults::standard().setValue("SyntaxtHighlightThemeName", "monokai");
    SyntaxHighlightPreferences pane;
    QCOMPARE(pane.toolbarItemIdentifier(), QString("SyntaxHighlightPreferences"));
    QCOMPARE(pane.toolbarItemLabel(), QString("Syntax Highlight"));
    QComboBox* popUp = pane.themesPopUpButton();
    // A combo box counts its separator as an entry, so 92 is the automatic entry, the separator
    // and 90 more. Adding or removing a theme changes this number.
    QCOMPARE(popUp->count(), 92);
    QCOMPARE(popUp->itemText(0), QString("Automatic (follows the desktop)"));
    QVERIFY(popUp->itemText(1).isEmpty()); // the separator
    QStringList shown;
    for (int i = SyntaxHighlightPreferences::firstThemeIndex; i < popUp->count(); ++i) {
        shown << popUp->itemText(i);
    }
    QStringList expected = BuiltInThemes::names();
    // sort() compares case-sensitively by character code, so the pane has to use the same order
    // for the lists to match.
    expected.sort();
    QCOMPARE(shown, expected);
    QCOMPARE(shown.first(), QString("a11y-dark"));
    QCOMPARE(shown.last(), QString("zenburn"));
    QCOMPARE(popUp->currentText(), QString("monokai"));
}

void TestSettingsPanes::syntaxChoosingAThemeWritesThePreference() {
    SyntaxHighlightPreferences pane;
    QComboBox* popUp = pane.themesPopUpButton();
    QCOMPARE(popUp->currentIndex(), 0); // nothing stored yet: automatic
    QStringList changes;
    // Collects each key that is written, to show that one choice writes one preference, once.
    connect(&UserDefaults::standard(), &UserDefaults::changed, this,
            [&changes](const QString& key) { changes << key; });
    pane.show();
    popUp->setFocus();
    const int target = pane.popUpIndex("nord");
    // setCurrentIndex() moves the selection without emitting activated(), which comes only with a
    // user's choice. It must write nothing: `changes` below holds a single key, from the key press
    // alone.
    popUp->setCurrentIndex(target - 1);
    // Choosing with the keyboard, as a user would.
    QTest::keyClick(popUp, Qt::Key_Down);
    QCOMPARE(popUp->currentText(), QString("nord"));
    QCOMPARE(UserDefaults::standard().stringValue("SyntaxtHighlightThemeName"), QString("nord"));
    QCOMPARE(changes, QStringList({"SyntaxtHighlightThemeName"}));
    QCOMPARE(pane.preview()->themeName(), QString("nord"));

    // Back to automatic: the key goes away again, as if never chosen.
    popUp->setCurrentIndex(SyntaxHighlightPreferences::firstThemeIndex);
    // Home jumps to the automatic entry at index 0. It starts from a theme's row, so that the key
    // press is a real change.
    QTest::keyClick(popUp, Qt::Key_Home);
    QCOMPARE(popUp->currentIndex(), 0);
    QVERIFY(!UserDefaults::standard().contains("SyntaxtHighlightThemeName"));
    // Automatic is told to the preview as an empty theme name.
    QCOMPARE(pane.preview()->themeName(), QString());
}

void TestSettingsPanes::syntaxFollowsOutsideChanges() {
    SyntaxHighlightPreferences pane;
    UserDefaults::standard().setValue("SyntaxtHighlightThemeName", "zenburn");
    QCOMPARE(pane.themesPopUpButton()->currentText(), QString("zenburn"));
    // The preview follows the preference, not just a choice made in the pop-up.
    QCOMPARE(pane.preview()->themeName(), QString("zenburn"));
    // A name that is not built in selects nothing rather than something wrong.
    UserDefaults::standard().setValue("SyntaxtHighlightThemeName", "Zenburn");
    // Names are matched with their case, so "Zenburn" is not "zenburn". The index becomes -1:
    // neither the theme chosen before nor the automatic entry stays selected.
    QCOMPARE(pane.themesPopUpButton()->currentIndex(), -1);
}

void TestSettingsPanes::syntaxPreviewShowsTheTheme_data() {
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("text");
    QTest::newRow("solarized-dark")
        << "solarized-dark" << QColor(0x00, 0x2B, 0x36) << QColor(0x83, 0x94, 0x96);
    // An invalid colour in the background column says that the theme sets none; the test then
    // expects the standard base colour.
    QTest::newRow("darkula, no background") << "darkula" << QColor() << QColor(Qt::black);
    QTest::newRow("unknown name, the default theme") << "nothing" << QColor() << QColor(Qt::black);
}

void TestSettingsPanes::syntaxPreviewShowsTheTheme() {
    QFETCH(QString, theme);
    QFETCH(QColor, background);
    QFETCH(QColor, text);
    // Registered as a default and not stored, so highlighting is on until the test itself writes
    // false further down.
    UserDefaults::standard().registerDefaults({{"UseSyntaxtHighlighting", true}});
    SyntaxHighlightPreferences pane;
    // Asks the application for the standard palette of this kind of widget, not the editor for its
    // own, which a theme may have changed.
    const QColor standardBase =
        QApplication::palette(pane.preview()->editor()).color(QPalette::Base);
    // The "-p" of the sample is a place that takes the theme's plain text colour, which is what
    // the text column holds.
    const int plain = ThemePreview::sampleScript().indexOf("-p");
    UserDefaults::standard().setValue("SyntaxtHighlightThemeName", theme);
    // Even an unknown name such as "nothing" is passed on to the editor as it stands; only the
    // colours fall back to the default.
    QCOMPARE(pane.preview()->editor()->themeName(), theme);
    QCOMPARE(pane.preview()->backgroundColor(), background.isValid() ? background : standardBase);
    QCOMPARE(pane.preview()->colorAt(plain), text);
    // Without highlighting the preview shows plain text on the standard background.
    UserDefaults::standard().setValue("UseSyntaxtHighlighting", false);
    QVERIFY(!pane.preview()->editor()->isSyntaxHighlightEnabled());
    QCOMPARE(pane.preview()->backgroundColor(), standardBase);
}

void TestSettingsPanes::syntaxPreviewColoursTheSample() {
    UserDefaults::standard().registerDefaults({{"UseSyntaxtHighlighting", true}});
    UserDefaults::standard().setValue("SyntaxtHighlightThemeName", "solarized-dark");
    SyntaxHighlightPreferences pane;
    ThemePreview* preview = pane.preview();
    QVERIFY(preview->editor()->isReadOnly());
    const QString sample = ThemePreview::sampleScript();
    QCOMPARE(preview->editor()->toPlainText(), sample);
    // One place for each kind of token. They are looked up by their text, so edits elsewhere in
    // the sample do not shift them.
    const int comment = sample.indexOf("# Back up");
    const int keyword = sample.indexOf("for f");
    const int plain = sample.indexOf("-p");
    const int string = sample.indexOf("/Backup/");
    // indexOf() gives -1 for a missing snippet. Checking here makes a changed sample fail for that
    // reason, before colorAt() is asked about a position that does not exist.
    QVERIFY(comment > 0 && keyword > 0 && plain > 0 && string > 0);
    // The four expected colours all differ, so a token taken for another kind would show.
    QCOMPARE(preview->colorAt(comment), QColor(0x58, 0x6E, 0x75));
    QCOMPARE(preview->colorAt(keyword), QColor(0x85, 0x99, 0x00));
    QCOMPARE(preview->colorAt(plain), QColor(0x83, 0x94, 0x96));
    QCOMPARE(preview->colorAt(string), QColor(0x2A, 0xA1, 0x98));

    // Another theme recolours the same text.
    UserDefaults::standard().setValue("SyntaxtHighlightThemeName", "github");
    const auto github = BuiltInThemes::theme("github");
    // The theme, its comment style and that style's colour may each be absent, so all three are
    // checked before the next line dereferences them.
    QVERIFY(github && github->comment && github->comment->color);
    QCOMPARE(preview->colorAt(comment), github->comment->color->toQColor());

    // Without highlighting, every character has the standard text colour.
    UserDefaults::standard().setValue("UseSyntaxtHighlighting", false);
    // Taken from the application's palette, as the editor's own could still carry the colours of
    // the theme.
    const QColor standardText = QApplication::palette(preview->editor()).color(QPalette::Text);
    QCOMPARE(preview->colorAt(comment), standardText);
    QCOMPARE(preview->colorAt(keyword), standardText);
}

void TestSettingsPanes::syntaxHighlightingChoices_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("registered");
    QTest::newRow("use highlighting") << "UseSyntaxtHighlighting" << true;
    QTest::newRow("restrict languages") << "RestrictSyntaxHighlight" << false;
}

void TestSettingsPanes::syntaxHighlightingChoices() {
    QFETCH(QString, key);
    QFETCH(bool, registered);
    // What the application registers at start-up.
    UserDefaults::standard().registerDefaults(
        {{"UseSyntaxtHighlighting", true}, {"RestrictSyntaxHighlight", false}});
    SyntaxHighlightPreferences pane;
    // A key other than the first one falls through to the language box, so a new row with another
    // key needs its own branch here.
    QCheckBox* box = key == "UseSyntaxtHighlighting" ? pane.useSyntaxHighlightingCheckBox()
                                                     : pane.restrictLanguagesCheckBox();
    // Nothing is stored yet, so the box shows the registered default.
    QCOMPARE(box->isChecked(), registered);
    clickBox(box);
    // The stored value now overrides the default: for "UseSyntaxtHighlighting" it goes from true
    // to false, and back to true with the second click.
    QCOMPARE(UserDefaults::standard().boolValue(key), !registered);
    QCOMPARE(box->isChecked(), !registered);
    clickBox(box);
    QCOMPARE(UserDefaults::standard().boolValue(key), registered);
}

// The tests show real windows, so Qt needs a platform plugin that can open them;
// QT_QPA_PLATFORM=offscreen serves where there is no display.
QTEST_MAIN(TestSettingsPanes)
#include "tst_settingspanes.moc"
