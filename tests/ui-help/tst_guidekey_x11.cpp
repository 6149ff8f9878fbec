// F1 on a real X server, under a window manager, pressed with xdotool in each of Tarnwick's
// windows: the main window (its sidebar and its editor pane), the settings window, the quick
// launcher, the run history window, the trigger dialog and the parameter form. The guide goes to
// the desktop's handler of file locations (QDesktopServices, recorded here in its place); a missing
// guide is told in the window.
#include "EditScriptViewController.h"
#include "GuideNoticeLine.h"
#include "HVCodeEditorTextView.h"
#include "HistoryBrowser.h"
#include "LayoutCheck.h"
#include "MainWindow.h"
#include "MainWindowContoller.h"
#include "MainWindowTestEnvironment.h"
#include "ParameterDialog.h"
#include "PreferencesWindowController.h"
#include "QuickLauncher.h"
#include "RunStatistics.h"
#include "ScriptExecutorManager.h"
#include "ScriptsManager.h"
#include "SettingsEnvironment.h"
#include "SidebarViewController.h"
#include "TriggerDialog.h"
#include "UserGuide.h"
#include "WindowNotices.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QtTest>

namespace {

bool xdotool(const QStringList& arguments) {
    // Found once: a test takes the PATH away from the program under test.
    static const QString program = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    QProcess tool;
    tool.start(program, arguments);
    return tool.waitForFinished(10000) && tool.exitCode() == 0;
}

// Stands in for the desktop's handler of file locations.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

QString sourceGuide() {
    return QDir::cleanPath(qEnvironmentVariable("TARNWICK_SOURCE_DIR") + "/docs/guide.md");
}

// The text the window shows about the guide: the main window's notice, or the window's line.
QString toldIn(QWidget* window) {
    if (qobject_cast<MainWindow*>(window)) {
        for (const WindowNotice& notice : WindowNotices::shared().notices.value()) {
            if (notice.key == "user-guide") {
                auto* text = window->findChild<QLabel*>("noticeText");
                return text && text->isVisible() ? text->text() : QString();
            }
        }
        return {};
    }
    auto* line = window->findChild<GuideNoticeLine*>("guideNotice");
    return line && line->isVisible() ? line->message() : QString();
}

} // namespace

class TestGuideKeyX11 : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void f1OpensTheGuide_data();
    void f1OpensTheGuide();
    void missingGuideIsTold_data() { f1OpensTheGuide_data(); }
    void missingGuideIsTold();
    void noViewerIsTold();
    void noticePictures_data();
    void noticePictures();

private:
    // Shows the window of the row, active, with the focus where a user would have it.
    QWidget* showWindow(const QString& which);
    void pressF1In(QWidget* window);

    std::unique_ptr<MainWindowTestEnvironment> env;
    std::unique_ptr<ScriptsManager> store;
    std::unique_ptr<ScriptExecutorManager> executor;
    std::unique_ptr<RunStatistics> statistics;
    std::unique_ptr<MainWindowContoller> main;
    std::unique_ptr<PreferencesWindowController> settings;
    SettingsEnvironment settingsEnvironment;
    std::unique_ptr<QWidget> other;
    OpenedUrls opened;
};

void TestGuideKeyX11::init() {
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    env = std::make_unique<MainWindowTestEnvironment>();
    store = std::make_unique<ScriptsManager>();
    executor = std::make_unique<ScriptExecutorManager>();
    statistics = std::make_unique<RunStatistics>(env->path("RunStatistics.json"));
    auto script = Script::create("Backup home", "#!/bin/sh\necho backed up\n", false);
    store->scripts.set({script});
    UserGuide::setLocationOverride({});
    opened.urls.clear();
    QDesktopServices::setUrlHandler("file", &opened, "open");
}

void TestGuideKeyX11::cleanup() {
    QDesktopServices::unsetUrlHandler("file");
    UserGuide::setLocationOverride({});
    WindowNotices::shared().dismiss("user-guide");
    other.reset();
    settings.reset();
    main.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    statistics.reset();
    executor.reset();
    store.reset();
    env.reset();
}

QWidget* TestGuideKeyX11::showWindow(const QString& which) {
    QWidget* window = nullptr;
    QWidget* focus = nullptr;
    if (which == "main window" || which == "editor pane") {
        main = std::make_unique<MainWindowContoller>(*store, *executor);
        window = main->window();
        window->show();
        if (which == "editor pane") {
            main->sidebar()->select(store->scripts.value().first().get());
            auto* pane = qobject_cast<EditScriptViewController*>(main->contentPane());
            if (!pane) {
                return nullptr;
            }
            focus = pane->codeEditor();
        } else {
            focus = main->sidebar();
        }
    } else if (which == "settings") {
        PreferencesWindowController& controller =
            PreferencesWindowController::showSettings(settings, settingsEnvironment);
        controller.setAnimated(false);
        window = controller.window();
    } else if (which == "launcher") {
        auto* launcher =
            new QuickLauncher(*store, *statistics, [](const QString&) { return QString(); });
        other.reset(launcher);
        launcher->present();
        window = launcher;
        focus = launcher->searchField();
    } else if (which == "run history") {
        other = std::make_unique<HistoryBrowser>(nullptr);
        window = other.get();
        window->show();
    } else if (which == "trigger dialog") {
        other = std::make_unique<TriggerDialog>(Trigger(), QString());
        window = other.get();
        window->show();
    } else if (which == "parameter form") {
        ScriptParameter who;
        who.name = "who";
        who.label = "Who";
        other = std::make_unique<ParameterDialog>("Greet", std::vector<ScriptParameter>{who},
                                                  QMap<QString, QString>(), RunContext());
        window = other.get();
        window->show();
    }
    if (!window) {
        return nullptr;
    }
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window)) {
        return nullptr;
    }
    if (focus) {
        focus->setFocus(Qt::OtherFocusReason);
    }
    return window;
}

