/*
 * Checks how settings are read, stored and watched, from the typed Preferences functions down to
 * the UserDefaults store and its INI file. Most tests create an AppTestEnvironment, go through the
 * shared standard store and then compare values, observer calls or the file on disk.
 * UserDefaults::resetStandard() stands for a restart: the next access reads the file afresh, so
 * tests that write the file by hand call it before reading.
 */
#include "AppTestEnvironment.h"
#include "CapturingLogger.h"
#include "Preferences.h"
#include "UserDefaultChangesObserver.h"
#include "UserDefaults.h"

#include <QProcess>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

using Id = Preferences::Identifier;

class TestPreferences : public QObject {
    Q_OBJECT
private slots:
    void keysInOrder();
    void identifierFromKey_data();
    void identifierFromKey();
    void freshInstallationDefaults();
    void setBoolPersistsAndIsSeenAtOnce();
    void observerIsCalledForItsKeyOnly();
    void destroyedObserverIsNotCalled();
    void otherProcessWritesAreReportedPerKey();
    void launchArgumentsOverrideTheFile();
    void wrongTypesReadAsFalse_data();
    void wrongTypesReadAsFalse();
    void invalidSettingsFileIsSetAsideNotLost();
};

// These strings are the keys in users' settings files, odd spelling included. Correcting one would
// leave the values already saved under it unread.
void TestPreferences::keysInOrder() {
    QStringList keys;
    for (Id id : Preferences::allCases()) {
        keys << Preferences::rawValue(id);
    }
    QCOMPARE(keys, QStringList({"LaunchAtStartup", "IncludeBuiltInScripts",
                                "ArrangeScriptMenuByCategories", "SyntaxtHighlightThemeName",
                                "UseSyntaxtHighlighting", "RestrictSyntaxHighlight",
                                "MainWindowIsPinned"}));
}

void TestPreferences::identifierFromKey_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("expected"); // -1: none
    QTest::newRow("key") << "LaunchAtStartup" << int(Id::launchAtStartup);
    // The lookup is exact: a different first letter, an empty string or a trailing space gives no
    // identifier.
    QTest::newRow("case name is not a key") << "launchAtStartup" << -1;
    QTest::newRow("pinned") << "MainWindowIsPinned" << int(Id::mainWindowIsPinned);
    QTest::newRow("data folder override is not an identifier")
        << "CUSTOM_APPLICATION_SUPPORT_DIRECTORY" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("trailing space") << "IncludeBuiltInScripts " << -1;
}

void TestPreferences::identifierFromKey() {
    QFETCH(QString, key);
    QFETCH(int, expected);
    const auto id = Preferences::identifier(key);
    if (expected < 0) {
        QVERIFY(!id.has_value());
    } else {
        QVERIFY(id.has_value());
        QCOMPARE(int(*id), expected);
    }
}

void TestPreferences::freshInstallationDefaults() {
    AppTestEnvironment env;
    Preferences::registerDefaults();
    QCOMPARE(Preferences::boolValue(Id::includeBuiltInScripts), false);
    // The one true among the five, so it shows that registered values are really used and not just
    // a false for whatever is unset.
    QCOMPARE(Preferences::boolValue(Id::useSyntaxtHighlighting), true);
    QCOMPARE(Preferences::boolValue(Id::restrictSyntaxHighlight), false);
    QCOMPARE(Preferences::boolValue(Id::launchAtStartup), false);
    QCOMPARE(Preferences::boolValue(Id::mainWindowIsPinned), false);
    // Registered values are never written.
    QVERIFY(!QFileInfo::exists(env.settingsFile()));
}

void TestPreferences::setBoolPersistsAndIsSeenAtOnce() {
    AppTestEnvironment env;
    Preferences::registerDefaults();
    Preferences::setBool(false, Id::useSyntaxtHighlighting);
    Preferences::setBool(true, Id::arrangeScriptMenuByCategories);
    QCOMPARE(Preferences::boolValue(Id::useSyntaxtHighlighting), false);
    QCOMPARE(Preferences::boolValue(Id::arrangeScriptMenuByCategories), true);
    // A new store over the same file (the next run) reads the same values.
    UserDefaults::resetStandard();
    // The new store gets its defaults again, as at a real start. The saved false must win over the
    // registered true for syntax highlighting.
    Preferences::registerDefaults();
    QCOMPARE(Preferences::boolValue(Id::useSyntaxtHighlighting), false);
    QCOMPARE(Preferences::boolValue(Id::arrangeScriptMenuByCategories), true);
}

void TestPreferences::observerIsCalledForItsKeyOnly() {
    AppTestEnvironment env;
    int calls = 0;
    bool seen = false;
    UserDefaultChangesObserver observer("MainWindowIsPinned", [&](UserDefaultChangesObserver& o) {
        ++calls;
        // A failure here returns from the callback only, leaving seen as it was.
        QCOMPARE(o.key(), QString("MainWindowIsPinned"));
        seen = Preferences::boolValue(Id::mainWindowIsPinned);
    });
    Preferences::setBool(true, Id::mainWindowIsPinned);
    // Compared without running an event loop, so the observer has to be called within setBool(),
    // when the new value can already be read.
    QCOMPARE(calls, 1);
    QVERIFY(seen);
    Preferences::setBool(true, Id::launchAtStartup);
    QCOMPARE(calls, 1);
    // Writing the same value again is no change.
    Preferences::setBool(true, Id::mainWindowIsPinned);
    QCOMPARE(calls, 1);
    Preferences::setBool(false, Id::mainWindowIsPinned);
    QCOMPARE(calls, 2);
    QVERIFY(!seen);
}

