// The real program in a real X session: an edit of any field is in the library (or bindings) file
// when the program is killed 1.5 s later, and an orderly end by a signal saves and exits with 0
// whatever window or dialog is open.
#include "DesktopSession.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <QtTest>
#include <csignal>

namespace {

// Results are looked up by these ids, because the tests change names and order.
const QString alphaId = QStringLiteral("6B1D4C3E-0000-4000-8000-00000000000A");
const QString betaId = QStringLiteral("6B1D4C3E-0000-4000-8000-00000000000B");

// Alpha comes before Beta, which the "order" test reverses. In the raw string \n is a JSON escape,
// so each script ends with a line break; the "text" test counts on that to type on a fresh last
// line.
QByteArray library() {
    return QStringLiteral(
               R"([{"id":"%1","name":"Alpha","content":"#!/bin/sh\necho alpha\n","keepLog":false,)"
               R"("language":"bash","bookmark":null,"category":""},)"
               R"({"id":"%2","name":"Beta","content":"#!/bin/sh\necho beta\n","keepLog":false,)"
               R"("language":"bash","bookmark":null,"category":""}])")
        .arg(alphaId, betaId)
        .toUtf8();
}

// A file that is absent, cut short or not an array gives nothing, whereas an empty array is a
// value. That lets the tests detect a write that the kill interrupted.
std::optional<QJsonArray> readArray(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isArray()) {
        return std::nullopt;
    }
    return document.array();
}

// Asks the probe for fresh rows until one fits or 8 s have passed. This also covers a sidebar that
// has yet to show a changed name.
std::optional<QJsonObject> sidebarRow(DesktopSession& session, const QString& text) {
    std::optional<QJsonObject> found;
    waitUntil(
        [&] {
            const auto list = session.findWidget(DesktopSession::named("sourceListView"));
            if (!list) {
                return false;
            }
            for (const QJsonValue& v : list->value(QStringLiteral("rows")).toArray()) {
                const QJsonObject row = v.toObject();
                // Rows at depth 0 are passed over even if their text fits, and a row without
                // "rect" could not be clicked.
                if (row.value(QStringLiteral("depth")).toInt() > 0 &&
                    row.value(QStringLiteral("text")).toString() == text && row.contains("rect")) {
                    found = row;
                    return true;
                }
            }
            return false;
        },
        8000);
    return found;
}

// The click lands in the middle of the widget, so a text field's cursor may end up anywhere in its
// text.
bool clickWidget(DesktopSession& session, const QString& objectName) {
    const auto widget = session.waitForWidget(DesktopSession::named(objectName), 5000);
    return widget && DesktopSession::click(DesktopSession::rect(*widget));
}

// Starts the program on the two-record library with its main window showing Alpha.
bool launchOnAlpha(DesktopSession& session) {
    // The program has not run yet in this home, so its data folder has to be made first.
    QDir().mkpath(session.dataDirectory());
    QFile file(session.libraryFile());
    if (!file.open(QIODevice::WriteOnly) || file.write(library()) < 0) {
        return false;
    }
    // Closing writes out the buffer; otherwise the program could start on an incomplete library.
    file.close();
    if (!session.launch({QStringLiteral("show")})) {
        return false;
    }
    // The window may still be settling on screen when its rows are first reported: click until
    // the pane shows the record.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // The row is looked up again for each attempt, as its place on screen may have changed
        // since the last click.
        const auto row = sidebarRow(session, QStringLiteral("Alpha"));
        if (!row || !DesktopSession::click(DesktopSession::rect(*row))) {
            return false;
        }
        // The field's text is what proves that the click selected Alpha; the field alone may be
        // there before that. Five attempts of 1.5 s give it up to 7.5 s of waiting, besides the
        // row lookups.
        const auto name = session.waitForWidget(
            [](const QJsonObject& w) {
                return w.value(QStringLiteral("name")).toString() == "nameTextField" &&
                       w.value(QStringLiteral("text")).toString() == "Alpha";
            },
            1500);
        if (name) {
            return true;
        }
    }
    qInfo().noquote() << "widgets:" << QJsonDocument(session.widgets()).toJson();
    return false;
}

