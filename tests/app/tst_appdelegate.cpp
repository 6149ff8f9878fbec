#include "AppActions.h"
#include "AppTestEnvironment.h"
#include "AutoLaunch.h"
#include "BuildConfig.h"
#include "CapturingLogger.h"
#include "Preferences.h"
#include "RunningScript.h"
#include "Script.h"
#include "ScriptExecutorManager.h"
#include "StatusMenuBuilder.h"
#include "TarnwickAppDelegate.h"
#include "UnixSignalWatcher.h"
#include "Updater.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QtTest>
#include <csignal>

namespace {

// Shows nothing and keeps the last title, image, menu and visibility it was given in public
// fields, which the tests read after casting the delegate's item back to this type.
class NullItem : public StatusItem::PlatformItem {
public:
    QString buttonTitle() const override { return title; }
    void setButtonTitle(const QString& t) override { title = t; }
    QString buttonImage() const override { return image; }
    void setButtonImage(const QString& i, bool) override { image = i; }
    void setButtonTarget(QObject*, const QByteArray&) override {}
    // Only the address is kept, for comparison with the delegate's menu; the item does not own the
    // menu.
    void setMenu(QObject* m) override { menu = m; }
    void setBehavior(int) override {}
    void setVisible(bool v) override { visible = v; }
    QString title;
    QString image;
    QObject* menu = nullptr;
    bool visible = false;
};

// Installed by init() as the system status bar. Since it makes nothing but NullItem objects, the
// static_cast<NullItem*> in the tests is valid.
class NullBar : public StatusItem::StatusBar {
public:
    std::unique_ptr<StatusItem::PlatformItem> statusItem(int) override {
        return std::make_unique<NullItem>();
    }
    // The caller of statusItem() owns the item through its unique_ptr, so there is nothing here to
    // release.
    void removeStatusItem(StatusItem::PlatformItem&) override {}
};

// Builds one library entry with a new upper-case id. The texts go into the JSON unescaped, so a
// caller has to escape them: "\\n" in C++ source arrives as \n in the JSON and becomes a line
// break in the script. The four-argument arg() replaces in one pass, so a "%1" inside the content
// stays as it is.
QByteArray record(const QString& name, const QString& category,
                  const QString& content = "echo hi") {
    return QString(
               R"({ "id": "%1", "name": "%2", "content": "%3", "keepLog": false, "language": "bash", "bookmark": null, "category": "%4" })")
        .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), name, content, category)
        .toUtf8();
}

} // namespace

// Qt Test calls init() before and cleanup() after each test function, and for mailURLs() around
// each data row.
class TestAppDelegate : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startupRunsTheStepsInOrder();
    void emptyLibraryShowsTheWindowAndMenuEndsWithOpen();
    void runsKeepTheLogMemoryOfThePreference();
    void noTrayShowsTheWindowAndLogsOnce();
    void withoutFeedThereIsNoUpdater();
    void feedGivesAnUpdaterCheckingAutomatically();
    void menuOpensWithCurrentLibraryAndRunsAScript();
    void executeIgnoresOtherSenders();
    void terminationSavesTheLibrary();
    void openMainWindowBeforeItExistsLogs();
    void aboutShowsNameVersionAndLicence();
    void settingsOpenOneWindow();

    void mailURLs_data();
    void mailURLs();
    void malformedMailIsLoggedAndNotOpened();
    void systemPreferencesOpensTheAutostartFolder();
    void saveDialogTextsFiltersAndAccessory();
    void saveDialogCancelAndConfirm();
    void signalIsReportedOnTheLoopThenForcesTheEnd();

private:
    // Holds the private home of the running test only: made in init(), gone after cleanup().
    std::unique_ptr<AppTestEnvironment> env;
};

// The home comes first, so that nothing after it works on the user's own files. The store is
// emptied because the shared manager outlives the delegate of the test before, and the opener
// claims success without opening anything.
void TestAppDelegate::init() {
    env = std::make_unique<AppTestEnvironment>();
    ScriptsManager::shared().scripts.set({});
    StatusItem::setSystemStatusBar(std::make_shared<NullBar>());
    AppActions::setURLOpener([](const QUrl&) { return true; });
}

