// The settings window on a real X server with a window manager: each pane is shown, its window
// photographed, and the pixels and the layout checked, at the default font, at a font half as
// large again and in a dark palette. With TARNWICK_SCREENSHOT_DIR set, the pictures are kept
// (docs/settings-*.png).
#include "BuiltInThemes.h"
#include "HVCodeEditorTextView.h"
#include "LauncherHotKeyStatus.h"
#include "LayoutCheck.h"
#include "PreferencesPaneViewController.h"
#include "PreferencesWindowController.h"
#include "SettingsTestEnvironment.h"
#include "SyntaxHighlightPreferences.h"
#include "ThemePreview.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QToolBar>
#include <QWindow>
#include <QtTest>

namespace {

class ShownLaunchAtLogin : public LaunchAtLoginService {
public:
    bool enabled = true;
    bool refuses = false; // the desktop refuses every change: the pane shows its error line
    bool isEnabled() const override { return enabled; }
    void setEnabled(bool value) override {
        if (!refuses) {
            enabled = value;
        }
    }
    QString changeNotificationName() const override { return "test.loginItemsChanged"; }
    QString itemsFolder() const override { return QDir::homePath() + "/.config/autostart"; }
};

// Keeps no state and does nothing when told to check or to change the setting, so showing the
// update pane starts no real check.
class ShownUpdater : public UpdaterService {
public:
    bool automaticallyChecksForUpdates() const override { return true; }
    void setAutomaticallyChecksForUpdates(bool) override {}
    void checkForUpdates() override {}
    // A fixed moment rather than the current time, so a picture that shows it does not differ from
    // one run to the next.
    std::optional<QDateTime> lastUpdateCheckDate() const override {
        return QDateTime(QDate(2026, 12, 17), QTime(9, 41));
    }
};

// The window with its frame, as the X server shows it.
QImage photograph(QWidget* window) {
    // The picture is read back from the screen, not rendered from the widget, so pending events
    // are handled first and the X server and the window manager then get 150 ms to draw.
    QCoreApplication::processEvents();
    QTest::qWait(150);
    const QRect frame = window->frameGeometry();
    // Window id 0 stands for the whole screen, which is why the window manager's frame is
    // included. The rectangle is cut from what the screen shows at that place.
    return window->screen()
        ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .toImage();
}

} // namespace

class TestSettingsScreens : public QObject {
    Q_OBJECT
private slots:
    void eachPaneOnScreen();
    void panesHoldTheirLayout_data();
    void panesHoldTheirLayout();
};

// The string in each row both selects the condition in the test and ends the picture's file name.
// An empty one means the default look, for which no picture is saved.
void TestSettingsScreens::panesHoldTheirLayout_data() {
    QTest::addColumn<QString>("condition");
    QTest::newRow("default") << "";
    QTest::newRow("large font") << "-large";
    QTest::newRow("dark palette") << "-dark";
}

void TestSettingsScreens::panesHoldTheirLayout() {
    QFETCH(QString, condition);
    SettingsTestEnvironment env;
    UserDefaults::standard().registerDefaults(
        {{"UseSyntaxtHighlighting", true}, {"RestrictSyntaxHighlight", false}});
    const QFont originalFont = QApplication::font();
    const QPalette originalPalette = QApplication::palette();
    if (condition == "-large") {
        QFont large = originalFont;
        large.setPointSizeF(originalFont.pointSizeF() * 1.5);
        QApplication::setFont(large);
    } else if (condition == "-dark") {
        QApplication::setPalette(LayoutCheck::darkPalette());
    }

    ShownUpdater updater;
    auto launchAtLogin = std::make_shared<ShownLaunchAtLogin>();
    launchAtLogin->refuses = true;
    SettingsEnvironment environment;
    environment.launchAtLogin = launchAtLogin;
    environment.updater = &updater;
    std::unique_ptr<PreferencesWindowController> holder;
    PreferencesWindowController& controller =
        PreferencesWindowController::showSettings(holder, environment);
    controller.setAnimated(false);
    QWidget* window = controller.window();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    // The General pane with its error line, which appears after the pane was laid out.
    auto* launch = window->findChild<QCheckBox*>("launchAtStartupCheckBox");
    QVERIFY(launch);
    launch->click();
    QTRY_VERIFY(window->findChild<QLabel*>("launchAtStartupErrorLabel")->isVisible());
    // And the line of a launcher hot key that could not be registered.
    LauncherHotKeyStatus::shared().report(LauncherHotKeyStatus::Refusal{
        "space", 0x100000, "another application already uses this combination"});
    QTRY_VERIFY(window->findChild<QLabel*>("launcherHotKeyMessageLabel")->isVisible());

    const QString keep = qEnvironmentVariable("TARNWICK_SCREENSHOT_DIR");
    const QStringList names{"general", "update", "scripts", "syntax-highlight"};
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            controller.toolbar()->actions().at(i)->trigger();
            QTRY_COMPARE(window->windowTitle(), controller.panes().at(i)->toolbarItemLabel());
        }
        // The window follows its content (the error line), then the layout must hold.
        QTRY_VERIFY2(LayoutCheck::problems(window).isEmpty(),
                     qPrintable(names.at(i) + ": " + LayoutCheck::problems(window).join("; ")));
        // ...and the whole window stays on the screen (a tall pane widens it and moves it up).
        QTRY_VERIFY2(window->screen()->availableGeometry().contains(window->geometry()),
                     qPrintable(names.at(i)));
        // The default look is photographed by eachPaneOnScreen, without the error line.
        if (!keep.isEmpty() && !condition.isEmpty()) {
            QVERIFY(
                photograph(window).save(keep + "/settings-" + names.at(i) + condition + ".png"));
        }
    }
    holder.reset();
    LauncherHotKeyStatus::shared().report(std::nullopt);
    QApplication::setFont(originalFont);
    QApplication::setPalette(originalPalette);
}

