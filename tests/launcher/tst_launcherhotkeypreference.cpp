/*
 * Checks the text form of a hot key, which is a modifier number, a colon and the key's text. One
 * table drives parse and, for each row that yields a hot key, format on the same value, so the two
 * must be exact inverses. A second test stores, rereads and removes the value in the preferences.
 */
#include "LauncherHotKeyPreference.h"
#include "TestEnvironment.h"

using HotKey = LauncherHotKeyPreference::HotKey;
Q_DECLARE_METATYPE(std::optional<HotKey>)

class TestLauncherHotKeyPreference : public QObject {
    Q_OBJECT
private slots:
    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<HotKey>>("expected");
        QTest::newRow("super+space") << "1048576: " << std::optional<HotKey>(HotKey{" ", 0x100000});
        // The split is at the first colon: "262144::" gives 262144 (0x40000) and leaves ":" as the
        // key.
        QTest::newRow("a key text holding the separator")
            << "262144::" << std::optional<HotKey>(HotKey{":", 0x40000});
        QTest::newRow("no modifiers") << "0:F6" << std::optional<HotKey>(HotKey{"F6", 0});
        QTest::newRow("empty: none") << "" << std::optional<HotKey>();
        QTest::newRow("no key") << "262144:" << std::optional<HotKey>();
        QTest::newRow("modifiers not a number") << "ctrl:k" << std::optional<HotKey>();
        QTest::newRow("no separator") << "k" << std::optional<HotKey>();
    }
    void parse() {
        QFETCH(QString, text);
        QFETCH(std::optional<HotKey>, expected);
        QCOMPARE(LauncherHotKeyPreference::parse(text), expected);
        if (expected) {
            QCOMPARE(LauncherHotKeyPreference::format(*expected), text);
        }
    }

    void storedInThePreferences() {
        TestEnvironment env;
        QVERIFY(!LauncherHotKeyPreference::stored());
        LauncherHotKeyPreference::store(HotKey{"k", 0x120000});
        // Resetting between write and read keeps the checks off the object that stored the value.
        // 0x120000 is 1048576 + 131072 = 1179648 in the decimal text.
        UserDefaults::resetStandard();
        QCOMPARE(UserDefaults::standard().stringValue("QuickLauncherHotKey"), QString("1179648:k"));
        QCOMPARE(LauncherHotKeyPreference::stored(), std::optional<HotKey>(HotKey{"k", 0x120000}));
        LauncherHotKeyPreference::store(std::nullopt);
        QVERIFY(!UserDefaults::standard().contains("QuickLauncherHotKey"));
    }
};

QTEST_GUILESS_MAIN(TestLauncherHotKeyPreference)
#include "tst_launcherhotkeypreference.moc"
