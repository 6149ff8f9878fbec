// The whole application as a user meets it, on a real X session (Xvfb, openbox, trayer, a
// session bus): the program is started as a separate process in a private home and driven with
// xdotool; the checks read the files it writes and the probe's view of its widgets.
#include "BuildConfig.h"
#include "DesktopSession.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <csignal>
#include <sys/types.h>

namespace {

const QString markerScriptName = QStringLiteral("Write Marker");
const QString markerCategory = QStringLiteral("Acceptance");
// Typed as two lines; no quotes or brackets, which an editor may pair by itself.
const QString markerScriptLine2 =
    QStringLiteral("echo run >> $HOME/marker.txt; echo hello from the marker script");
const QString markerScript = QStringLiteral("#!/bin/sh\n") + markerScriptLine2;
constexpr qint64 superShift = 0x100000 | 0x20000;

QString screenshotsFolder() {
    const QString configured = qEnvironmentVariable("TARNWICK_E2E_SCREENSHOTS");
    const QString folder = configured.isEmpty()
                               ? QDir::currentPath() + QStringLiteral("/e2e-screenshots")
                               : configured;
    QDir().mkpath(folder);
    return folder;
}

std::optional<QJsonDocument> readJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        return std::nullopt;
    }
    return doc;
}

int lineCount(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    return int(file.readAll().count('\n'));
}

// The rows of one sidebar section ("Running Scripts" or "Scripts"), in order.
QList<QJsonObject> sectionRows(const QJsonObject& list, const QString& header) {
    QList<QJsonObject> rows;
    bool inside = false;
    for (const QJsonValue& v : list.value(QStringLiteral("rows")).toArray()) {
        const QJsonObject row = v.toObject();
        if (row.value(QStringLiteral("depth")).toInt() == 0) {
            inside = row.value(QStringLiteral("text")).toString() == header;
        } else if (inside) {
            rows.append(row);
        }
    }
    return rows;
}

std::optional<QJsonObject> rowNamed(const QList<QJsonObject>& rows, const QString& text) {
    for (const QJsonObject& row : rows) {
        if (row.value(QStringLiteral("text")).toString() == text && row.contains("rect")) {
            return row;
        }
    }
    return std::nullopt;
}

// A step that needs the main window is skipped, saying why, when this build shows another one.
#define REQUIRE_MAIN_WINDOW()                                                                      \
    do {                                                                                           \
        if (!hasMainWindow())                                                                      \
            QSKIP("the main window (toolbar \"main\", sidebar, panes) is not shown by this "       \
                  "build of the application");                                                     \
    } while (false)

bool isMainWindow(const QJsonObject& w) {
    return w.value(QStringLiteral("window")).toBool() && DesktopSession::hasClass(w, "MainWindow");
}

} // namespace

class tst_e2e : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void firstLaunchShowsWindowAndTray();
    void addScriptFromToolbar();
    void quitFromTrayMenuSavesFiles();
    void relaunchStaysHiddenAndHotKeyRuns();
    void trayMenuRunKeepsItsLog();
    void longRunGrowsAndStopsFromToolbar();
    void linkedFileFollowsOutsideChanges();
    void killDuringEditsLeavesWholeLibrary();
    void cleanupTestCase();

private:
    // The tray icon (an XEmbed window inside trayer), then the menu it opens.
    std::optional<QJsonObject> openTrayMenu();
    bool chooseTrayMenuItem(const QString& text);
    std::optional<QJsonObject> mainWindowToolbar();
    bool clickToolbarItem(const QString& identifier);
    bool clickWidget(const QString& objectName);
    // Clicks the row of that text in a section; false when it does not appear in time.
    bool selectSidebarRow(const QString& section, const QString& text);
    std::optional<QJsonObject> waitForRow(const QString& section, const QString& text,
                                          int timeoutMs);
    std::optional<QJsonObject> sidebar();
    QString screenshot(const QString& name);
    bool hasMainWindow();

    DesktopSession session;
    QString recordId;
    bool scriptAdded = false;
};