// Runs after the test function has returned, so its delegate is already destroyed. The home goes
// last, while the shared state no longer holds anything of the test.
void TestAppDelegate::cleanup() {
    ScriptsManager::shared().scripts.set({});
    StatusItem::setSystemStatusBar(nullptr);
    AppActions::setURLOpener({});
    env.reset();
}

void TestAppDelegate::startupRunsTheStepsInOrder() {
    env->writeLibrary("[" + record("one", "") + "]");
    ScopedLogCapture capture;
    TarnwickAppDelegate delegate;
    // Has to be set before applicationDidFinishLaunching(), so that the answer does not depend on
    // the desktop the test runs on.
    delegate.trayAvailable = [] { return true; };
    QStringList trace;
    // The callback adds to three of the step names what it finds at that moment, and so checks
    // effects as well as names.
    delegate.startupTrace = [&](const QString& step) {
        // What each step finds already done tells the order apart from the names alone.
        QString state = step;
        if (step == "setLogLevel") {
            state += UserDefaults::standard().contains("UseSyntaxtHighlighting") ? " defaults"
                                                                                 : " no-defaults";
        }
        if (step == "loadScripts") {
            state += delegate.statusItem() ? " item" : " no-item";
        }
        if (step == "createMainWindow") {
            state +=
                " scripts=" + QString::number(delegate.scriptsManager().scripts.value().size());
        }
        trace << state;
    };
    delegate.applicationDidFinishLaunching();
    // "setLogLevel defaults" needs the defaults registered by then, "loadScripts item" a status
    // item already made, and "scripts=1" the one record of the library read before the main window
    // is made.
    QCOMPARE(trace, QStringList({"registerDefaults", "setLogLevel defaults", "setUpUpdater",
                                 "createStatusItem", "showStatusItem", "createKeyboardLayout",
                                 "loadBuiltInScripts", "loadScripts item", "prepareHotKeysManager",
                                 "createMainWindow scripts=1"}));
    QCOMPARE(AppLogger::level(), LogLevel::error);
    QVERIFY(delegate.statusItem());
    QCOMPARE(delegate.statusItem()->image().value_or(""), QString(":/icons/Little.svg"));
    // Valid because NullBar made the item.
    auto* item = static_cast<NullItem*>(delegate.statusItem()->statusItem());
    QVERIFY(item->visible);
    QCOMPARE(item->menu, delegate.statusMenu());
    QVERIFY(!QIcon(":/icons/Little.svg").isNull());
    // With scripts the application starts with its status item only.
    QVERIFY(delegate.mainWindowController());
    QVERIFY(!delegate.mainWindowController()->isVisible());
}

// The executor's runs keep as much of their log as the preference says, from the start and
// after a change.
void TestAppDelegate::runsKeepTheLogMemoryOfThePreference() {
    TarnwickAppDelegate delegate;
    delegate.trayAvailable = [] { return true; };
    delegate.applicationDidFinishLaunching();
    // No preference is stored in the new home, so this is the default: 8 MiB, or 8388608 bytes.
    QCOMPARE(delegate.executor().logTailBytes(), qint64(8) * 1024 * 1024);
    // Set while the delegate runs: the executor has to take up the new value without another
    // start.
    Preferences::setLogMemoryPerRun(3);
    QCOMPARE(delegate.executor().logTailBytes(), qint64(3) * 1024 * 1024);
    auto script = Script::create("Tail", "#!/bin/sh\necho tail\n", false);
    const RunningScriptPtr running = delegate.executor().startExecution(script).runningScript();
    QVERIFY(running);
    // Half the figure in bytes, as a QString character takes two: 3 MiB is 3145728 bytes, which
    // makes 1572864 characters.
    QCOMPARE(running->tailLength(), qsizetype(3) * 512 * 1024);
}

// No library is written here, so the store stays empty, and that is what makes the window appear
// at the start.
void TestAppDelegate::emptyLibraryShowsTheWindowAndMenuEndsWithOpen() {
    TarnwickAppDelegate delegate;
    delegate.trayAvailable = [] { return true; };
    delegate.applicationDidFinishLaunching();
    QVERIFY(delegate.mainWindowController()->isVisible());
    // Fills the menu directly, without opening it.
    delegate.menuNeedsUpdate();
    // Separators are actions too and count among the eleven.
    const auto items = delegate.statusMenu()->actions();
    // "Run script…" and a separator come first.
    QCOMPARE(items.size(), 11);
    QCOMPARE(items.first()->text(), QString("Run script…"));
    QVERIFY(items.at(1)->isSeparator());
    QCOMPARE(items.last()->text(), QString("Open scripts window"));
}