// An unknown id gives an empty object, whose fields read as empty strings, so callers that need
// the record check isEmpty or compare a field.
QJsonObject recordIn(const QJsonArray& records, const QString& id) {
    for (const QJsonValue& v : records) {
        if (v.toObject().value(QStringLiteral("id")).toString() == id) {
            return v.toObject();
        }
    }
    return {};
}

} // namespace

// Each test takes its rows from the _data slot of the same name. Every row builds its own
// DesktopSession, with a new home and a new process, so rows do not influence each other and can
// be run singly.
class tst_durability : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void editIsOnDiskWhenKilled_data();
    void editIsOnDiskWhenKilled();
    void signalWithADialogOpenSavesAndExits_data();
    void signalWithADialogOpenSavesAndExits();
};

void tst_durability::initTestCase() {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        // A skip in initTestCase skips all tests of the class, so a machine without a display
        // reports no failures.
        QSKIP("needs an X display (run under tests/support/with-xvfb.sh --wm)");
    }
}

void tst_durability::editIsOnDiskWhenKilled_data() {
    QTest::addColumn<QString>("field");
    for (const char* field :
         {"name", "text", "category", "language", "keep log", "order", "hot key"}) {
        QTest::newRow(field) << QString::fromLatin1(field);
    }
}

// Makes one edit through real input, waits, kills the program and reads the files it left. The
// field name selects the edit in the first half and the matching check in the second.
void tst_durability::editIsOnDiskWhenKilled() {
    QFETCH(QString, field);
    DesktopSession session;
    QVERIFY2(launchOnAlpha(session), qPrintable(session.programOutput()));

    if (field == "name") {
        QVERIFY(clickWidget(session, "nameTextField"));
        // Moves the cursor behind "Alpha" wherever the click put it, so the typed text is appended
        // and gives "AlphaRenamed".
        QVERIFY(DesktopSession::key("End"));
        QVERIFY(DesktopSession::type("Renamed"));
    } else if (field == "text") {
        const auto editor =
            session.waitForWidget(DesktopSession::ofClass("HVCodeEditorTextView"), 5000);
        QVERIFY(editor);
        QVERIFY(DesktopSession::click(DesktopSession::rect(*editor)));
        // The cursor goes to the empty line after the final line break, so the text typed next
        // becomes a third line.
        QVERIFY(DesktopSession::key("ctrl+End"));
        QVERIFY(DesktopSession::type("echo more"));
    } else if (field == "category") {
        QVERIFY(clickWidget(session, "categoryComboBox"));
        // Alpha's category starts out empty, so what is typed is the complete value.
        QVERIFY(DesktopSession::type("Tools"));
        QVERIFY(DesktopSession::key("Return"));
    } else if (field == "language") {
        // Focused with its list closed, the pop-up picks the language whose name is typed.
        QVERIFY(clickWidget(session, "languagesPopUpButton"));
        // Closes the list that the click opened, while the button keeps the focus for the typing.
        QVERIFY(DesktopSession::key("Escape"));
        QVERIFY(DesktopSession::type("Pyth"));
    } else if (field == "keep log") {
        // The record starts with keepLog false, so a single click has to turn it on.
        QVERIFY(clickWidget(session, "keepLogButton"));
    } else if (field == "order") {
        const auto alpha = sidebarRow(session, "Alpha");
        const auto beta = sidebarRow(session, "Beta");
        QVERIFY(alpha && beta);
        const QPoint from = DesktopSession::rect(*alpha).center();
        const QRect below = DesktopSession::rect(*beta);
        // With a row whose top is 40 and height 20, the bottom is 59 and the drop lands at 57,
        // below the centre at 49.
        const QPoint to(below.center().x(), below.bottom() - 2); // the lower half: after it
        QStringList gesture{"mousemove",
                            QString::number(from.x()),
                            QString::number(from.y()),
                            "mousedown",
                            "1",
                            "sleep",
                            "0.2"};
        // A drag begins only after the pointer has moved some distance with the button held, and
        // the target has to see it pass, so the way is split into eight moves. Multiplying before
        // dividing makes the last one land exactly on the target: over 24 pixels the steps are 3,
        // 6 and so on up to 24.
        for (int step = 1; step <= 8; ++step) {
            const QPoint p = from + (to - from) * step / 8;
            gesture << "mousemove" << QString::number(p.x()) << QString::number(p.y()) << "sleep"
                    << "0.05";
        }
        gesture << "mouseup"
                << "1";
        // The whole gesture is one xdotool call, with the button held from start to end. Its
        // pauses add up to 0.2 + 8 x 0.05 = 0.6 s, well within the 10 s limit of the helper.
        QVERIFY(DesktopSession::xdotool(gesture));
    } else if (field == "hot key") {
        QVERIFY(clickWidget(session, "hotkeyView"));
        QVERIFY(DesktopSession::key("super+shift+k"));
    }
    // The one fixed wait: the edit must be on disk 1.5 s after it was made, without any further
    // event from the user.
    QThread::msleep(1500);
    ::kill(pid_t(session.pid()), SIGKILL);
    // SIGKILL cannot be caught, so nothing is saved on the way out. The value is -1 here; what
    // matters is that the process has ended and no longer writes to the files read next.
    QVERIFY(session.waitForExit(5000).has_value());

    const auto records = readArray(session.libraryFile());
    QVERIFY2(records, "the library does not parse after SIGKILL");
    const QJsonObject alpha = recordIn(*records, alphaId);
    QVERIFY(!alpha.isEmpty());
    if (field == "name") {
        QCOMPARE(alpha.value("name").toString(), QStringLiteral("AlphaRenamed"));
    } else if (field == "text") {
        QCOMPARE(alpha.value("content").toString(),
                 QStringLiteral("#!/bin/sh\necho alpha\necho more"));
    } else if (field == "category") {
        QCOMPARE(alpha.value("category").toString(), QStringLiteral("Tools"));
    } else if (field == "language") {
        QCOMPARE(alpha.value("language").toString(), QStringLiteral("python"));
    } else if (field == "keep log") {
        QCOMPARE(alpha.value("keepLog").toBool(), true);
    } else if (field == "order") {
        // The count shows that moving the row neither lost nor doubled a record.
        QCOMPARE(records->size(), 2);
        QCOMPARE(records->at(0).toObject().value("id").toString(), betaId);
        QCOMPARE(records->at(1).toObject().value("id").toString(), alphaId);
    } else if (field == "hot key") {
        // Hot keys are stored in a file of their own, where a binding carries the id of its
        // script.
        const auto bindings = readArray(session.hotKeysFile());
        QVERIFY2(bindings, "no bindings file after SIGKILL");
        const QJsonObject binding = recordIn(*bindings, alphaId);
        // The key is stored as the plain small letter although Shift was held; the modifiers are
        // kept apart from it.
        QCOMPARE(binding.value("key").toString(), QStringLiteral("k"));
        QCOMPARE(binding.value("modifiers").toInteger(), 1179648);
    }
}