void tst_e2e::initTestCase() {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QSKIP("needs an X display (run under tests/support/with-xvfb.sh --wm --tray --dbus)");
    }
    QVERIFY(session.isValid());
    QVERIFY2(QFileInfo(DesktopSession::binary()).isExecutable(),
             qPrintable(DesktopSession::binary()));
    QVERIFY(DesktopSession::xdotool({QStringLiteral("getmouselocation")}));
    QVERIFY(!QFile::exists(session.libraryFile()));
}

void tst_e2e::cleanupTestCase() {
    if (session.isRunning()) {
        qInfo().noquote() << "program output:" << session.programOutput();
    }
    session.kill();
}

QString tst_e2e::screenshot(const QString& name) {
    const QString file = screenshotsFolder() + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!DesktopSession::screenshot(file)) {
        qWarning("could not take the screenshot %s", qPrintable(file));
    }
    return file;
}

std::optional<QJsonObject> tst_e2e::openTrayMenu() {
    const auto icon = session.waitForWidget(DesktopSession::ofClass("QSystemTrayIconSys"), 5000);
    if (!icon || !DesktopSession::click(DesktopSession::rect(*icon))) {
        return std::nullopt;
    }
    return session.waitForWidget(DesktopSession::named("statusMenu"), 5000);
}

bool tst_e2e::chooseTrayMenuItem(const QString& text) {
    const auto menu = openTrayMenu();
    if (!menu) {
        return false;
    }
    const auto item = DesktopSession::entry(*menu, "text", "actions", text);
    return item && DesktopSession::click(DesktopSession::rect(*item));
}

std::optional<QJsonObject> tst_e2e::mainWindowToolbar() {
    return session.waitForWidget(
        [](const QJsonObject& w) {
            return DesktopSession::hasClass(w, "QToolBar") &&
                   w.value(QStringLiteral("name")).toString() == QLatin1String("main");
        },
        5000);
}

bool tst_e2e::clickToolbarItem(const QString& identifier) {
    const auto bar = mainWindowToolbar();
    if (!bar) {
        return false;
    }
    const auto item = DesktopSession::entry(*bar, "name", "actions", identifier);
    if (!item || !item->value(QStringLiteral("enabled")).toBool()) {
        return false;
    }
    return DesktopSession::click(DesktopSession::rect(*item));
}

bool tst_e2e::clickWidget(const QString& objectName) {
    const auto w = session.waitForWidget(DesktopSession::named(objectName), 5000);
    return w && DesktopSession::click(DesktopSession::rect(*w));
}

std::optional<QJsonObject> tst_e2e::sidebar() {
    return session.waitForWidget(DesktopSession::named("sourceListView"), 5000);
}

std::optional<QJsonObject> tst_e2e::waitForRow(const QString& section, const QString& text,
                                               int timeoutMs) {
    std::optional<QJsonObject> row;
    DesktopSession::waitUntil(
        [&] {
            const auto list = sidebar();
            row = list ? rowNamed(sectionRows(*list, section), text) : std::nullopt;
            return row.has_value();
        },
        timeoutMs);
    return row;
}

bool tst_e2e::selectSidebarRow(const QString& section, const QString& text) {
    // A collapsed section (Running Scripts starts so) is opened as a user does: its header
    // selected, then the Right key.
    if (const auto list = sidebar()) {
        for (const QJsonValue& v : list->value("rows").toArray()) {
            const QJsonObject header = v.toObject();
            if (header.value("depth").toInt() == 0 && header.value("text").toString() == section &&
                header.contains("expanded") && !header.value("expanded").toBool()) {
                DesktopSession::click(DesktopSession::rect(header));
                DesktopSession::key(QStringLiteral("Right"));
            }
        }
    }
    const auto row = waitForRow(section, text, 5000);
    if (!row) {
        const auto list = sidebar();
        qInfo().noquote() << "sidebar rows:"
                          << (list ? QJsonDocument(list->value("rows").toArray()).toJson()
                                   : QByteArray("no sidebar"));
    }
    return row && DesktopSession::click(DesktopSession::rect(*row));
}

bool tst_e2e::hasMainWindow() {
    return session.findWidget(DesktopSession::named("main")).has_value();
}

