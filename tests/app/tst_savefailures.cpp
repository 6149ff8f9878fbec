// Saves that fail: the data folder on a small tmpfs that is full. The real window tells which
// file could not be saved and why, with "Try Again"; the changes stay in memory and are saved
// once there is room; the Quit item asks (Save Again / Quit Anyway); an end on a signal says what
// was lost and ends with a status that tells it. Needs root for the mount (skipped otherwise).
#include "AppTestEnvironment.h"
#include "ScriptsManager.h"
#include "StatusItem.h"
#include "TarnwickAppDelegate.h"
#include "WaitUntil.h"
#include "WindowNotices.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>
#include <csignal>
#include <nlohmann/json.hpp>
#include <sys/mount.h>

namespace {

// A 64 KiB tmpfs at `folder` for as long as it lives.
class SmallDisk {
public:
    // The folder must exist before anything can be mounted on it. A mount that fails, as it does
    // without root, only leaves isMounted() false, so the caller can skip the test.
    explicit SmallDisk(const QString& where) : folder(where) {
        QDir().mkpath(folder);
        // The mode keeps the root of the tmpfs to its owner; by default every user could write
        // there, and the program does not use such a data folder.
        mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0,
                          "size=64k,mode=0700") == 0;
    }
    ~SmallDisk() {
        if (mounted) {
            ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
        }
    }
    // A copy would unmount the same folder a second time when it is destroyed.
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool isMounted() const { return mounted; }

    // Takes every free block.
    void fill() const {
        // Unbuffered, so that each write reaches the file system and a full disk shows at once as
        // a short or failed write, which ends the loop. With 4 KiB pages the disk holds 16 blocks,
        // less what the saved files already take.
        QFile filler(folder + "/filler");
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
    }
    void makeRoom() const { QVERIFY(QFile::remove(folder + "/filler")); }

private:
    QString folder;
    bool mounted = false;
};

QStringList noticeTexts(QWidget* window) {
    QStringList texts;
    for (QLabel* label : window->findChildren<QLabel*>("noticeText")) {
        // Asks about the label relative to the window, so a hidden notice is left out, whatever
        // the state of the window itself.
        if (label->isVisibleTo(window)) {
            texts << label->text();
        }
    }
    return texts;
}

// Counts the records of that name in the file on disk, not in memory. A file that cannot be opened
// gives -1, so a test expecting 0 does not pass on a missing library; one cut short makes the
// parser throw.
int namedScripts(const QString& library, const QString& name) {
    QFile file(library);
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray data = file.readAll();
    const auto document = nlohmann::json::parse(data.constData(), data.constData() + data.size());
    int count = 0;
    for (const auto& record : document) {
        count += record.value("name", std::string()) == name.toStdString() ? 1 : 0;
    }
    return count;
}

// Compared as a whole, so the file name, the system's text for a full disk and the promise to
// retry all have to be right.
const QString failureText =
    "Tarnwick.json could not be saved: No space left on device. Your changes are kept, and "
    "Tarnwick saves them as soon as it can (it tries again every few seconds).";

} // namespace

// Three tests drive the delegate inside this process; the signal test starts the executable
// instead, to see its exit status and standard error. init() gives each test a new environment and
// disk.
class TestSaveFailures : public QObject {
    Q_OBJECT
private slots:
    void init() {
        env = std::make_unique<AppTestEnvironment>();
        ScriptsManager::shared().scripts.set({});
        // Mounted over the environment's data folder, so env has to exist first. The library is
        // written only after the mount, which would hide a file put there earlier.
        disk = std::make_unique<SmallDisk>(env->dataDirectory());
        if (!disk->isMounted()) {
            QSKIP("mounting a tmpfs needs root");
        }
        env->writeLibrary("[]");
    }
    void cleanup() {
        // terminate() ended the (absent) main loop, which leaves every later loop, a dialog's
        // too, ending at once; a main loop run and left clears that.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        for (const WindowNotice& notice : WindowNotices::shared().notices.value()) {
            WindowNotices::shared().dismiss(notice.key);
        }
        // The manager is shared by all tests in the process. What is still pending is flushed
        // while the disk is mounted, then the scripts are emptied and that change is flushed too,
        // so no save is left for the next test.
        ScriptsManager::shared().flushSaves();
        ScriptsManager::shared().scripts.set({});
        ScriptsManager::shared().flushSaves();
        // The disk is mounted inside the environment's folder, so it goes first.
        disk.reset();
        env.reset();
    }

    void aFailedSaveIsToldKeptAndSavedWhenThereIsRoom();
    void quitWithUnsavedChangesAsks();
    void quitAnywayLeavesTheFileAsItWas();
    void aSignalWithUnsavedChangesSaysSoAndEndsWithAStatus();