void TestAppDelegate::noTrayShowsTheWindowAndLogsOnce() {
    env->writeLibrary("[" + record("one", "") + "]");
    ScopedLogCapture capture;
    TarnwickAppDelegate delegate;
    delegate.trayAvailable = [] { return false; };
    delegate.applicationDidFinishLaunching();
    QVERIFY(delegate.mainWindowController()->isVisible());
    // Start-up may log errors about other things, so only those that mention the tray are counted.
    QStringList trayErrors;
    for (const QString& e : capture->errors()) {
        if (e.contains("tray")) {
            trayErrors << e;
        }
    }
    QCOMPARE(trayErrors.size(), 1);
    // The item is still asked to show, so that it appears when a tray does.
    QVERIFY(static_cast<NullItem*>(delegate.statusItem()->statusItem())->visible);
}

void TestAppDelegate::withoutFeedThereIsNoUpdater() {
    ScopedLogCapture capture;
    TarnwickAppDelegate delegate;
    delegate.trayAvailable = [] { return true; };
    delegate.applicationDidFinishLaunching();
    QVERIFY(!delegate.updaterController());
    // The list's count() compares whole entries, so this asks for exactly one error with this very
    // text.
    QCOMPARE(capture->errors().count("SUFeedURL is not defined in Info.plist or empty"), 1);
    // "Check Updates…" is there without a handler.
    delegate.menuNeedsUpdate();
    // The place in the menu is fixed by number: an entry added above this one shifts it, here and
    // in the test with a feed.
    QAction* check = delegate.statusMenu()->actions().at(4);
    QCOMPARE(check->text(), QString("Check Updates…"));
    QCOMPARE(check->property("target").toString(), QString("none"));
    QVERIFY(!check->isEnabled());
}

void TestAppDelegate::feedGivesAnUpdaterCheckingAutomatically() {
    // The user turned automatic checks off last time; start-up turns them on again.
    UserDefaults::standard().setValue("SUFeedURL", "http://127.0.0.1:9/appcast.xml");
    ScopedLogCapture capture;
    TarnwickAppDelegate delegate;
    delegate.trayAvailable = [] { return true; };
    delegate.applicationDidFinishLaunching();
    QVERIFY(delegate.updaterController());
    QVERIFY(delegate.updaterController()->automaticallyChecksForUpdates());
    QCOMPARE(delegate.updaterController()->feedURL(), QUrl("http://127.0.0.1:9/appcast.xml"));
    QVERIFY(!capture->errors().contains("SUFeedURL is not defined in Info.plist or empty"));
    delegate.menuNeedsUpdate();
    // The same entry as in the test without a feed, now enabled because there is an updater to
    // handle it.
    QVERIFY(delegate.statusMenu()->actions().at(4)->isEnabled());
}

void TestAppDelegate::menuOpensWithCurrentLibraryAndRunsAScript() {
    const QString marker = env->path("marker");
    // The doubled backslash leaves \n for the JSON reader, which turns it into the line break
    // after "#!/bin/sh". The single quotes keep the path one word for the shell.
    env->writeLibrary("[" + record("Writer", "Files", "#!/bin/sh\\necho ran > '" + marker + "'") +
                      "]");
    UserDefaults::standard().setValue("ArrangeScriptMenuByCategories", true);
    TarnwickAppDelegate delegate;
    delegate.trayAvailable = [] { return true; };
    delegate.applicationDidFinishLaunching();
    // Opening the menu rebuilds it from the store as it is now.
    emit delegate.statusMenu()->aboutToShow();
    auto items = delegate.statusMenu()->actions();
    // Two more than the eleven of an empty library; the last one is the category, with the script
    // in its submenu.
    QCOMPARE(items.size(), 13);
    QCOMPARE(items.last()->text(), QString("Files"));
    // value(0) gives a null pointer for an empty submenu, which the next check reports, where
    // first() would not be allowed.
    QAction* scriptItem = items.last()->menu()->actions().value(0);
    QVERIFY(scriptItem);
    QCOMPARE(scriptItem->text(), QString("Writer"));
    scriptItem->trigger();
    // Checked right after the trigger, before the test waits on the event loop; by the time the
    // marker exists the run may already be over.
    QCOMPARE(delegate.executor().runningScripts.value().size(), 1);
    QTRY_VERIFY(QFileInfo::exists(marker));

    // Both changes are made after the menu was built, so the new name, now at the top level and no
    // longer under "Files", shows that opening the menu builds it again.
    UserDefaults::standard().setValue("ArrangeScriptMenuByCategories", false);
    delegate.scriptsManager().scripts.value().first()->setName("Renamed");
    emit delegate.statusMenu()->aboutToShow();
    QCOMPARE(delegate.statusMenu()->actions().last()->text(), QString("Renamed"));
}