void tst_e2e::firstLaunchShowsWindowAndTray() {
    QVERIFY2(session.launch(), qPrintable(session.programOutput()));
    // The tray icon is embedded in trayer: a visible window inside the tray, on screen.
    const auto icon = session.waitForWidget(DesktopSession::ofClass("QSystemTrayIconSys"), 8000);
    QVERIFY2(icon, "no tray icon");
    QVERIFY(DesktopSession::rect(*icon).width() > 0);
    const auto window = session.waitForWidget(
        [](const QJsonObject& w) {
            return w.value(QStringLiteral("window")).toBool() &&
                   !DesktopSession::hasClass(w, "QSystemTrayIconSys");
        },
        8000);
    QVERIFY2(window, "no window is shown on the first launch with an empty library");
    QTest::qWait(600); // let the window manager map and paint it
    const QString picture = screenshot(QStringLiteral("e2e-first-launch"));
    // The icon is drawn in the tray: its area of the screen holds the icon's colours, not the
    // tray's plain background.
    const QImage screen(picture);
    QVERIFY2(!screen.isNull(), qPrintable(picture));
    const QRect area = DesktopSession::rect(*icon).intersected(screen.rect());
    QVERIFY(!area.isEmpty());
    QSet<QRgb> colours;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            colours.insert(screen.pixel(x, y));
        }
    }
    QVERIFY2(colours.size() >= 4, "the tray icon's area is blank");
    const auto main = session.findWidget(isMainWindow);
    if (!main) {
        QSKIP(qPrintable(QStringLiteral("the window shown is a %1, not the main window")
                             .arg(window->value("class").toArray().first().toString())));
    }
    QVERIFY(mainWindowToolbar());
}

void tst_e2e::addScriptFromToolbar() {
    REQUIRE_MAIN_WINDOW();
    QVERIFY(clickToolbarItem(QStringLiteral("addScript")));
    const auto name = session.waitForWidget(DesktopSession::named("nameTextField"), 5000);
    QVERIFY2(name, "the editor pane did not open for the new script");

    QVERIFY(DesktopSession::click(DesktopSession::rect(*name)));
    QVERIFY(DesktopSession::key(QStringLiteral("ctrl+a")));
    QVERIFY(DesktopSession::type(markerScriptName));
    QVERIFY(DesktopSession::key(QStringLiteral("Tab")));

    const auto editor = session.waitForWidget(DesktopSession::ofClass("HVCodeEditorTextView"));
    QVERIFY(editor);
    QVERIFY(DesktopSession::click(DesktopSession::rect(*editor)));
    QVERIFY(DesktopSession::key(QStringLiteral("ctrl+a")));
    QVERIFY(DesktopSession::type(QStringLiteral("#!/bin/sh")));
    QVERIFY(DesktopSession::key(QStringLiteral("Return")));
    QVERIFY(DesktopSession::type(markerScriptLine2));

    QVERIFY(clickWidget(QStringLiteral("categoryComboBox")));
    QVERIFY(DesktopSession::key(QStringLiteral("ctrl+a")));
    QVERIFY(DesktopSession::type(markerCategory));
    QVERIFY(DesktopSession::key(QStringLiteral("Return")));

    const auto keepLog = session.waitForWidget(DesktopSession::named("keepLogButton"));
    QVERIFY(keepLog);
    if (!keepLog->value(QStringLiteral("checked")).toBool()) {
        QVERIFY(DesktopSession::click(DesktopSession::rect(*keepLog)));
    }

    const auto field = session.waitForWidget(DesktopSession::ofClass("HVHotKeyField"));
    QVERIFY(field);
    QVERIFY(DesktopSession::click(DesktopSession::rect(*field)));
    QTest::qWait(200);
    QVERIFY(DesktopSession::key(QStringLiteral("super+shift+t")));

    // The binding is stored at once; the record reaches the library on the next save.
    QVERIFY2(DesktopSession::waitUntil([&] { return QFile::exists(session.hotKeysFile()); }, 5000),
             "no HotKeys.json after recording the hot key");
    const auto currentName = session.findWidget(DesktopSession::named("nameTextField"));
    QVERIFY(currentName);
    QCOMPARE(currentName->value("text").toString(), markerScriptName);
    const auto currentEditor = session.findWidget(DesktopSession::ofClass("HVCodeEditorTextView"));
    QVERIFY(currentEditor);
    QCOMPARE(currentEditor->value("text").toString(), markerScript);
    scriptAdded = true;
    screenshot(QStringLiteral("e2e-new-script"));
}

