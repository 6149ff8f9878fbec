// A library or hot-key file that cannot be read at start-up: it is set aside at once, the main
// window opens with a notice naming the file it was set aside as, "Show file" shows that file in
// the file manager, and the notice can be dismissed. On a real X server with a window manager.
#include "AppHotKeyManager.h"
#include "AppTestEnvironment.h"
#include "FakeFileManager.h"
#include "LayoutCheck.h"
#include "Preferences.h"
#include "ScriptsManager.h"
#include "StatusItem.h"
#include "StoredDataNotices.h"
#include "TarnwickAppDelegate.h"
#include "WindowNotices.h"

#include <QDBusConnection>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

// A library cut short in the middle of a script, and bindings with a key that is not a text.
const QByteArray damagedLibrary = "[{\"id\":\"A0000000-0000-4000-8000-000000000001\","
                                  "\"name\":\"Backup\",\"content\":\"#!/bin/sh\\nrsync";
const QByteArray damagedHotKeys = "[{\"id\":\"A0000000-0000-4000-8000-000000000001\",\"key\":7}]";

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList noticeTexts(QWidget* window) {
    QStringList texts;
    for (QLabel* label : window->findChildren<QLabel*>("noticeText")) {
        if (label->isVisibleTo(window)) {
            texts << label->text();
        }
    }
    return texts;
}

} // namespace

class TestUnreadableFiles : public QObject {
    Q_OBJECT
private slots:
    void init() {
        env = std::make_unique<AppTestEnvironment>();
        ScriptsManager::shared().scripts.set({});
    }
    void cleanup() {
        for (const WindowNotice& notice : WindowNotices::shared().notices.value()) {
            WindowNotices::shared().dismiss(notice.key);
        }
        ScriptsManager::shared().scripts.set({});
        StoredDataNotices::clear();
        env.reset();
    }

    // First: the hot-key bindings are read once per process, when they are first used.
    void damagedFilesAreSetAsideAndTold();
    void readableFilesGiveNoNotice();
    void storedDataNoticesStandInTheBand();
    void damagedLastParameterValuesAreSetAsideAndTold();

private:
    std::unique_ptr<AppTestEnvironment> env;
};

void TestUnreadableFiles::damagedFilesAreSetAsideAndTold() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    QVERIFY(bus.isConnected());
    FakeFileManager fileManager;
    QVERIFY(bus.registerService("org.freedesktop.FileManager1"));
    QVERIFY(bus.registerObject("/org/freedesktop/FileManager1", &fileManager,
                               QDBusConnection::ExportScriptableSlots));
    env->writeLibrary(damagedLibrary);
    {
        QFile hotKeys(env->dataDirectory() + "/HotKeys.json");
        QVERIFY(hotKeys.open(QIODevice::WriteOnly));
        hotKeys.write(damagedHotKeys);
    }
    // With the built-in scripts the list is not empty, so only the notice can open the window.
    Preferences::setBool(true, Preferences::Identifier::includeBuiltInScripts);
    TarnwickAppDelegate delegate;
    delegate.trayAvailable = [] { return true; };
    delegate.applicationDidFinishLaunching();
    QWidget* window = delegate.mainWindowController();
    QVERIFY(window);
    QVERIFY(!ScriptsManager::shared().scripts.value().isEmpty());
    QVERIFY(window->isVisible());

    const QDir data(env->dataDirectory());
    const QStringList library = data.entryList({"Tarnwick.json.corrupt-*"}, QDir::Files);
    const QStringList hotKeys = data.entryList({"HotKeys.json.corrupt-*"}, QDir::Files);
    QCOMPARE(library.size(), 1);
    QCOMPARE(hotKeys.size(), 1);
    QCOMPARE(contents(data.filePath(library.first())), damagedLibrary);
    QCOMPARE(contents(data.filePath(hotKeys.first())), damagedHotKeys);
    QVERIFY(!data.exists("Tarnwick.json"));
    QVERIFY(!data.exists("HotKeys.json"));

    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(noticeTexts(window),
             QStringList({"Tarnwick.json could not be read; it was set aside as " +
                              library.first() + ". Your scripts are in that file.",
                          "HotKeys.json could not be read; it was set aside as " + hotKeys.first() +
                              ". Your hot keys are in that file."}));
    QTRY_VERIFY2(LayoutCheck::problems(window).isEmpty(),
                 qPrintable(LayoutCheck::problems(window).join("; ")));
    // A narrow window wraps the texts instead of cutting them.
    window->resize(640, window->height());
    QTRY_COMPARE(window->width(), 640);
    QTRY_VERIFY2(LayoutCheck::problems(window).isEmpty(),
                 qPrintable(LayoutCheck::problems(window).join("; ")));
    // Drawn now, before the picture is taken.
    QCoreApplication::sendPostedEvents();
    window->repaint();
    QProcess::execute("import", {"-window", "root", env->path("notices.png")});
    if (qEnvironmentVariableIsSet("TARNWICK_SCREENSHOT_DIR")) {
        QFile::copy(env->path("notices.png"),
                    qEnvironmentVariable("TARNWICK_SCREENSHOT_DIR") + "/notices.png");
    }

    // "Show file" shows the file that was set aside, not the one that is gone.
    const QList<QPushButton*> show = window->findChildren<QPushButton*>("noticeAction");
    QCOMPARE(show.size(), 2);
    QCOMPARE(show.first()->text(), QString("Show file"));
    show.first()->click();
    QTRY_COMPARE(
        fileManager.shown,
        QStringList{
            QUrl::fromLocalFile(data.filePath(library.first())).toString(QUrl::FullyEncoded)});

    // Dismissed one by one; the band goes with the last.
    QWidget* bar = window->findChild<QWidget*>("windowNoticeBar");
    QVERIFY(bar && bar->isVisible());
    window->findChildren<QToolButton*>("noticeDismiss").first()->click();
    QTRY_COMPARE(noticeTexts(window).size(), 1);
    QVERIFY(noticeTexts(window).first().startsWith("HotKeys.json"));
    window->findChildren<QToolButton*>("noticeDismiss").last()->click();
    QTRY_VERIFY(!bar->isVisible());
    QVERIFY(WindowNotices::shared().isEmpty());

    // The first save writes a new library beside the damaged one, which stays.
    delegate.applicationWillTerminate();
    QVERIFY(data.exists("Tarnwick.json"));
    QCOMPARE(contents(data.filePath(library.first())), damagedLibrary);
    bus.unregisterObject("/org/freedesktop/FileManager1");
    bus.unregisterService("org.freedesktop.FileManager1");
}

