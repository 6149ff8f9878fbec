/*
 * Checks where UserDefaults takes a value from, how it stores and reports changes, and which
 * permissions its file gets. The tests give it a settings file in a temporary folder, so the
 * user's real settings stay out of it. Persistence is shown by opening a second object on the same
 * file, and a second object also plays the other process that writes to it. Change reports are
 * counted with a QSignalSpy; those that come through the file watcher need a running event loop,
 * hence the waits.
 */
#include "CapturingLogger.h"
#include "UserDefaults.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

class TestUserDefaults : public QObject {
    Q_OBJECT
    static mode_t modeOf(const QString& path) {
        struct stat st {};
        // Returns 0 when the path cannot be examined, so a file that was never written fails the
        // comparison with 0600.
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
    }

private slots:
    // The settings (which name the data folder) are the user's alone: the file 0600 and a
    // folder created for it 0700, whatever the umask; an older file readable by all is made
    // private when it is next written.
    void settingsFileIsPrivate_data() {
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("existingMode");
        QTest::newRow("umask 000, new") << 0 << -1;
        QTest::newRow("umask 022, new") << 022 << -1;
        QTest::newRow("umask 022, 0644 before") << 022 << 0644;
    }
    void settingsFileIsPrivate() {
        QFETCH(int, mask);
        QFETCH(int, existingMode);
        QTemporaryDir dir;
        // In the rows for a new file the "config" folder does not exist yet, so UserDefaults has
        // to create it too.
        const QString file = dir.filePath("config/t.conf");
        if (existingMode >= 0) {
            QVERIFY(QDir().mkpath(dir.filePath("config")));
            QFile old(file);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("[General]\nA=1\n");
            old.close();
            QVERIFY(::chmod(QFile::encodeName(file).constData(), mode_t(existingMode)) == 0);
        }
        const mode_t previous = ::umask(mode_t(mask));
        {
            // The block destroys the object before the umask is restored, so anything written at
            // that point still falls under the mask being tested.
            UserDefaults defaults(file);
            defaults.setValue("MainWindowIsPinned", true);
        }
        ::umask(previous);
        QCOMPARE(modeOf(file), mode_t(0600));
        // When an older file is set up, the test itself makes the folder, so its mode says nothing
        // about UserDefaults.
        if (existingMode < 0) {
            QCOMPARE(modeOf(dir.filePath("config")), mode_t(0700));
        }
        // A new object has to load the value from disk, which shows that it was saved and not just
        // held in memory.
        QCOMPARE(UserDefaults(file).boolValue("MainWindowIsPinned"), true);
    }

    // A FIFO in the settings file's place: QSettings would wait for a writer forever. It is
    // neither read nor written, and each refusal is an error record.
    void fifoInPlaceOfTheSettingsFile() {
        QTemporaryDir dir;
        const QString file = dir.filePath("t.conf");
        QVERIFY(::mkfifo(QFile::encodeName(file).constData(), 0600) == 0);
        ScopedLogCapture capture(LogLevel::error);
        UserDefaults defaults(file);
        QVERIFY(!defaults.contains("MainWindowIsPinned"));
        // Creating the object and looking a key up give one error record between them; the later
        // write must add at least one more, hence the count of 2 or more at the end.
        QCOMPARE(capture->errors().filter("not a regular file").size(), 1);
        defaults.setValue("MainWindowIsPinned", true);
        QVERIFY(defaults.boolValue("MainWindowIsPinned")); // kept for this session
        QVERIFY(QFileInfo(file).exists() && !QFileInfo(file).isFile());
        QVERIFY(capture->errors().filter("not a regular file").size() >= 2);
    }

    void lookupOrderAndTypes() {
        QTemporaryDir dir;
        // The first argument is the program name; after it come pairs of a name with a leading
        // dash and its value. "YES" reads as true through boolValue.
        UserDefaults defaults(
            dir.filePath("t.conf"),
            {"prog", "-CUSTOM_APPLICATION_SUPPORT_DIRECTORY", "~/Data", "-Flag", "YES"});
        defaults.registerDefaults(
            {{"UseSyntaxtHighlighting", true}, {"RestrictSyntaxHighlight", false}});
        QVERIFY(defaults.boolValue("UseSyntaxtHighlighting"));
        QVERIFY(!defaults.boolValue("RestrictSyntaxHighlight"));
        QVERIFY(!defaults.boolValue("Unknown"));
        QCOMPARE(defaults.stringValue("CUSTOM_APPLICATION_SUPPORT_DIRECTORY"), QString("~/Data"));
        QVERIFY(defaults.boolValue("Flag"));
        // A stored value wins over the registered default: true becomes false here, and removing
        // the stored value brings true back.
        defaults.setValue("UseSyntaxtHighlighting", false);
        QVERIFY(!defaults.boolValue("UseSyntaxtHighlighting"));
        defaults.removeValue("UseSyntaxtHighlighting");
        QVERIFY(defaults.boolValue("UseSyntaxtHighlighting")); // back to the registered default
    }

    void persistsAndReportsChangesOncePerKey() {
        QTemporaryDir dir;
        const QString file = dir.filePath("t.conf");
        {
            UserDefaults defaults(file);
            QSignalSpy spy(&defaults, &UserDefaults::changed);
            defaults.setValue("MainWindowIsPinned", true);
            defaults.setValue("SyntaxtHighlightThemeName", "xcode");
            QCOMPARE(spy.size(), 2);
            QCOMPARE(spy.at(0).at(0).toString(), QString("MainWindowIsPinned"));
            defaults.setValue("MainWindowIsPinned", true); // same value: no change
            QCOMPARE(spy.size(), 2);
            // qWait runs the event loop, so a late report from the watcher would have time to
            // arrive and raise the count above 2.
            QTest::qWait(200); // our own writes do not come back through the watcher
            QCOMPARE(spy.size(), 2);
        }
        UserDefaults again(file);
        QVERIFY(again.boolValue("MainWindowIsPinned"));
        QCOMPARE(again.stringValue("SyntaxtHighlightThemeName"), QString("xcode"));
    }

    void noticesAnotherProcessWriting() {
        QTemporaryDir dir;
        const QString file = dir.filePath("t.conf");
        UserDefaults mine(file);
        // Storing false first makes the other object's true a real change, and the spy is created
        // afterwards so that this write is not counted.
        mine.setValue("IncludeBuiltInScripts", false);
        QSignalSpy spy(&mine, &UserDefaults::changed);
        {
            UserDefaults other(file); // stands for a second process
            other.setValue("IncludeBuiltInScripts", true);
        }
        // The report arrives through the event loop, which QTRY_COMPARE keeps running until the
        // count is 1 or its time is up.
        QTRY_COMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QString("IncludeBuiltInScripts"));
        QVERIFY(mine.boolValue("IncludeBuiltInScripts"));
    }
};

QTEST_GUILESS_MAIN(TestUserDefaults)
#include "tst_userdefaults.moc"