void tst_e2e::quitFromTrayMenuSavesFiles() {
    QVERIFY(session.isRunning());
    const auto menu = openTrayMenu();
    QVERIFY2(menu, "the tray menu did not open");
    QTest::qWait(300);
    screenshot(QStringLiteral("e2e-tray-menu"));
    const auto quit = DesktopSession::entry(*menu, "text", "actions", QStringLiteral("Quit"));
    QVERIFY2(quit, "no Quit item in the tray menu");
    QVERIFY(DesktopSession::click(DesktopSession::rect(*quit)));
    const auto code = session.waitForExit(10000);
    QVERIFY2(code.has_value(), "the application did not end after Quit");
    QCOMPARE(*code, 0);
    if (!scriptAdded) {
        QSKIP("no script was added; nothing to find in the files");
    }

    const auto library = readJson(session.libraryFile());
    QVERIFY2(library && library->isArray(), "Tarnwick.json is missing or not a JSON array");
    QCOMPARE(library->array().size(), 1);
    const QJsonObject record = library->array().first().toObject();
    QCOMPARE(record.keys().size(), 7);
    QCOMPARE(record.value("name").toString(), markerScriptName);
    QCOMPARE(record.value("content").toString(), markerScript);
    QCOMPARE(record.value("category").toString(), markerCategory);
    QCOMPARE(record.value("keepLog").toBool(), true);
    QCOMPARE(record.value("language").toString(), QStringLiteral("bash"));
    QVERIFY(record.value("bookmark").isNull());
    recordId = record.value("id").toString();
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-"
                                              "[0-9A-F]{12}$"))
                .match(recordId)
                .hasMatch());
    // Keys in the order of the record's JSON form.
    QFile raw(session.libraryFile());
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray text = raw.readAll();
    QStringList order;
    for (const char* k : {"\"id\"", "\"name\"", "\"content\"", "\"keepLog\"", "\"language\"",
                          "\"bookmark\"", "\"category\""}) {
        order << QString::number(text.indexOf(k));
    }
    QVERIFY2(text.indexOf("\"id\"") < text.indexOf("\"name\"") &&
                 text.indexOf("\"name\"") < text.indexOf("\"content\"") &&
                 text.indexOf("\"content\"") < text.indexOf("\"keepLog\"") &&
                 text.indexOf("\"keepLog\"") < text.indexOf("\"language\"") &&
                 text.indexOf("\"language\"") < text.indexOf("\"bookmark\"") &&
                 text.indexOf("\"bookmark\"") < text.indexOf("\"category\""),
             qPrintable(order.join(' ')));

    QFile hotKeysRaw(session.hotKeysFile());
    QVERIFY(hotKeysRaw.open(QIODevice::ReadOnly));
    const QByteArray hotKeysText = hotKeysRaw.readAll();
    QVERIFY2(!hotKeysText.trimmed().contains('\n') && !hotKeysText.contains("  "),
             "HotKeys.json is not written compactly");
    const auto hotKeys = readJson(session.hotKeysFile());
    QVERIFY(hotKeys && hotKeys->isArray());
    QCOMPARE(hotKeys->array().size(), 1);
    const QJsonObject binding = hotKeys->array().first().toObject();
    QCOMPARE(binding.keys(), (QStringList{"id", "key", "modifiers"}));
    QCOMPARE(binding.value("id").toString(), recordId);
    QCOMPARE(binding.value("key").toString().toLower(), QStringLiteral("t"));
    const qint64 modifiers = binding.value("modifiers").toInteger();
    QCOMPARE(modifiers & (0x100000 | 0x80000 | 0x40000 | 0x20000), superShift);
}

