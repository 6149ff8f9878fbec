/*
 * Checks how the data folder is chosen, created and refused. Each test that resolves the folder
 * sets up a TestEnvironment first, prepares a preference, settings file or existing folder in it,
 * and then starts a log capture, so that the records counted come from the calls under test. The
 * results are judged by the returned path, the folder's mode on disk, the log and the shared
 * notices. Notices and the resources override are shared by the whole process, so the tests that
 * change them also reset them.
 */
#include "AppConfig.h"
#include "CapturingLogger.h"
#include "FileIO.h"
#include "ScriptsManager.h"
#include "StoredDataNotices.h"
#include "TestEnvironment.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives 0 when stat fails, so a missing folder fails a comparison with 0700 instead of passing
// unnoticed. The mask drops the file type but keeps the setuid, setgid and sticky bits, so an
// unexpected one of those fails the comparison too.
mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

class TestAppConfig : public QObject {
    Q_OBJECT
private slots:
    void defaultDirectory() {
        TestEnvironment env;
        ScopedLogCapture capture;
        const auto first = AppConfig::applicationSupportDirectoryURL();
        QCOMPARE(first, std::optional<QString>(env.dataDirectory()));
        QVERIFY(QFileInfo(*first).isDir());
        // The second call finds the folder already there and must give the same path; the empty
        // capture shows that neither creating nor reusing the default folder is logged.
        QCOMPARE(AppConfig::applicationSupportDirectoryURL(), first);
        QVERIFY(capture->records().empty());
    }

    void overrideWithTilde() {
        TestEnvironment env;
        UserDefaults::standard().setValue("CUSTOM_APPLICATION_SUPPORT_DIRECTORY", "~/Data");
        ScopedLogCapture capture;
        const auto dir = AppConfig::applicationSupportDirectoryURL();
        // The tilde becomes the environment's home, and the program's own folder name is added
        // below the chosen one. The log message names the folder before that addition.
        QCOMPARE(dir, std::optional<QString>(env.path("Data/io.tarnwick.Tarnwick")));
        QVERIFY(QFileInfo(*dir).isDir());
        QCOMPARE(capture->messages("info"),
                 QStringList{"Custom application folder : " + env.path("Data")});
    }

    void overrideFromLaunchArguments() {
        TestEnvironment env;
        // A separate UserDefaults object takes the argument list, so only the lookup is tested and
        // no folder is created at /elsewhere.
        UserDefaults defaults(env.path("x.conf"),
                              {"tarnwick", "-CUSTOM_APPLICATION_SUPPORT_DIRECTORY", "/elsewhere"});
        QCOMPARE(defaults.stringValue("CUSTOM_APPLICATION_SUPPORT_DIRECTORY"),
                 QString("/elsewhere"));
    }