// An action that carries no script and a null sender are both passed over without starting a run.
// The delegate has not been through its start-up here, so execute() must cope with that as well.
void TestAppDelegate::executeIgnoresOtherSenders() {
    TarnwickAppDelegate delegate;
    QAction plain("not a script");
    delegate.execute(&plain);
    delegate.execute(nullptr);
    QCOMPARE(delegate.executor().runningScripts.value().size(), 0);
}

void TestAppDelegate::terminationSavesTheLibrary() {
    env->writeLibrary("[\n  " + record("one", "A") + "\n]\n");
    TarnwickAppDelegate delegate;
    delegate.trayAvailable = [] { return true; };
    delegate.applicationDidFinishLaunching();
    // Changes the script in the store; the library file on disk was written with the name "one".
    delegate.scriptsManager().scripts.value().first()->setName("changed in memory");
    delegate.applicationWillTerminate();
    QFile file(env->libraryFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    // record() writes a space after each colon and the application does not, so a match needs both
    // the new name and a file written by the application.
    QVERIFY(saved.contains("\"name\":\"changed in memory\""));
}

void TestAppDelegate::openMainWindowBeforeItExistsLogs() {
    ScopedLogCapture capture;
    TarnwickAppDelegate delegate;
    // Without applicationDidFinishLaunching() there is no window controller; the call has to log
    // one error and return.
    delegate.openMainWindow();
    QCOMPARE(capture->errors(), QStringList{"mainwindowController is nil..."});
}

void TestAppDelegate::aboutShowsNameVersionAndLicence() {
    TarnwickAppDelegate delegate;
    delegate.showAbout();
    // showAbout() returns with the box still open, so the test can look at it and has to close it
    // itself at the end.
    QMessageBox* box = delegate.currentAboutDialog();
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QVERIFY(box->text().contains("Tarnwick"));
    QVERIFY(box->text().contains(QString::fromUtf8(BuildConfig::version)));
    QVERIFY(box->informativeText().contains("licence"));
    QVERIFY(!box->iconPixmap().isNull());
    // "the licence that comes with it" is a link to the package's copyright file, which is there
    // (in a build tree the sources' copy) and names Tarnwick's licence and highlight.js's.
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    QVERIFY(label);
    QVERIFY(label->openExternalLinks());
    // Captures what stands between the quotes of the first link, to be followed below as far as a
    // file that can be read.
    const QRegularExpressionMatch link =
        QRegularExpression(QStringLiteral("<a href=\"([^\"]+)\">")).match(label->text());
    QVERIFY2(link.hasMatch(), qPrintable(label->text()));
    const QUrl target(link.captured(1));
    QVERIFY(target.isLocalFile());
    QFile copyright(target.toLocalFile());
    QVERIFY2(copyright.open(QIODevice::ReadOnly), qPrintable(target.toLocalFile()));
    const QByteArray text = copyright.readAll();
    // The line breaks are part of the comparison, so these three fields must follow each other
    // directly and in this order.
    QVERIFY(
        text.contains("Files: *\nCopyright: 2026-2027 The Tarnwick developers\nLicense: Expat\n"));
    QVERIFY(text.contains("License: BSD-3-Clause\n Redistribution and use in source and binary"));
    QVERIFY(label->text().contains(target.toLocalFile()));
    box->close();
}

// The second showSettings() has to come back to the controller of the first: the pointers are
// compared, so a new window would fail.
void TestAppDelegate::settingsOpenOneWindow() {
    TarnwickAppDelegate delegate;
    QSignalSpy requested(&delegate, &TarnwickAppDelegate::settingsRequested);
    delegate.showSettings();
    QCOMPARE(requested.size(), 1);
    QObject* controller = delegate.preferencesWindowController();
    QVERIFY(controller);
    delegate.showSettings();
    QCOMPARE(delegate.preferencesWindowController(), controller);
    bool visible = false;
    // The list holds the top-level widgets of the whole process, hidden ones too, so both
    // visibility and title decide.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        visible = visible || (w->isVisible() && w->windowTitle().contains("General"));
    }
    QVERIFY(visible);
}