void tst_e2e::relaunchStaysHiddenAndHotKeyRuns() {
    if (recordId.isEmpty()) {
        QSKIP("no script with a hot key was saved in the steps before");
    }
    QVERIFY(session.launch());
    QVERIFY(session.waitForWidget(DesktopSession::ofClass("QSystemTrayIconSys"), 8000));
    QTest::qWait(500);
    QVERIFY2(!session.findWidget(isMainWindow), "the main window is shown though the library is "
                                                "not empty");
    const QString marker = session.homePath() + QStringLiteral("/marker.txt");
    QFile::remove(marker);
    QVERIFY(DesktopSession::key(QStringLiteral("super+shift+t")));
    QVERIFY2(DesktopSession::waitUntil([&] { return lineCount(marker) >= 1; }, 5000),
             "the hot key did not run the script");
    QTest::qWait(700);
    QCOMPARE(lineCount(marker), 1);

    // Num Lock on: the grab of that lock variant must answer too.
    QVERIFY(DesktopSession::key(QStringLiteral("Num_Lock")));
    QTest::qWait(200);
    QVERIFY(DesktopSession::key(QStringLiteral("super+shift+t")));
    const bool ran = DesktopSession::waitUntil([&] { return lineCount(marker) >= 2; }, 5000);
    QVERIFY(DesktopSession::key(QStringLiteral("Num_Lock")));
    QVERIFY2(ran, "the hot key did not run the script with Num Lock on");
    QTest::qWait(500);
    QCOMPARE(lineCount(marker), 2);
}

void tst_e2e::trayMenuRunKeepsItsLog() {
    if (recordId.isEmpty()) {
        QSKIP("no saved script from the steps before");
    }
    QVERIFY(session.isRunning());
    const QString marker = session.homePath() + QStringLiteral("/marker.txt");
    const int before = lineCount(marker);
    QVERIFY2(chooseTrayMenuItem(markerScriptName), "the script is not in the tray menu");
    QVERIFY2(DesktopSession::waitUntil([&] { return lineCount(marker) == before + 1; }, 5000),
             "choosing the script in the tray menu did not run it");

    QVERIFY(chooseTrayMenuItem(QStringLiteral("Open scripts window")));
    QVERIFY2(session.waitForWidget(isMainWindow, 5000), "the main window did not open");
    REQUIRE_MAIN_WINDOW();
    // Kept after the end: the run stays under "Running Scripts" with the script's name.
    QTest::qWait(500);
    QVERIFY2(selectSidebarRow(QStringLiteral("Running Scripts"), markerScriptName),
             "the finished run is not kept in the sidebar");
    std::optional<QJsonObject> log;
    log = session.waitForWidget(
        [](const QJsonObject& w) {
            return w.value("name").toString() == QLatin1String("codeEditorView") &&
                   w.value("path").toString().contains(QLatin1String("LogViewerView"));
        },
        5000);
    QVERIFY2(log, "the log viewer did not open for the kept run");
    QVERIFY2(log->value("text").toString().contains(QLatin1String("hello from the marker script")),
             qPrintable(log->value("text").toString()));
    QTest::qWait(300);
    screenshot(QStringLiteral("e2e-kept-log"));
}