    void uncreatableOverride() {
        TestEnvironment env;
        // A regular file in the place of a parent folder makes creation fail for every user, root
        // included, which removing permissions would not do.
        QFile blocker(env.path("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        UserDefaults::standard().setValue("CUSTOM_APPLICATION_SUPPORT_DIRECTORY",
                                          env.path("file/sub"));
        ScopedLogCapture capture;
        QVERIFY(!AppConfig::applicationSupportDirectoryURL().has_value());
        QCOMPARE(capture->errors().size(), 1);
        QVERIFY(capture->errors().first().startsWith("applicationSupportDirectoryURL:"));
    }

    // Set outside the program, in the settings file: QSettings reads an unquoted comma as a list.
    static void writeOverrideLine(const TestEnvironment& env, const QString& value) {
        QDir().mkpath(env.path(".config"));
        QFile file(env.path(".config/io.tarnwick.Tarnwick.conf"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[General]\nCUSTOM_APPLICATION_SUPPORT_DIRECTORY=" + value.toUtf8() + "\n");
        file.close();
        // The reset comes after the file is closed, so the next use of the standard defaults meets
        // the complete line.
        UserDefaults::resetStandard();
    }

    void overrideWithCommasIsReadAsText_data() {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("folder");
        // The rows are built before the test has its environment, so %1 stands for its path in
        // both columns and is filled in by the test.
        QTest::newRow("comma") << "%1/My,Data"
                               << "%1/My,Data";
        QTest::newRow("comma and blank") << "%1/Mine, yours"
                                         << "%1/Mine, yours";
        QTest::newRow("three parts") << "%1/a,b,c"
                                     << "%1/a,b,c";
        // The quotes belong to the settings file's syntax and must not turn up in the folder name.
        QTest::newRow("quoted") << "\"%1/q, r\""
                                << "%1/q, r";
    }
    void overrideWithCommasIsReadAsText() {
        QFETCH(QString, written);
        QFETCH(QString, folder);
        TestEnvironment env;
        writeOverrideLine(env, written.arg(env.path()));
        ScopedLogCapture capture;
        const auto dir = AppConfig::applicationSupportDirectoryURL();
        QCOMPARE(dir, std::optional<QString>(folder.arg(env.path()) + "/io.tarnwick.Tarnwick"));
        QVERIFY(QFileInfo(*dir).isDir());
        QVERIFY(capture->errors().isEmpty());
        // An override that works must not leave the default folder behind as a side effect.
        QVERIFY(!QFileInfo::exists(env.dataDirectory()));
        QCOMPARE(AppConfig::dataDirectoryProblem(), std::nullopt);
    }

    void unusableOverrideGivesNoFolder_data() {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("problem");
        // QSettings reads @Rect(...) as a QRect, so the value arrives typed and not as text.
        QTest::newRow("a rectangle") << "@Rect(0 0 10 10)"
                                     << "of the type QRect";
        QTest::newRow("empty") << ""
                               << "empty";
    }
    void unusableOverrideGivesNoFolder() {
        QFETCH(QString, written);
        QFETCH(QString, problem);
        TestEnvironment env;
        writeOverrideLine(env, written);
        ScopedLogCapture capture;
        QCOMPARE(AppConfig::applicationSupportDirectoryURL(), std::nullopt);
        // Said once, and never the default folder instead.
        QCOMPARE(capture->errors().size(), 1);
        QVERIFY2(capture->errors().first().contains("CUSTOM_APPLICATION_SUPPORT_DIRECTORY is " +
                                                    problem),
                 qPrintable(capture->errors().first()));
        QVERIFY(!QFileInfo::exists(env.dataDirectory()));
        const auto reason = AppConfig::dataDirectoryProblem();
        QVERIFY(reason && reason->contains(problem));
    }

    // The data folder and the parents created for it are the user's alone, whatever the umask.
    void dataFolderIsCreatedPrivate_data() {
        QTest::addColumn<int>("mask");
        QTest::newRow("umask 000") << 0;
        QTest::newRow("umask 022") << 022;
    }
    void dataFolderIsCreatedPrivate() {
        QFETCH(int, mask);
        TestEnvironment env;
        // The umask belongs to the whole process. It is put back before the first QCOMPARE,
        // because a failing one returns at once and would leave the changed mask to later tests.
        const mode_t previous = ::umask(mode_t(mask));
        const auto dir = AppConfig::applicationSupportDirectoryURL();
        ::umask(previous);
        QCOMPARE(dir, std::optional<QString>(env.dataDirectory()));
        // A plain mkdir would give 0777 under the first mask and 0755 under the second, so 0700 in
        // both rows shows that the mode does not depend on the umask.
        QCOMPARE(modeOf(env.dataDirectory()), mode_t(0700));
        QCOMPARE(modeOf(env.path(".local/share")), mode_t(0700));
        QCOMPARE(modeOf(env.path(".local")), mode_t(0700));
    }

    // One that an older version made at umask 022 is made private, with a debug record only.
    void readableDataFolderIsTightened() {
        TestEnvironment env;
        QVERIFY(QDir().mkpath(env.dataDirectory()));
        // An explicit chmod fixes the starting mode at 0755, whatever umask the test run has.
        QCOMPARE(::chmod(QFile::encodeName(env.dataDirectory()).constData(), 0755), 0);
        ScopedLogCapture capture;
        QCOMPARE(AppConfig::applicationSupportDirectoryURL(),
                 std::optional<QString>(env.dataDirectory()));
        QCOMPARE(modeOf(env.dataDirectory()), mode_t(0700));
        QCOMPARE(capture->messages("debug").filter(env.dataDirectory()).size(), 1);
        QVERIFY(capture->errors().isEmpty());
        QVERIFY(StoredDataNotices::shared().value().isEmpty());
    }

    // Anyone who can write in the data folder could plant a script that a hot key runs: it is
    // not used at all, the user is told once (one error record, one notice for the window), and
    // its mode is left for the user to mend.
    void dataFolderOthersCanChangeIsNotUsed_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("owner");
        QTest::addColumn<int>("group");
        // In the owner and group columns, -1 means that the value is left as it is.
        QTest::newRow("writable by all (umask 000)") << 0777 << -1 << -1;
        QTest::newRow("shared group writes") << 0770 << -1 << 100;
        // Mode 0700 looks private by itself, so this row passes only if the owner is checked as
        // well as the mode.
        QTest::newRow("another user's") << 0700 << 65534 << -1;
    }
    void dataFolderOthersCanChangeIsNotUsed() {
        QFETCH(int, mode);
        QFETCH(int, owner);
        QFETCH(int, group);
        // QSKIP leaves only the current row, so the 0777 row still runs for an ordinary user.
        if ((owner >= 0 || group >= 0) && ::geteuid() != 0) {
            QSKIP("giving a folder to another user or group takes root");
        }
        TestEnvironment env;
        StoredDataNotices::clear();
        QVERIFY(QDir().mkpath(env.dataDirectory()));
        const QByteArray planted = R"([{"id":"P","name":"planted","content":"echo planted"}])";
        // The result converts to true on failure, hence the negation. The library is written while
        // the folder still has its ordinary owner and mode.
        QVERIFY(!FileIO::writeFileAtomically(env.libraryFile(), planted));
        const QByteArray name = QFile::encodeName(env.dataDirectory());
        if (owner >= 0 || group >= 0) {
            // chown takes an id of -1 as "do not change", so a row can alter the group and keep
            // the owner, or the reverse.
            QCOMPARE(::chown(name.constData(), owner >= 0 ? uid_t(owner) : uid_t(-1),
                             group >= 0 ? gid_t(group) : gid_t(-1)),
                     0);
        }
        QCOMPARE(::chmod(name.constData(), mode_t(mode)), 0);

        ScopedLogCapture capture(LogLevel::error);
        QVERIFY(!AppConfig::applicationSupportDirectoryURL());
        // The repeated call, like the store's work below, must be refused again without adding
        // another refusal record or notice.
        QVERIFY(!AppConfig::applicationSupportDirectoryURL());
        ScriptsManager store;
        store.loadScripts(false);
        store.addNewScript();
        QVERIFY(store.scripts().size() == 1); // only the new record: nothing was loaded
        QCOMPARE(*FileIO::readWholeFile(env.libraryFile()), planted); // nor saved over

        const QStringList refusals = capture->errors().filter("applicationSupportDirectoryURL:");
        QCOMPARE(refusals.size(), 1);
        QVERIFY2(refusals.first().contains(env.dataDirectory()) &&
                     refusals.first().contains("other users can change it"),
                 qPrintable(refusals.first()));
        // The refusal is recorded once, but the store's steps above together add two records about
        // the absent database file.
        QCOMPARE(capture->errors().filter("database file is nil").size(), 2);
        const auto notices = StoredDataNotices::shared().value();
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().kind, StoredDataNotice::Kind::folderOpenToOthers);
        QCOMPARE(notices.first().path, env.dataDirectory());
        QVERIFY(notices.first().message.contains(env.dataDirectory()));
        QCOMPARE(modeOf(env.dataDirectory()), mode_t(mode));
        StoredDataNotices::clear();
    }

    void builtInScriptsFolder() {
        AppConfig::setResourcesDirectoryOverride("/nonexistent/place");
        // The folder name is simply added to the override; the path is returned although nothing
        // exists there.
        QCOMPARE(AppConfig::builtInScriptsURL(),
                 std::optional<QString>("/nonexistent/place/BuiltIn Scripts"));
        // The override is static and would outlast this test, so it is reset before the default
        // location is checked.
        AppConfig::setResourcesDirectoryOverride({});
        QVERIFY(AppConfig::builtInScriptsURL()->endsWith("/BuiltIn Scripts"));
    }
};

QTEST_GUILESS_MAIN(TestAppConfig)
#include "tst_appconfig.moc"