void TestUnreadableFiles::readableFilesGiveNoNotice() {
    env->writeLibrary("[{\"id\":\"A0000000-0000-4000-8000-000000000002\",\"name\":\"Fine\","
                      "\"content\":\"\",\"keepLog\":false,\"language\":\"bash\","
                      "\"category\":\"\"}]");
    TarnwickAppDelegate delegate;
    delegate.trayAvailable = [] { return true; };
    delegate.applicationDidFinishLaunching();
    QVERIFY(WindowNotices::shared().isEmpty());
    QVERIFY(!delegate.mainWindowController()->isVisible());
    QVERIFY(QDir(env->dataDirectory()).entryList({"*.corrupt-*"}, QDir::Files).isEmpty());
}

void TestUnreadableFiles::storedDataNoticesStandInTheBand() {
    // A folder that other users could change, as the data folder's check reports it.
    const QString open = env->path("open");
    QVERIFY(QDir().mkpath(open));
    const StoredDataNotice stored = StoredDataNotices::folderOpenToOthers(open);
    QVERIFY(StoredDataNotices::add(stored));
    env->writeLibrary("[]");
    TarnwickAppDelegate delegate;
    delegate.trayAvailable = [] { return true; };
    delegate.applicationDidFinishLaunching();
    QWidget* window = delegate.mainWindowController();
    QVERIFY(window->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(noticeTexts(window).contains(stored.message));
    const QList<QPushButton*> actions = window->findChildren<QPushButton*>("noticeAction");
    QVERIFY(std::any_of(actions.begin(), actions.end(),
                        [](QPushButton* b) { return b->text() == "Show folder"; }));
}

void TestUnreadableFiles::damagedLastParameterValuesAreSetAsideAndTold() {
    env->writeLibrary("[{\"id\":\"A0000000-0000-4000-8000-000000000002\",\"name\":\"Fine\","
                      "\"content\":\"\",\"keepLog\":false,\"language\":\"bash\","
                      "\"category\":\"\"}]");
    const QByteArray damaged = "{\"A\": [\"not an object\"]}";
    {
        QFile values(env->dataDirectory() + "/ParameterValues.json");
        QVERIFY(values.open(QIODevice::WriteOnly));
        values.write(damaged);
    }
    TarnwickAppDelegate delegate;
    delegate.trayAvailable = [] { return true; };
    delegate.applicationDidFinishLaunching();
    const QDir data(env->dataDirectory());
    const QStringList aside = data.entryList({"ParameterValues.json.corrupt-*"}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(contents(data.filePath(aside.first())), damaged);
    QWidget* window = delegate.mainWindowController();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(noticeTexts(window),
             QStringList{"ParameterValues.json could not be read; it was set aside as " +
                         aside.first() +
                         ". The last values of your scripts' parameter forms are in that file."});
}

QTEST_MAIN(TestUnreadableFiles)
#include "tst_unreadablefiles.moc"