void tst_e2e::longRunGrowsAndStopsFromToolbar() {
    if (recordId.isEmpty() || !session.isRunning()) {
        QSKIP("needs the running application with its main window from the steps before");
    }
    REQUIRE_MAIN_WINDOW();
    QVERIFY(clickToolbarItem(QStringLiteral("addScript")));
    const auto name = session.waitForWidget(
        [](const QJsonObject& w) {
            return w.value("name").toString() == QLatin1String("nameTextField") &&
                   w.value("text").toString() != markerScriptName;
        },
        5000);
    QVERIFY(name);
    QVERIFY(DesktopSession::click(DesktopSession::rect(*name)));
    QVERIFY(DesktopSession::key(QStringLiteral("ctrl+a")));
    QVERIFY(DesktopSession::type(QStringLiteral("Counter")));
    const auto editor = session.waitForWidget(DesktopSession::ofClass("HVCodeEditorTextView"));
    QVERIFY(editor);
    QVERIFY(DesktopSession::click(DesktopSession::rect(*editor)));
    QVERIFY(DesktopSession::key(QStringLiteral("ctrl+a")));
    QVERIFY(DesktopSession::type(QStringLiteral("#!/bin/sh")));
    QVERIFY(DesktopSession::key(QStringLiteral("Return")));
    QVERIFY(DesktopSession::type(
        QStringLiteral("seq 1 60 | while read i; do echo line $i; sleep 0.2; done")));
    QTest::qWait(200);
    QVERIFY(clickToolbarItem(QStringLiteral("startScript")));
    // The run appears in the sidebar; select it to see its log.
    QVERIFY2(selectSidebarRow(QStringLiteral("Running Scripts"), QStringLiteral("Counter")),
             "the run is not listed in the sidebar");
    const DesktopSession::Match logMatch = [](const QJsonObject& w) {
        return w.value("name").toString() == QLatin1String("codeEditorView") &&
               w.value("path").toString().contains(QLatin1String("LogViewerView"));
    };
    const auto first = session.waitForWidget(logMatch, 5000);
    QVERIFY2(first, "the log viewer did not open for the run");
    const auto label = session.findWidget(DesktopSession::named("runningFromLabel"));
    QVERIFY(label);
    QTest::qWait(2200);
    const auto second = session.findWidget(logMatch);
    const auto laterLabel = session.findWidget(DesktopSession::named("runningFromLabel"));
    QVERIFY(second && laterLabel);
    QVERIFY2(second->value("text").toString().size() > first->value("text").toString().size(),
             "the log did not grow while the script ran");
    QVERIFY(second->value("text").toString().startsWith(QLatin1String("line 1\n")));
    QVERIFY2(laterLabel->value("text").toString() != label->value("text").toString() &&
                 laterLabel->value("text").toString().contains(QLatin1String("elapsed")),
             qPrintable(laterLabel->value("text").toString()));
    screenshot(QStringLiteral("e2e-live-log"));

    QVERIFY(clickToolbarItem(QStringLiteral("stopScript")));
    // It ends: without a kept log the run leaves the sidebar, long before the 12 s of its loop.
    QVERIFY2(DesktopSession::waitUntil(
                 [&] {
                     const auto list = sidebar();
                     return list && !rowNamed(sectionRows(*list, QStringLiteral("Running Scripts")),
                                              QStringLiteral("Counter"));
                 },
                 3000),
             "the stopped run did not end");
}