void TestSettingsScreens::eachPaneOnScreen() {
    SettingsTestEnvironment env;
    UserDefaults::standard().registerDefaults(
        {{"UseSyntaxtHighlighting", true}, {"RestrictSyntaxHighlight", false}});
    // Chosen before the window opens; the pixel check at the end of this test expects this theme's
    // background.
    UserDefaults::standard().setValue("SyntaxtHighlightThemeName", "solarized-dark");
    UserDefaults::standard().setValue("IncludeBuiltInScripts", true);

    ShownUpdater updater;
    SettingsEnvironment environment;
    environment.launchAtLogin = std::make_shared<ShownLaunchAtLogin>();
    environment.updater = &updater;
    std::unique_ptr<PreferencesWindowController> holder;
    PreferencesWindowController& controller =
        PreferencesWindowController::showSettings(holder, environment);
    controller.setAnimated(false);
    QWidget* window = controller.window();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    const QString keep = qEnvironmentVariable("TARNWICK_SCREENSHOT_DIR");
    const QStringList names{"general", "update", "scripts", "syntax-highlight"};
    for (int i = 0; i < 4; ++i) {
        controller.toolbar()->actions().at(i)->trigger();
        // The title follows the pane, so waiting for it tells that the switch has happened before
        // the picture is taken.
        QTRY_COMPARE(window->windowTitle(), controller.panes().at(i)->toolbarItemLabel());
        const QImage picture = photograph(window);
        QVERIFY(!picture.isNull());
        // The whole pane fits: the window is at least as tall as its content wants.
        QWidget* pane = controller.panes().at(i);
        // A pane whose height depends on its width, as with wrapped text, is asked for the height
        // at its present width. Its size hint could assume another width.
        const int wanted = pane->hasHeightForWidth() ? pane->heightForWidth(pane->width())
                                                     : pane->sizeHint().height();
        QVERIFY2(pane->height() >= wanted, qPrintable(names.at(i)));
        // Window and pane must agree exactly: with 60 pixels of chrome and a pane of 300 the
        // window has to be 360 high, with no gap left and nothing cut off.
        QCOMPARE(window->height(), controller.window()->chromeHeight() + pane->height());
        // Something is drawn: the picture is not one flat colour.
        QSet<QRgb> colours;
        // Every fourth pixel in both directions is enough and keeps this quick: a picture of 600
        // by 400 gives 150 times 100 samples. At least nine different colours must turn up among
        // them.
        for (int y = 0; y < picture.height(); y += 4) {
            for (int x = 0; x < picture.width(); x += 4) {
                colours.insert(picture.pixel(x, y));
            }
        }
        QVERIFY2(colours.size() > 8, qPrintable(names.at(i)));
        if (!keep.isEmpty()) {
            QVERIFY(picture.save(keep + "/settings-" + names.at(i) + ".png"));
        }
    }

    // On screen, the preview shows the chosen theme's background.
    auto* syntax = static_cast<SyntaxHighlightPreferences*>(controller.panes().at(3));
    QWidget* editor = syntax->preview()->editor();
    // A point 12 pixels in from the bottom right corner, where plain background is expected rather
    // than text or border. It is turned into screen coordinates because the grab below is taken
    // from the whole screen.
    const QPoint inside = editor->mapToGlobal(QPoint(editor->width() - 12, editor->height() - 12));
    const QImage spot = window->screen()->grabWindow(0, inside.x(), inside.y(), 1, 1).toImage();
    QCOMPARE(QColor(spot.pixel(0, 0)), QColor(0x00, 0x2B, 0x36));
    // The theme changes while the window stays open, so the preview has to follow the setting by
    // itself. The same point is read again after a short wait for the repaint, without a retry.
    UserDefaults::standard().setValue("SyntaxtHighlightThemeName", "github");
    QTest::qWait(100);
    const QImage after = window->screen()->grabWindow(0, inside.x(), inside.y(), 1, 1).toImage();
    QCOMPARE(QColor(after.pixel(0, 0)),
             BuiltInThemes::theme("github")->backgroundColor->toQColor());
}

QTEST_MAIN(TestSettingsScreens)
#include "tst_settingsscreens.moc"