void tst_durability::signalWithADialogOpenSavesAndExits_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("signalNumber");
    // Three windows times three signals make nine rows, named like "settings, SIGTERM".
    for (const char* window : {"settings", "save dialog", "alert"}) {
        for (const auto& [name, number] :
             {std::pair{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}}) {
            QTest::addRow("%s, %s", window, name) << QString::fromLatin1(window) << int(number);
        }
    }
}

// Leaves an edit behind, opens the requested window on top of it and sends the signal. The program
// must then end by itself with 0 and have the edit in its library, even though nobody answered the
// open window.
void tst_durability::signalWithADialogOpenSavesAndExits() {
    QFETCH(QString, window);
    QFETCH(int, signalNumber);
    DesktopSession session;
    QVERIFY2(launchOnAlpha(session), qPrintable(session.programOutput()));
    // An edit that waits for its save when the signal comes.
    QVERIFY(clickWidget(session, "nameTextField"));
    QVERIFY(DesktopSession::key("End"));
    QVERIFY(DesktopSession::type("Z"));

    // Right-clicks the record and picks the menu entry that opens the file dialog. It looks for
    // "AlphaZ", so the sidebar must have taken over the new name first. True means the dialog is
    // on screen; both the "save dialog" and the "alert" rows use it.
    const auto openSaveDialog = [&session] {
        const auto row = sidebarRow(session, "AlphaZ");
        if (!row || !DesktopSession::click(DesktopSession::rect(*row), 3)) {
            return false;
        }
        const auto menu = session.waitForWidget(DesktopSession::ofClass("QMenu"), 5000);
        // The text must match the program's label to the letter, ellipsis included, but without
        // mnemonic marks or shortcut.
        const auto item = menu ? DesktopSession::entry(*menu, "text", "actions", "Save script to…")
                               : std::nullopt;
        return item && DesktopSession::click(DesktopSession::rect(*item)) &&
               session.waitForWidget(DesktopSession::ofClass("QFileDialog"), 5000).has_value();
    };
    if (window == "settings") {
        // Qt shows a tray icon on X11 through an internal widget of this class, so the probe lists
        // it like other widgets. It needs a system tray on the display.
        const auto icon =
            session.waitForWidget(DesktopSession::ofClass("QSystemTrayIconSys"), 8000);
        QVERIFY2(icon, "no tray icon");
        QVERIFY(DesktopSession::click(DesktopSession::rect(*icon)));
        const auto menu = session.waitForWidget(DesktopSession::named("statusMenu"), 5000);
        QVERIFY(menu);
        const auto item = DesktopSession::entry(*menu, "text", "actions", "Settings…");
        QVERIFY(item);
        QVERIFY(DesktopSession::click(DesktopSession::rect(*item)));
        QVERIFY(session.waitForWidget(DesktopSession::ofClass("PreferencesWindow"), 5000));
    } else if (window == "save dialog") {
        QVERIFY(openSaveDialog());
    } else if (window == "alert") {
        // Saved to a file, the script is linked; removing the link asks first.
        QVERIFY(openSaveDialog());
        // A full path makes the dialog's current folder irrelevant and keeps the file in the
        // session's temporary home.
        QVERIFY(DesktopSession::type(session.homePath() + "/alpha.sh"));
        QVERIFY(DesktopSession::key("Return"));
        // The button is waited for, up to 5 s, which leaves time for the save to finish and the
        // link to appear.
        QVERIFY(clickWidget(session, "removeLinkButton"));
        QVERIFY(session.waitForWidget(DesktopSession::ofClass("QMessageBox"), 5000));
    }
    ::kill(pid_t(session.pid()), signalNumber);
    const auto status = session.waitForExit(5000);
    QVERIFY2(status.has_value(), "the program did not end");
    // A program that simply died of the signal would give -1, so 0 shows that it handled the
    // signal and left in order.
    QCOMPARE(*status, 0);
    const auto records = readArray(session.libraryFile());
    QVERIFY(records);
    // The library began with "Alpha", so the added letter proves that the edit was written.
    QCOMPARE(recordIn(*records, alphaId).value("name").toString(), QStringLiteral("AlphaZ"));
}

// The test process shows no windows itself; a core application is enough for its processes and
// sockets, and no display plugin is loaded for it.
QTEST_GUILESS_MAIN(tst_durability)
#include "tst_durability.moc"