void tst_e2e::linkedFileFollowsOutsideChanges() {
    if (recordId.isEmpty() || !session.isRunning()) {
        QSKIP("needs the running application from the steps before");
    }
    REQUIRE_MAIN_WINDOW();
    // "Save script to…" from the record's context menu, into a file chosen in the dialog.
    const auto row = waitForRow(QStringLiteral("Scripts"), markerScriptName, 5000);
    QVERIFY(row);
    QVERIFY(DesktopSession::click(DesktopSession::rect(*row)));
    QVERIFY(DesktopSession::click(DesktopSession::rect(*row), 3));
    std::optional<QJsonObject> saveItem;
    QVERIFY2(DesktopSession::waitUntil(
                 [&] {
                     const auto menu = session.findWidget(DesktopSession::ofClass("QMenu"));
                     saveItem = menu ? DesktopSession::entry(*menu, "text", "actions",
                                                             QStringLiteral("Save script to…"))
                                     : std::nullopt;
                     return saveItem.has_value();
                 },
                 5000),
             "no \"Save script to…\" in the record's context menu");
    QVERIFY(DesktopSession::click(DesktopSession::rect(*saveItem)));
    const auto fileName = session.waitForWidget(DesktopSession::named("fileNameEdit"), 5000);
    QVERIFY2(fileName, "the save dialog did not open");
    const QString linked = session.homePath() + QStringLiteral("/Documents/marker-linked.sh");
    QVERIFY(DesktopSession::click(DesktopSession::rect(*fileName)));
    QVERIFY(DesktopSession::key(QStringLiteral("ctrl+a")));
    QVERIFY(DesktopSession::type(linked));
    QVERIFY(DesktopSession::key(QStringLiteral("Return")));
    QVERIFY2(DesktopSession::waitUntil([&] { return QFile::exists(linked); }, 5000),
             "the script was not saved to the file");
    {
        QFile file(linked);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), markerScript);
    }
    const auto label = session.waitForWidget(
        [&](const QJsonObject& w) {
            return w.value("name").toString() == QLatin1String("linkedToLabel") &&
                   w.value("text").toString().contains(QLatin1String("marker-linked.sh"));
        },
        5000);
    QVERIFY2(label, "the editor does not show the linked file");

    // Changed from outside: the editor shows the new text when the record is shown again...
    const QString changed =
        QStringLiteral("#!/bin/sh\necho linked >> $HOME/linked.txt; echo changed outside\n");
    {
        QFile file(linked);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(changed.toUtf8());
    }
    QVERIFY(selectSidebarRow(QStringLiteral("Scripts"), QStringLiteral("Counter")));
    QVERIFY(session.waitForWidget(
        [](const QJsonObject& w) {
            return w.value("name").toString() == QLatin1String("nameTextField") &&
                   w.value("text").toString() == QLatin1String("Counter");
        },
        5000));
    QVERIFY(selectSidebarRow(QStringLiteral("Scripts"), markerScriptName));
    const auto editor = session.waitForWidget(
        [&](const QJsonObject& w) {
            return DesktopSession::hasClass(w, "HVCodeEditorTextView") &&
                   w.value("path").toString().contains(QLatin1String("EditScriptView")) &&
                   w.value("text").toString() == changed;
        },
        5000);
    QVERIFY2(editor, "the editor does not show the file's new text");
    // ...and the next run executes it.
    const QString output = session.homePath() + QStringLiteral("/linked.txt");
    QVERIFY(clickToolbarItem(QStringLiteral("startScript")));
    QVERIFY2(DesktopSession::waitUntil([&] { return lineCount(output) == 1; }, 5000),
             "the run did not use the file's new text");
}

void tst_e2e::killDuringEditsLeavesWholeLibrary() {
    if (recordId.isEmpty() || !session.isRunning()) {
        QSKIP("needs the running application from the steps before");
    }
    REQUIRE_MAIN_WINDOW();
    QVERIFY(selectSidebarRow(QStringLiteral("Scripts"), markerScriptName));
    const auto name = session.waitForWidget(
        [](const QJsonObject& w) {
            return w.value("name").toString() == QLatin1String("nameTextField") &&
                   w.value("text").toString() == markerScriptName;
        },
        5000);
    QVERIFY(name);
    // A burst of renames (each one saves the library), killed in its middle.
    QVERIFY(DesktopSession::click(DesktopSession::rect(*name)));
    QVERIFY(DesktopSession::key(QStringLiteral("End")));
    QProcess burst;
    burst.start(QStringLiteral("xdotool"),
                {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"),
                 QString(QLatin1Char('x')).repeated(400)});
    QTest::qWait(900);
    ::kill(pid_t(session.pid()), SIGKILL);
    burst.waitForFinished(10000);
    QVERIFY(session.waitForExit(5000).has_value());

    const auto library = readJson(session.libraryFile());
    QVERIFY2(library && library->isArray(), "Tarnwick.json does not parse after SIGKILL");
    bool found = false;
    for (const QJsonValue& v : library->array()) {
        const QJsonObject r = v.toObject();
        if (r.value("id").toString() == recordId) {
            found = true;
            const QString n = r.value("name").toString();
            qInfo("after SIGKILL the library holds the name with %d of the 400 typed letters",
                  int(n.size() - markerScriptName.size()));
            QVERIFY2(n.startsWith(markerScriptName), qPrintable(n));
            QVERIFY2(n.mid(markerScriptName.size()).count(QLatin1Char('x')) ==
                         n.size() - markerScriptName.size(),
                     qPrintable(n));
        }
    }
    QVERIFY(found);
    // And the program starts again on it.
    QVERIFY(session.launch());
    QVERIFY(session.waitForWidget(DesktopSession::ofClass("QSystemTrayIconSys"), 8000));
    QVERIFY(QFile::exists(session.libraryFile()));
    session.kill();
}

QTEST_GUILESS_MAIN(tst_e2e)
#include "tst_e2e.moc"