void TestGuideKeyX11::pressF1In(QWidget* window) {
    QTRY_VERIFY(window->isActiveWindow());
    QVERIFY(xdotool({"key", "F1"}));
}

void TestGuideKeyX11::f1OpensTheGuide_data() {
    QTest::addColumn<QString>("which");
    for (const char* which : {"main window", "editor pane", "settings", "launcher", "run history",
                              "trigger dialog", "parameter form"}) {
        QTest::newRow(which) << which;
    }
}

void TestGuideKeyX11::f1OpensTheGuide() {
    QFETCH(QString, which);
    // From a build tree: the guide of the sources it was built from.
    QVERIFY(QFileInfo(sourceGuide()).isFile());
    QCOMPARE(UserGuide::location(), std::optional<QString>(sourceGuide()));
    QWidget* window = showWindow(which);
    QVERIFY(window);
    pressF1In(window);
    QTRY_COMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(sourceGuide())});
    QVERIFY(toldIn(window).isEmpty());
    // Once per press.
    QTest::qWait(200);
    QCOMPARE(opened.urls.size(), 1);
}

void TestGuideKeyX11::missingGuideIsTold() {
    QFETCH(QString, which);
    const QString missing = env->path("nowhere/guide.md");
    UserGuide::setLocationOverride(missing);
    QWidget* window = showWindow(which);
    QVERIFY(window);
    QVERIFY(toldIn(window).isEmpty());
    pressF1In(window);
    QTRY_COMPARE(toldIn(window), UserGuide::missingMessage());
    QVERIFY(UserGuide::missingMessage().contains(env->path("nowhere")));
    QVERIFY(opened.urls.isEmpty());
    // The notice has its room: nothing in the window overlaps or is cut off.
    QTRY_VERIFY2(LayoutCheck::problems(window).isEmpty(),
                 qPrintable(LayoutCheck::problems(window).join("; ")));
}

// No handler for file locations and no xdg-open to start: the window says where the guide is.
void TestGuideKeyX11::noViewerIsTold() {
    QDesktopServices::unsetUrlHandler("file");
    QTemporaryDir emptyBin;
    QVERIFY(emptyBin.isValid());
    QVERIFY(xdotool({"version"}));
    const QByteArray path = qgetenv("PATH");
    const auto restore = qScopeGuard([path] { qputenv("PATH", path); });
    qputenv("PATH", emptyBin.path().toUtf8());
    QWidget* window = showWindow("main window");
    QVERIFY(window);
    pressF1In(window);
    QTRY_COMPARE(toldIn(window), UserGuide::unopenedMessage(sourceGuide()));
}

void TestGuideKeyX11::noticePictures_data() {
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("condition");
    for (const char* which : {"main window", "settings", "launcher", "trigger dialog"}) {
        for (const char* condition : {"", "-large", "-dark"}) {
            QTest::newRow(qPrintable(QString(which) + condition)) << which << condition;
        }
    }
}

// The windows with the notice, photographed for looking at them (at the default font, a font
// half as large again and a dark palette).
void TestGuideKeyX11::noticePictures() {
    QFETCH(QString, which);
    QFETCH(QString, condition);
    const QFont originalFont = QApplication::font();
    const QPalette originalPalette = QApplication::palette();
    if (condition == "-large") {
        QFont large = originalFont;
        large.setPointSizeF(originalFont.pointSizeF() * 1.5);
        QApplication::setFont(large);
    } else if (condition == "-dark") {
        QApplication::setPalette(LayoutCheck::darkPalette());
    }
    UserGuide::setLocationOverride("/usr/share/doc/tarnwick/guide.md.missing");
    QWidget* window = showWindow(which);
    QVERIFY(window);
    pressF1In(window);
    QTRY_VERIFY(!toldIn(window).isEmpty());
    QTRY_VERIFY2(LayoutCheck::problems(window).isEmpty(),
                 qPrintable(LayoutCheck::problems(window).join("; ")));
    QCoreApplication::processEvents();
    QTest::qWait(200);
    const QRect frame = window->frameGeometry();
    const QImage picture = window->screen()
                               ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                               .toImage();
    QVERIFY(!picture.isNull());
    QVERIFY(picture.save(QString(SCREENSHOT_DIR) + "/guide-notice-" +
                         QString(which).replace(' ', '-') + condition + ".png"));
    QApplication::setFont(originalFont);
    QApplication::setPalette(originalPalette);
}

QTEST_MAIN(TestGuideKeyX11)
#include "tst_guidekey_x11.moc"