void TestAppDelegate::mailURLs_data() {
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("expected");
    QTest::newRow("feedback") << "feedback@tarnwick.io"
                              << "[Tarnwick] Feedbacks"
                              << "mailto:feedback@tarnwick.io?subject=%5BTarnwick%5D%20Feedbacks";
    // Without a subject the "?" is left out as well.
    QTest::newRow("empty subject has no query") << "a@b.c"
                                                << ""
                                                << "mailto:a@b.c";
    // If "&" and "=" stayed as they are, the rest of this subject would be read as a cc field of
    // the mail. Encoded as %26 and %3D they remain text.
    QTest::newRow("reserved characters stay in the subject")
        << "a@b.c"
        << "x&cc=evil@x.y+1=2"
        << "mailto:a@b.c?subject=x%26cc%3Devil%40x.y%2B1%3D2";
    // Each character is encoded as its UTF-8 bytes: "ü" takes two, C3 BC, and the tick three, E2
    // 9C 93.
    QTest::newRow("unicode") << "a@b.c"
                             << "Grüße ✓"
                             << "mailto:a@b.c?subject=Gr%C3%BC%C3%9Fe%20%E2%9C%93";
}

void TestAppDelegate::mailURLs() {
    QFETCH(QString, to);
    QFETCH(QString, subject);
    QFETCH(QString, expected);
    const auto url = AppActions::mailURL(to, subject);
    QVERIFY(url.has_value());
    // FullyEncoded is needed, as the default form of toString() decodes some escapes, such as %20,
    // and would hide a difference.
    QCOMPARE(url->toString(QUrl::FullyEncoded), expected);
    QList<QUrl> opened;
    // The opener refers to a local list, so it must be replaced before it is called again after
    // this test; cleanup() does that. The URL is checked twice, as built by mailURL() and as
    // handed over by sendMail().
    AppActions::setURLOpener([&](const QUrl& u) {
        opened << u;
        return true;
    });
    AppActions::sendMail(to, subject);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().toString(QUrl::FullyEncoded), expected);
}

void TestAppDelegate::malformedMailIsLoggedAndNotOpened() {
    ScopedLogCapture capture;
    int opened = 0;
    // The comma operator counts the call and then returns true, as if the URL had been opened.
    AppActions::setURLOpener([&](const QUrl&) { return ++opened, true; });
    AppActions::sendMail("", "x");
    // A "?" in the address would start the query early and add a cc field, so such an address is
    // refused just like an empty one.
    AppActions::sendMail("a@b.c?cc=x@y.z", "x");
    QCOMPARE(opened, 0);
    QCOMPARE(capture->errors().size(), 2);
    QVERIFY(capture->errors().at(0).startsWith("malformed url: "));
    QVERIFY(capture->errors().at(1).startsWith("malformed url: "));
}

void TestAppDelegate::systemPreferencesOpensTheAutostartFolder() {
    QList<QUrl> opened;
    AppActions::setURLOpener([&](const QUrl& u) {
        opened << u;
        return true;
    });
    const auto url = AppActions::openSystemPreferences("com.apple.preferences.users");
    QVERIFY(url.has_value());
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(AutoLaunch::autostartDirectory())});
    // A folder has to be there by the time it is handed to a file manager.
    QVERIFY(QFileInfo(AutoLaunch::autostartDirectory()).isDir());
    // This name leads to no folder: the result is empty and the opener is not called, so the count
    // stays at one.
    QVERIFY(!AppActions::openSystemPreferences("com.apple.preference.security").has_value());
    QCOMPARE(opened.size(), 1);
}