void TestPreferences::destroyedObserverIsNotCalled() {
    AppTestEnvironment env;
    int calls = 0;
    auto observer = std::make_unique<UserDefaultChangesObserver>(
        "RestrictSyntaxHighlight", [&](UserDefaultChangesObserver&) { ++calls; });
    Preferences::setBool(true, Id::restrictSyntaxHighlight);
    QCOMPARE(calls, 1);
    observer.reset();
    // Flips true to false, a real change, so the count can stay at 1 only because the observer is
    // gone.
    Preferences::setBool(false, Id::restrictSyntaxHighlight);
    QCOMPARE(calls, 1);
}

void TestPreferences::otherProcessWritesAreReportedPerKey() {
    AppTestEnvironment env;
    Preferences::registerDefaults();
    // Stores false so that the true written by the shell below is a change for this key.
    Preferences::setBool(false, Id::arrangeScriptMenuByCategories); // the file exists now
    QStringList arranged;
    QStringList pinned;
    UserDefaultChangesObserver arrangeObserver(
        "ArrangeScriptMenuByCategories",
        [&](UserDefaultChangesObserver& o) { arranged << o.key(); });
    UserDefaultChangesObserver pinObserver(
        "MainWindowIsPinned", [&](UserDefaultChangesObserver& o) { pinned << o.key(); });
    // Another process replaces the file the way QSettings does: a new file renamed over it.
    const QString script =
        QString(
            "printf '[General]\\nArrangeScriptMenuByCategories=true\\nUnknownKey=7\\n' > '%1.new' "
            "&& mv '%1.new' '%1'")
            .arg(env.settingsFile());
    // The rename puts a new file under the old name, so a watch tied to the old file alone would
    // miss later writes. The single quotes keep a path with spaces whole, and && moves the new
    // file only once it is written.
    QCOMPARE(QProcess::execute("/bin/sh", {"-c", script}), 0);
    // Unlike a change made in this process, this one arrives later, so the macro runs the event
    // loop until it does or the time is up. Only then does an empty pinned list mean something.
    QTRY_COMPARE(arranged.size(), 1);
    QVERIFY(Preferences::boolValue(Id::arrangeScriptMenuByCategories));
    QVERIFY(pinned.isEmpty());
    // A key without an identifier can still be read from the store. INI values come back as text,
    // hence toInt().
    QCOMPARE(UserDefaults::standard().value("UnknownKey").toInt(), 7);
}

void TestPreferences::launchArgumentsOverrideTheFile() {
    AppTestEnvironment env;
    // A store of its own with a made-up command line; the first item is the program name, and a
    // key with one dash takes the next item as its value.
    UserDefaults store(env.settingsFile(),
                       {"tarnwick", "-IncludeBuiltInScripts", "YES", "--style", "x",
                        "-CUSTOM_APPLICATION_SUPPORT_DIRECTORY", "/tmp/elsewhere"});
    store.setValue("IncludeBuiltInScripts", false);
    // The file now says false, but YES from the command line wins.
    QVERIFY(store.boolValue("IncludeBuiltInScripts"));
    QCOMPARE(store.stringValue("CUSTOM_APPLICATION_SUPPORT_DIRECTORY"), QString("/tmp/elsewhere"));
    // Options with two dashes are not settings: --style must turn up neither with one dash
    // stripped nor with both.
    QVERIFY(!store.contains("-style"));
    QVERIFY(!store.contains("style"));
}

void TestPreferences::wrongTypesReadAsFalse_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("expected");
    QTest::newRow("true") << QByteArray("true") << true;
    QTest::newRow("1") << QByteArray("1") << true;
    // QVariant::toBool() would call this true, as it does for text other than empty, "0" and
    // "false", so the reading has to be stricter than that.
    QTest::newRow("text") << QByteArray("banana") << false;
    QTest::newRow("empty") << QByteArray("") << false;
    // QSettings reads an unquoted comma as a list separator, so this value arrives as a string
    // list.
    QTest::newRow("list") << QByteArray("a, b") << false;
    QTest::newRow("zero") << QByteArray("0") << false;
}

void TestPreferences::wrongTypesReadAsFalse() {
    QFETCH(QByteArray, stored);
    QFETCH(bool, expected);
    AppTestEnvironment env;
    QFile file(env.settingsFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[General]\nLaunchAtStartup=" + stored + "\n");
    file.close();
    UserDefaults::resetStandard();
    // No defaults are registered in this test, so a false comes from the way the stored value is
    // read.
    QCOMPARE(Preferences::boolValue(Id::launchAtStartup), expected);
}

void TestPreferences::invalidSettingsFileIsSetAsideNotLost() {
    AppTestEnvironment env;
    ScopedLogCapture capture;
    // Holds an unclosed group header and bytes that are not valid UTF-8, but no zero byte, which
    // would end the literal early.
    const QByteArray garbage("\x01\x02[General\nMainWindowIsPinned=true\n\xff\xfe not settings");
    QFile file(env.settingsFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(garbage);
    file.close();
    UserDefaults::resetStandard();
    Preferences::registerDefaults();
    // Reads give sane answers; a write works; the original bytes still exist somewhere.
    QCOMPARE(Preferences::boolValue(Id::useSyntaxtHighlighting), true);
    Preferences::setBool(true, Id::launchAtStartup);
    QVERIFY(Preferences::boolValue(Id::launchAtStartup));
    bool found = false;
    // The name of the saved copy is left open: a file in .config that is not hidden counts if its
    // bytes match exactly.
    for (const QFileInfo& info : QDir(env.path(".config")).entryInfoList(QDir::Files)) {
        QFile f(info.filePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        if (f.readAll() == garbage) {
            found = true;
        }
    }
    QVERIFY2(found, "the unreadable settings were lost");
}

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