private:
    // A window on the library, with its first save done and the disk then full.
    QWidget* startOnAFullDisk(TarnwickAppDelegate& delegate) {
        delegate.trayAvailable = [] { return true; };
        delegate.applicationDidFinishLaunching();
        QWidget* window = delegate.mainWindowController();
        // QVERIFY returns without a value and cannot stand in a function that returns a pointer;
        // null tells the caller, which checks it.
        if (!window || !QTest::qWaitForWindowActive(window)) {
            return nullptr;
        }
        // The start-up's save must be finished before the disk fills, so that a valid library lies
        // there and only later changes fail.
        ScriptsManager::shared().flushSaves();
        disk->fill();
        return window;
    }
    void newScript(QWidget* window) {
        QTest::keySequence(window, QKeySequence("Ctrl+N"));
        // Makes the save happen now instead of after its delay. The notice may follow a little
        // later, so the tests wait for it with QTRY_COMPARE.
        ScriptsManager::shared().flushSaves();
    }
    QPushButton* noticeButton(QWidget* window, const QString& text) {
        for (QPushButton* button : window->findChildren<QPushButton*>("noticeAction")) {
            if (button->isVisibleTo(window) && button->text() == text) {
                return button;
            }
        }
        return nullptr;
    }

    std::unique_ptr<AppTestEnvironment> env;
    // Declared after env, so it is also destroyed before it.
    std::unique_ptr<SmallDisk> disk;
};

void TestSaveFailures::aFailedSaveIsToldKeptAndSavedWhenThereIsRoom() {
    TarnwickAppDelegate delegate;
    QWidget* window = startOnAFullDisk(delegate);
    QVERIFY(window);
    newScript(window);
    newScript(window);
    // Two failed saves of the same file give one notice, not two.
    QTRY_COMPARE(noticeTexts(window), QStringList{failureText});
    // The failed saves left the old library whole: it still parses and holds neither new script.
    QCOMPARE(namedScripts(env->libraryFile(), "New Script"), 0);
    // Drawn now, before the picture is taken.
    QCoreApplication::sendPostedEvents();
    window->repaint();
    // The result is not checked, so a missing screenshot tool does not fail the test.
    QProcess::execute("import", {"-window", "root", env->path("save-failed.png")});
    if (qEnvironmentVariableIsSet("TARNWICK_SCREENSHOT_DIR")) {
        QFile::copy(env->path("save-failed.png"),
                    qEnvironmentVariable("TARNWICK_SCREENSHOT_DIR") + "/save-failed.png");
    }

    // Still full: trying again changes nothing.
    QPushButton* again = noticeButton(window, "Try Again");
    QVERIFY(again);
    again->click();
    ScriptsManager::shared().flushSaves();
    // The notice is already there, so waiting for it would prove nothing; this gives a second or
    // changed one time to appear.
    QTest::qWait(100);
    QCOMPARE(noticeTexts(window), QStringList{failureText});
    // With room, both new scripts are saved and the notice goes.
    disk->makeRoom();
    // Looked up again, since the retry may have replaced the notice's widgets.
    again = noticeButton(window, "Try Again");
    QVERIFY(again);
    again->click();
    QTRY_VERIFY(noticeTexts(window).isEmpty());
    QCOMPARE(namedScripts(env->libraryFile(), "New Script"), 2);
}

void TestSaveFailures::quitWithUnsavedChangesAsks() {
    TarnwickAppDelegate delegate;
    QWidget* window = startOnAFullDisk(delegate);
    QVERIFY(window);
    newScript(window);
    newScript(window);
    QTRY_COMPARE(noticeTexts(window), QStringList{failureText});
    // The real question, answered twice: "Save Again" on a disk still full asks again; with
    // room, the second "Save Again" saves and the program ends.
    QStringList asked;
    // terminate() does not return while the question is open, so the answer has to come from a
    // timer that runs in the dialog's own event loop.
    QTimer answer;
    answer.setInterval(50);
    connect(&answer, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Ticks also come before the box is shown and after it has been answered; these must not
        // count as a question.
        if (!box || box->objectName() != "unsavedChangesQuestion" || !box->isVisible()) {
            return;
        }
        asked << box->text() + " " + box->informativeText();
        QStringList buttons;
        QAbstractButton* saveAgain = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            buttons << button->text();
            if (button->text() == "Save Again") {
                saveAgain = button;
            }
        }
        // On a mismatch this leaves the lambda, so saveAgain is not null at the click below.
        QCOMPARE(buttons, (QStringList{"Save Again", "Quit Anyway"}));
        // The first answer meets a full disk and brings the question back; the second finds room,
        // so asked ends with two equal entries.
        if (asked.size() == 2) {
            disk->makeRoom();
        }
        saveAgain->click();
    });
    answer.start();
    delegate.terminate();
    answer.stop();
    const QString question = "Some of your changes could not be saved. Tarnwick.json (No space "
                             "left on device). If you quit now, these changes are lost.";
    QCOMPARE(asked, (QStringList{question, question}));
    QCOMPARE(namedScripts(env->libraryFile(), "New Script"), 2);
}

