// The whole application as a user meets it, on a real X session (Xvfb, openbox, trayer, a
// session bus): the program is started as a separate process in a private home and driven with
// xdotool; the checks read the files it writes and the probe's view of its widgets.
#include "BuildConfig.h"
#include "DesktopSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QThread>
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

// Each step goes on from the state the steps before left; without it, it fails saying so.
#define REQUIRE_EARLIER_STEPS(condition)                                                           \
    QVERIFY2((condition), "needs what the steps before should have left (see their failure)")

// The elapsed time of the log viewer's label ("…, elapsed time:  0h00m02s") in seconds.
std::optional<int> elapsedSeconds(const QString& label) {
    static const QRegularExpression pattern(QStringLiteral("elapsed time: *(\\d+)h(\\d+)m(\\d+)s"));
    const QRegularExpressionMatch m = pattern.match(label);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    return m.captured(1).toInt() * 3600 + m.captured(2).toInt() * 60 + m.captured(3).toInt();
}

bool isLogViewer(const QJsonObject& w) {
    return w.value("name").toString() == QLatin1String("codeEditorView") &&
           w.value("path").toString().contains(QLatin1String("LogViewerView"));
}

// The record of that id in the library file, when the file parses as an array and holds it.
std::optional<QJsonObject> recordIn(const std::optional<QJsonDocument>& library,
                                    const QString& id) {
    if (!library || !library->isArray()) {
        return std::nullopt;
    }
    for (const QJsonValue& v : library->array()) {
        if (v.toObject().value("id").toString() == id) {
            return v.toObject();
        }
    }
    return std::nullopt;
}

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
    // A plain backdrop instead of the bare black root, for the pictures (ImageMagick's display
    // sets it and exits; its exit code says nothing useful).
    QProcess::execute(QStringLiteral("display"),
                      {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-size"),
                       QStringLiteral("1280x800"), QStringLiteral("gradient:#5a7390-#27323f")});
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
    waitUntil(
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

void tst_e2e::firstLaunchShowsWindowAndTray() {
    QVERIFY2(session.launch(), qPrintable(session.programOutput()));
    // The tray icon is embedded in trayer: a visible window inside the tray, on screen.
    const auto icon = session.waitForWidget(DesktopSession::ofClass("QSystemTrayIconSys"), 8000);
    QVERIFY2(icon, "no tray icon");
    QVERIFY(DesktopSession::rect(*icon).width() > 0);
    const auto window = session.waitForWidget(isMainWindow, 8000);
    QVERIFY2(window, "the main window is not shown on the first launch with an empty library");
    QVERIFY(mainWindowToolbar());
    // An empty library and no history yet: the sidebar's three sections and no row under any.
    const auto list = sidebar();
    QVERIFY(list);
    QStringList rows;
    for (const QJsonValue& v : list->value("rows").toArray()) {
        rows << v.toObject().value("text").toString();
    }
    QCOMPARE(rows, (QStringList{QStringLiteral("Running Scripts"), QStringLiteral("History"),
                                QStringLiteral("Scripts")}));
    QTest::qWait(500); // let the window manager map and paint it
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
    // And the window is on screen, not behind something or off it.
    const QRect frame = DesktopSession::rect(*window);
    QVERIFY2(screen.rect().contains(frame), "the main window is not within the screen");
}

void tst_e2e::addScriptFromToolbar() {
    REQUIRE_EARLIER_STEPS(session.isRunning());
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
    // Recording: the field shows "???" until a combination is pressed.
    QVERIFY2(session.waitForWidget(
                 [](const QJsonObject& w) {
                     return w.value("name").toString() == QLatin1String("hotkeyText") &&
                            w.value("text").toString() == QLatin1String("???");
                 },
                 3000),
             "clicking the hot-key field did not start a recording");
    QVERIFY(DesktopSession::key(QStringLiteral("super+shift+t")));
    const auto shown = session.waitForWidget(
        [](const QJsonObject& w) {
            // The modifiers show while they are held; the key ends the recording.
            return w.value("name").toString() == QLatin1String("hotkeyText") &&
                   w.value("text").toString().contains(QLatin1Char(' '));
        },
        3000);
    QVERIFY2(shown, "the hot-key field did not record a key");
    QCOMPARE(shown->value("text").toString(), QStringLiteral("\u21E7\u2318 T"));

    // The binding is stored at once; the record reaches the library on the next save.
    QVERIFY2(waitUntil([&] { return QFile::exists(session.hotKeysFile()); }, 5000),
             "no HotKeys.json after recording the hot key");
    const auto currentName = session.findWidget(DesktopSession::named("nameTextField"));
    QVERIFY(currentName);
    QCOMPARE(currentName->value("text").toString(), markerScriptName);
    const auto currentEditor = session.findWidget(DesktopSession::ofClass("HVCodeEditorTextView"));
    QVERIFY(currentEditor);
    QCOMPARE(currentEditor->value("text").toString(), markerScript);
    const auto currentCategory = session.findWidget(DesktopSession::named("categoryComboBox"));
    QVERIFY(currentCategory);
    QCOMPARE(currentCategory->value("text").toString(), markerCategory);
    const auto currentKeepLog = session.findWidget(DesktopSession::named("keepLogButton"));
    QVERIFY(currentKeepLog && currentKeepLog->value("checked").toBool());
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
    REQUIRE_EARLIER_STEPS(scriptAdded);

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
    // Written compactly: no line breaks or indentation outside the texts ("content" holds one).
    QVERIFY2(!text.trimmed().contains("\n") && !text.contains("\n  ") && !text.contains(": "),
             "Tarnwick.json is not written compactly");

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
    QCOMPARE(binding.value("key").toString(), QStringLiteral("t"));
    const qint64 modifiers = binding.value("modifiers").toInteger();
    QCOMPARE(modifiers & (0x100000 | 0x80000 | 0x40000 | 0x20000), superShift);
}

void tst_e2e::relaunchStaysHiddenAndHotKeyRuns() {
    REQUIRE_EARLIER_STEPS(!recordId.isEmpty());
    QVERIFY(session.launch());
    QVERIFY(session.waitForWidget(DesktopSession::ofClass("QSystemTrayIconSys"), 8000));
    const QString marker = session.homePath() + QStringLiteral("/marker.txt");
    QFile::remove(marker);
    QCOMPARE(DesktopSession::numLockOn(), std::optional<bool>(false));
    QVERIFY(DesktopSession::key(QStringLiteral("super+shift+t")));
    QVERIFY2(waitUntil([&] { return lineCount(marker) >= 1; }, 5000),
             "the hot key did not run the script");
    // Once: a second run, if any, would have started within this time.
    QTest::qWait(400);
    QCOMPARE(lineCount(marker), 1);

    // Num Lock on (as the X server's indicator says): the grab of that lock variant answers too.
    QVERIFY(DesktopSession::key(QStringLiteral("Num_Lock")));
    QVERIFY2(waitUntil([] { return DesktopSession::numLockOn() == true; }, 2000),
             "Num Lock did not come on");
    QVERIFY(DesktopSession::key(QStringLiteral("super+shift+t")));
    const bool ran = waitUntil([&] { return lineCount(marker) >= 2; }, 5000);
    QVERIFY(DesktopSession::key(QStringLiteral("Num_Lock")));
    QVERIFY2(ran, "the hot key did not run the script with Num Lock on");
    QTest::qWait(400);
    QCOMPARE(lineCount(marker), 2);
    QVERIFY(waitUntil([] { return DesktopSession::numLockOn() == false; }, 2000));
    // All this while (well over a second since the start) the main window stayed hidden.
    QVERIFY2(!session.findWidget(isMainWindow), "the main window is shown though the library is "
                                                "not empty");
}

void tst_e2e::trayMenuRunKeepsItsLog() {
    REQUIRE_EARLIER_STEPS(!recordId.isEmpty() && session.isRunning());
    const QString marker = session.homePath() + QStringLiteral("/marker.txt");
    const int before = lineCount(marker);
    // The item shows the script's hot key in the menu's shortcut column.
    const auto menu = openTrayMenu();
    QVERIFY(menu);
    const auto item = DesktopSession::entry(*menu, "text", "actions", markerScriptName);
    QVERIFY(item);
    QCOMPARE(item->value("text").toString(), markerScriptName + QStringLiteral("\tShift+Super+T"));
    QVERIFY2(DesktopSession::click(DesktopSession::rect(*item)),
             "the script is not in the tray menu");
    QVERIFY2(waitUntil([&] { return lineCount(marker) == before + 1; }, 5000),
             "choosing the script in the tray menu did not run it");

    QVERIFY(chooseTrayMenuItem(QStringLiteral("Open scripts window")));
    QVERIFY2(session.waitForWidget(isMainWindow, 5000), "the main window did not open");
    // Kept after the end: each of the three runs (two by the hot key, one from the menu) stays
    // under "Running Scripts" with the script's name.
    QVERIFY2(selectSidebarRow(QStringLiteral("Running Scripts"), markerScriptName),
             "the finished run is not kept in the sidebar");
    const auto list = sidebar();
    QVERIFY(list);
    int kept = 0;
    for (const QJsonObject& row : sectionRows(*list, QStringLiteral("Running Scripts"))) {
        kept += row.value("text").toString() == markerScriptName ? 1 : 0;
    }
    QCOMPARE(kept, 3);
    const auto log = session.waitForWidget(
        [](const QJsonObject& w) {
            return isLogViewer(w) && w.value("text").toString().contains(
                                         QLatin1String("hello from the marker script"));
        },
        5000);
    QVERIFY2(log, "the log viewer does not show the kept run's output");
    // The run has ended: the label gives its start without an elapsed time, and Stop is off.
    const auto label = session.findWidget(DesktopSession::named("runningFromLabel"));
    QVERIFY(label);
    QVERIFY2(label->value("text").toString().startsWith(QLatin1String("Start at")) &&
                 !label->value("text").toString().contains(QLatin1String("elapsed")),
             qPrintable(label->value("text").toString()));
    const auto bar = mainWindowToolbar();
    QVERIFY(bar);
    const auto stop = DesktopSession::entry(*bar, "name", "actions", QStringLiteral("stopScript"));
    QVERIFY(stop && !stop->value("enabled").toBool());
    QTest::qWait(300);
    screenshot(QStringLiteral("e2e-kept-log"));
}

void tst_e2e::longRunGrowsAndStopsFromToolbar() {
    REQUIRE_EARLIER_STEPS(!recordId.isEmpty() && session.isRunning());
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
    // 60 lines over 12 s: far longer than the test lets it run.
    QVERIFY(DesktopSession::type(
        QStringLiteral("seq 1 60 | while read i; do echo line $i; sleep 0.2; done")));
    QVERIFY(session.waitForWidget(
        [](const QJsonObject& w) {
            return DesktopSession::hasClass(w, "HVCodeEditorTextView") &&
                   w.value("text").toString().endsWith(QLatin1String("done"));
        },
        3000));
    QVERIFY(clickToolbarItem(QStringLiteral("startScript")));
    // The run appears in the sidebar; select it to see its log.
    QVERIFY2(selectSidebarRow(QStringLiteral("Running Scripts"), QStringLiteral("Counter")),
             "the run is not listed in the sidebar");
    const auto first = session.waitForWidget(
        [](const QJsonObject& w) {
            return isLogViewer(w) && w.value("text").toString().startsWith(QLatin1String("line 1"));
        },
        5000);
    QVERIFY2(first, "the log viewer did not open for the run");
    const auto label = session.findWidget(DesktopSession::named("runningFromLabel"));
    QVERIFY(label);
    const auto firstElapsed = elapsedSeconds(label->value("text").toString());
    QVERIFY2(firstElapsed, qPrintable(label->value("text").toString()));
    // While it runs, the log grows and the elapsed time goes up (to two seconds at least, so
    // that the picture shows a few lines).
    const int firstLines = int(first->value("text").toString().count(QLatin1Char('\n')));
    std::optional<QJsonObject> later;
    std::optional<QJsonObject> laterLabel;
    const bool grew = waitUntil(
        [&] {
            later = session.findWidget(isLogViewer);
            laterLabel = session.findWidget(DesktopSession::named("runningFromLabel"));
            if (!later || !laterLabel) {
                return false;
            }
            const auto elapsed = elapsedSeconds(laterLabel->value("text").toString());
            return elapsed && *elapsed > *firstElapsed && *elapsed >= 2 &&
                   later->value("text").toString().count(QLatin1Char('\n')) > firstLines;
        },
        6000);
    QVERIFY2(grew,
             qPrintable(QStringLiteral("log %1 lines then %2; label \"%3\" then \"%4\"")
                            .arg(firstLines)
                            .arg(later ? later->value("text").toString().count('\n') : -1)
                            .arg(label->value("text").toString(),
                                 laterLabel ? laterLabel->value("text").toString() : QString())));
    QVERIFY(later->value("text").toString().startsWith(QLatin1String("line 1\nline 2\n")));
    screenshot(QStringLiteral("e2e-live-log"));

    QVERIFY2(clickToolbarItem(QStringLiteral("stopScript")), "Stop is not offered for the run");
    // It ends: without a kept log the run leaves the sidebar, long before the 12 s of its loop.
    QVERIFY2(waitUntil(
                 [&] {
                     const auto list = sidebar();
                     return list && !rowNamed(sectionRows(*list, QStringLiteral("Running Scripts")),
                                              QStringLiteral("Counter"));
                 },
                 3000),
             "the stopped run did not end");
}

void tst_e2e::linkedFileFollowsOutsideChanges() {
    REQUIRE_EARLIER_STEPS(!recordId.isEmpty() && session.isRunning());
    // "Save script to…" from the record's context menu, into a file chosen in the dialog.
    const auto row = waitForRow(QStringLiteral("Scripts"), markerScriptName, 5000);
    QVERIFY(row);
    QVERIFY(DesktopSession::click(DesktopSession::rect(*row)));
    QVERIFY(DesktopSession::click(DesktopSession::rect(*row), 3));
    std::optional<QJsonObject> saveItem;
    QVERIFY2(waitUntil(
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
    QVERIFY2(waitUntil([&] { return QFile::exists(linked); }, 5000),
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
    // The library saved on the way (leaving the record) took the file's text, not the old one.
    const auto saved = recordIn(readJson(session.libraryFile()), recordId);
    QVERIFY(saved);
    QCOMPARE(saved->value("content").toString(), changed);
    QVERIFY(!saved->value("bookmark").toString().isEmpty());
    // ...and the next run executes it.
    const QString marker = session.homePath() + QStringLiteral("/marker.txt");
    const int markerLines = lineCount(marker);
    const QString output = session.homePath() + QStringLiteral("/linked.txt");
    QVERIFY(clickToolbarItem(QStringLiteral("startScript")));
    QVERIFY2(waitUntil([&] { return lineCount(output) == 1; }, 5000),
             "the run did not use the file's new text");
    QCOMPARE(lineCount(marker), markerLines);
}

void tst_e2e::killDuringEditsLeavesWholeLibrary() {
    REQUIRE_EARLIER_STEPS(!recordId.isEmpty() && session.isRunning());
    QVERIFY(selectSidebarRow(QStringLiteral("Scripts"), markerScriptName));
    const auto name = session.waitForWidget(
        [](const QJsonObject& w) {
            return w.value("name").toString() == QLatin1String("nameTextField") &&
                   w.value("text").toString() == markerScriptName;
        },
        5000);
    QVERIFY(name);
    const auto before = readJson(session.libraryFile());
    QVERIFY(before && before->isArray());
    const int recordsBefore = int(before->array().size());
    QCOMPARE(recordsBefore, 2);
    const auto untouched = recordIn(before, recordId);
    QVERIFY(untouched);

    // A burst of renames, saved about once a second as it goes on. Meanwhile every read of
    // the file finds a whole library; once a good share of the letters has reached the file,
    // the program is killed with letters still coming.
    QVERIFY(DesktopSession::click(DesktopSession::rect(*name)));
    QVERIFY(DesktopSession::key(QStringLiteral("End")));
    constexpr int burstLength = 400;
    QProcess burst;
    burst.start(QStringLiteral("xdotool"),
                {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"),
                 QString(QLatin1Char('x')).repeated(burstLength)});
    auto lettersIn = [&](const QJsonObject& record) {
        return int(record.value("name").toString().size() - markerScriptName.size());
    };
    int reads = 0;
    int seen = 0;
    bool broken = false;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000 && seen < 100) {
        const auto record = recordIn(readJson(session.libraryFile()), recordId);
        ++reads;
        if (!record) {
            broken = true;
            break;
        }
        seen = lettersIn(*record);
        QThread::usleep(300);
    }
    QVERIFY2(!broken, "a read of the library during the burst found a broken file");
    QVERIFY2(seen >= 100, qPrintable(QStringLiteral("only %1 letters were saved").arg(seen)));
    // At a random point of the next few saves, so that over many runs the kill also lands while
    // a save is being written.
    QThread::usleep(QRandomGenerator::global()->bounded(8000));
    ::kill(pid_t(session.pid()), SIGKILL);
    QVERIFY(session.waitForExit(5000).has_value());
    burst.waitForFinished(10000);

    const auto library = readJson(session.libraryFile());
    QVERIFY2(library && library->isArray(), "Tarnwick.json does not parse after SIGKILL");
    QCOMPARE(int(library->array().size()), recordsBefore);
    const auto record = recordIn(library, recordId);
    QVERIFY(record);
    const QString n = record->value("name").toString();
    const int letters = lettersIn(*record);
    qInfo("%d reads during the burst; after SIGKILL the name holds %d of the %d letters", reads,
          letters, burstLength);
    // The state of one save: the name as typed up to some letter, no earlier than the last one
    // seen, and the burst cut short; everything else as before.
    QVERIFY2(n == markerScriptName + QString(QLatin1Char('x')).repeated(letters), qPrintable(n));
    QVERIFY(letters >= seen && letters < burstLength);
    for (const char* key : {"content", "keepLog", "language", "bookmark", "category"}) {
        QCOMPARE(record->value(QLatin1String(key)), untouched->value(QLatin1String(key)));
    }
    const QStringList leftovers =
        QDir(session.dataDirectory()).entryList(QDir::Files | QDir::Hidden);
    QVERIFY2(leftovers.filter(QStringLiteral(".corrupt-")).isEmpty(),
             qPrintable(leftovers.join(' ')));
    qInfo("files in the data folder after the kill: %s",
          qPrintable(leftovers.join(QLatin1String(", "))));

    // The program starts again on it: the tray menu lists the record by the saved name, and
    // the file is not set aside as unreadable.
    QVERIFY(session.launch());
    const auto menu = openTrayMenu();
    QVERIFY2(menu, "the tray menu did not open after the relaunch");
    QVERIFY2(DesktopSession::entry(*menu, "text", "actions", n),
             "the relaunched program does not list the record under its saved name");
    QVERIFY(DesktopSession::key(QStringLiteral("Escape")));
    QVERIFY(QDir(session.dataDirectory())
                .entryList(QDir::Files | QDir::Hidden)
                .filter(QStringLiteral(".corrupt-"))
                .isEmpty());
    session.kill();
}

QTEST_GUILESS_MAIN(tst_e2e)
#include "tst_e2e.moc"