void TestAppDelegate::saveDialogTextsFiltersAndAccessory() {
    auto* accessory = new QLabel("options");
    QFileDialog* seenPanel = nullptr;
    // The callback receives the dialog while it is being made, before makeSaveDialog() returns;
    // the same pointer must come back.
    auto dialog = AppActions::makeSaveDialog(
        accessory, [&](QFileDialog* p) { seenPanel = p; }, nullptr);
    QCOMPARE(seenPanel, dialog.get());
    QCOMPARE(dialog->windowTitle(), QString("Save script to"));
    QCOMPARE(dialog->labelText(QFileDialog::FileName), QString("Name:"));
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(dialog->nameFilters().size(), 1);
    QVERIFY(dialog->nameFilters().first().contains("*.sh"));
    QVERIFY(dialog->nameFilters().first().contains("*.command"));
    auto* message = dialog->findChild<QLabel*>("saveDialogMessage");
    QVERIFY(message);
    QCOMPARE(message->text(), QString("Choose a folder and a name to save your script."));
    // The dialog becomes the parent of the accessory and so deletes it, which is why the test
    // never does.
    QCOMPARE(accessory->parentWidget(), dialog.get());
    // Shown first because the layout gives the widgets their final places only then; the positions
    // are compared below.
    dialog->show();
    QVERIFY(accessory->isVisible());
    // Below the dialog's own controls.
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    QVERIFY(buttons);
    QVERIFY(accessory->geometry().top() >= buttons->geometry().top());
}

void TestAppDelegate::saveDialogCancelAndConfirm() {
    // A plain setPanel() method is enough to be told about the dialog; no signal or slot is
    // involved.
    struct Accessory : QWidget {
        QFileDialog* panel = nullptr;
        void setPanel(QFileDialog* p) { panel = p; }
    };
    // On the stack and used for two dialogs in turn, so neither of them may delete it.
    Accessory accessory;
    // chooseSaveLocation() blocks until the dialog is closed, so the answer is queued beforehand
    // and runs inside the dialog's own event loop.
    QTimer::singleShot(0, [] {
        if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            d->reject();
        }
    });
    QVERIFY(!AppActions::shared().chooseSaveLocation(&accessory).has_value());
    QVERIFY(accessory.panel != nullptr);

    const QString folder = env->path("out");
    QDir().mkpath(folder);
    QTimer::singleShot(0, [folder] {
        if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            d->setDirectory(folder);
            d->selectFile("backup.txt");
            // accept() is protected in QFileDialog, so it is called by name as a slot.
            QMetaObject::invokeMethod(d, "accept");
        }
    });
    const auto chosen = AppActions::shared().chooseSaveLocation(&accessory);
    QVERIFY(chosen.has_value());
    // Only the script types may be written.
    QCOMPARE(*chosen, folder + "/backup.txt.sh");
}

// Uses SIGUSR2 and SIGUSR1, whose default action is to end the process: if the watcher had not
// taken them over, raise() would end the whole test.
void TestAppDelegate::signalIsReportedOnTheLoopThenForcesTheEnd() {
    UnixSignalWatcher watcher({SIGUSR2});
    watcher.setReportOnceOnly(true);
    QSignalSpy received(&watcher, &UnixSignalWatcher::signalReceived);
    ::raise(SIGUSR2);            // handled: the process goes on
    QVERIFY(received.isEmpty()); // not inside the handler, on the event loop
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(received.first().at(0).toInt(), SIGUSR2);
    // Passing no new action to sigaction() only reads the present one. After the single report it
    // is the default again, so a second signal of this kind would end the process at once.
    struct sigaction now = {};
    QCOMPARE(::sigaction(SIGUSR2, nullptr, &now), 0);
    QVERIFY(now.sa_handler == SIG_DFL);
    ::signal(SIGUSR2, SIG_IGN);

    // The command line's watcher reports every signal (a second Ctrl-C stops its waiting).
    UnixSignalWatcher every({SIGUSR1});
    QSignalSpy all(&every, &UnixSignalWatcher::signalReceived);
    ::raise(SIGUSR1);
    QTRY_COMPARE(all.size(), 1);
    ::raise(SIGUSR1);
    // The second report shows that this watcher, without setReportOnceOnly(), keeps its handler
    // after the first signal.
    QTRY_COMPARE(all.size(), 2);
}

// The full main is needed, with a QApplication, because these tests show windows, menus and
// dialogs in their own process.
QTEST_MAIN(TestAppDelegate)
#include "tst_appdelegate.moc"