void TestSaveFailures::quitAnywayLeavesTheFileAsItWas() {
    TarnwickAppDelegate delegate;
    QWidget* window = startOnAFullDisk(delegate);
    QVERIFY(window);
    newScript(window);
    QTRY_COMPARE(noticeTexts(window), QStringList{failureText});
    int asked = 0;
    QTimer answer;
    answer.setInterval(50);
    connect(&answer, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->objectName() != "unsavedChangesQuestion" || !box->isVisible()) {
            return;
        }
        ++asked;
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == "Quit Anyway") {
                button->click();
            }
        }
    });
    answer.start();
    delegate.terminate();
    answer.stop();
    // "Quit Anyway" is final: no second question follows.
    QCOMPARE(asked, 1);
    QCOMPARE(namedScripts(env->libraryFile(), "New Script"), 0);
}

void TestSaveFailures::aSignalWithUnsavedChangesSaysSoAndEndsWithAStatus() {
    if (QFileInfo::exists("/run/systemd/journal/socket")) {
        QSKIP("the records go to the journal here, not to standard error");
    }
    // The display and search path are inherited, while the folders point into the test
    // environment, so that the started program keeps its data on the small disk.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", env->path());
    environment.insert("XDG_DATA_HOME", env->path(".local/share"));
    environment.insert("XDG_CONFIG_HOME", env->path(".config"));
    environment.insert("XDG_STATE_HOME", env->path(".local/state"));
    environment.insert("XDG_RUNTIME_DIR", env->path("run"));
    environment.insert("TMPDIR", env->path("tmp"));
    environment.insert("QT_QPA_PLATFORM", "xcb");
    QVERIFY(QDir().mkpath(env->path("run")));
    // The runtime folder must be open to its owner only; Qt complains about other permissions.
    QFile::setPermissions(env->path("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess app;
    app.setProcessEnvironment(environment);
    app.start(TARNWICK_EXECUTABLE, QStringList());
    QVERIFY(app.waitForStarted());
    // The empty library opens the window; its first save is the start-up's own.
    QString window;
    QVERIFY(waitUntil(
        [&] {
            QProcess search;
            search.start("xdotool", {"search", "--onlyvisible", "--name", "^Tarnwick$"});
            search.waitForFinished();
            // The search prints one window id per line and the first is taken; no match leaves the
            // string empty, and the wait goes on.
            window =
                QString::fromUtf8(search.readAllStandardOutput()).section('\n', 0, 0).trimmed();
            return !window.isEmpty();
        },
        20000));
    disk->fill();
    // With --sync the call returns once the window is active, so the shortcut is not sent too
    // early.
    QCOMPARE(QProcess::execute("xdotool", {"windowactivate", "--sync", window}), 0);
    QCOMPARE(QProcess::execute("xdotool", {"key", "--window", window, "ctrl+n"}), 0);
    QTest::qWait(1500); // the save's delay
    ::kill(pid_t(app.processId()), SIGTERM);
    QVERIFY(app.waitForFinished(20000));
    const QString errors = QString::fromUtf8(app.readAllStandardError());
    // A program killed by the signal itself would count as a crash; a normal exit shows that it
    // handled SIGTERM, which is the 15 in the message below.
    QVERIFY2(app.exitStatus() == QProcess::NormalExit, qPrintable(errors));
    QCOMPARE(app.exitCode(), TarnwickAppDelegate::unsavedChangesStatus);
    QVERIFY2(errors.contains("ending on signal 15; these changes are lost: Tarnwick.json (No "
                             "space left on device)"),
             qPrintable(errors));
}

// Widgets are created in this process, so it needs a full QApplication, unlike the tray tests,
// which only watch another process.
QTEST_MAIN(TestSaveFailures)
#include "tst_savefailures.moc"
