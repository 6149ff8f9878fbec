// The installed program (TARNWICK_BINARY) started in a private home: its tray menu lists the
// built-in scripts read from its installed resources, and it quits cleanly; F1 in its main
// window hands its installed guide to the desktop's opener (xdg-open, a recording one here).
#include "DesktopSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTest>
#include <QUrl>
#include <csignal>

// Each test skips without its two environment variables, starts the program in a DesktopSession of
// its own, drives it with clicks and keys, and ends it with SIGTERM, expecting exit code 0.
class tst_installed : public QObject {
    Q_OBJECT

private slots:
    void findsItsInstalledBuiltInScripts();
    void f1OpensTheInstalledGuide();
};

void tst_installed::findsItsInstalledBuiltInScripts() {
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("TARNWICK_BINARY")) {
        QSKIP("run by install-check.sh with TARNWICK_BINARY on an X display");
    }
    // One name per line; empty parts are dropped, so "A\nB\n" gives two names. An empty list is
    // refused below, as the comparing loop would then pass without checking anything.
    const QStringList expected = qEnvironmentVariable("TARNWICK_EXPECTED_BUILT_INS")
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(!expected.isEmpty());

    DesktopSession session;
    QVERIFY2(session.launch({QStringLiteral("-IncludeBuiltInScripts"), QStringLiteral("true")}),
             qPrintable(session.programOutput()));
    // QSystemTrayIconSys is Qt's own private class for the icon widget on X11, so this lookup
    // depends on that name.
    const auto icon = session.waitForWidget(DesktopSession::ofClass("QSystemTrayIconSys"), 8000);
    QVERIFY2(icon, "no tray icon");
    QVERIFY(DesktopSession::click(DesktopSession::rect(*icon)));
    const auto menu = session.waitForWidget(DesktopSession::named("statusMenu"), 5000);
    QVERIFY2(menu, "the tray menu did not open");
    const auto holder =
        DesktopSession::entry(*menu, "text", "actions", QStringLiteral("Built in scripts"));
    QVERIFY2(holder, "no built-in scripts in the tray menu");
    QVERIFY(DesktopSession::click(DesktopSession::rect(*holder)));
    const auto submenu = session.waitForWidget(DesktopSession::named("BuiltInScripts"), 5000);
    QVERIFY(submenu);
    QStringList shown;
    for (const auto& v : submenu->value("actions").toArray()) {
        // Qt marks the shortcut letter of a menu text with an ampersand: "&Backup" has to be
        // compared as "Backup".
        shown << v.toObject().value("text").toString().remove(QLatin1Char('&'));
    }
    for (const QString& name : expected) {
        QVERIFY2(shown.contains(name),
                 qPrintable(name + QStringLiteral(" not in ") + shown.join(", ")));
    }
    // Two menu levels are open, the submenu and the tray menu, so Escape is sent once for each
    // before the program is told to end.
    QVERIFY(DesktopSession::key(QStringLiteral("Escape")));
    QVERIFY(DesktopSession::key(QStringLiteral("Escape")));
    ::kill(pid_t(session.pid()), SIGTERM);
    const auto code = session.waitForExit(10000);
    QVERIFY(code.has_value());
    QCOMPARE(*code, 0);
}

void tst_installed::f1OpensTheInstalledGuide() {
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("TARNWICK_BINARY")) {
        QSKIP("run by install-check.sh with TARNWICK_BINARY on an X display");
    }
    // A binary in /usr/bin gives /usr/share/doc/tarnwick/guide.html. cleanPath() folds the "..",
    // which matters because the opened URL is later compared as text.
    const QString guide = QDir::cleanPath(QFileInfo(DesktopSession::binary()).absolutePath() +
                                          QStringLiteral("/../share/doc/tarnwick/guide.html"));
    QVERIFY2(QFileInfo(guide).isFile(), qPrintable(guide));

    DesktopSession session;
    // An xdg-open of its own, first on the PATH, that notes what it was asked to open.
    const QString bin = session.homePath() + QStringLiteral("/bin");
    const QString record = session.homePath() + QStringLiteral("/opened");
    QVERIFY(QDir().mkpath(bin));
    QFile opener(bin + QStringLiteral("/xdg-open"));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    // The script appends its first argument as one line, so a second opening would add a line and
    // fail the comparison at the end.
    opener.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + record.toUtf8() + "\"\n");
    opener.close();
    QVERIFY(opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.toUtf8() + ':' + path);
    const bool launched = session.launch();
    // Put back before the result is checked, so that a failed launch does not leave the changed
    // PATH to the rest of this process.
    qputenv("PATH", path);
    QVERIFY2(launched, qPrintable(session.programOutput()));

    // The first start, with an empty library, shows the main window.
    const auto window = session.waitForWidget(
        [](const QJsonObject& w) {
            return w.value(QStringLiteral("window")).toBool() &&
                   DesktopSession::hasClass(w, QStringLiteral("MainWindow"));
        },
        8000);
    QVERIFY2(window, "the main window is not shown");
    const QRect frame = DesktopSession::rect(*window);
    // A single pixel in the middle: a frame at 100,100 of 800x600 gives 499,399. The click and the
    // short wait come before F1 because a key goes to the window that has the focus.
    QVERIFY(DesktopSession::click(QRect(frame.center(), QSize(1, 1))));
    QTest::qWait(300);
    QVERIFY(DesktopSession::key(QStringLiteral("F1")));
    QByteArray opened;
    // The record does not exist until the opener runs, so a file that cannot be opened counts as
    // empty and is tried again, for up to 8 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QFile file(record);
            opened = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            return !opened.isEmpty();
        }(),
        8000);
    QCOMPARE(QString::fromUtf8(opened).trimmed(), QUrl::fromLocalFile(guide).toString());
    ::kill(pid_t(session.pid()), SIGTERM);
    const auto code = session.waitForExit(10000);
    QVERIFY(code.has_value());
    QCOMPARE(*code, 0);
}

QTEST_GUILESS_MAIN(tst_installed)
#include "tst_installed.moc"
