/*
 * Checks tempraryFile(), which creates a new private folder and answers a path in it where no file
 * exists yet. The folder is made under XDG_RUNTIME_DIR, or under the temporary folder when that
 * variable is unset, empty or relative. The tests change the variable for the whole process, so
 * init() saves it and cleanup() puts it back around each one.
 */
#include "CapturingLogger.h"
#include "TemporaryFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

namespace {

mode_t modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return 0;
    }
    return st.st_mode & 07777;
}

} // namespace

class TestTemporaryFile : public QObject {
    Q_OBJECT
private slots:
    void init() { savedRuntime = qgetenv("XDG_RUNTIME_DIR"); }
    void cleanup() {
        // A null value means that the variable was unset. Writing it back with qputenv would leave
        // it set but empty.
        if (savedRuntime.isNull()) {
            qunsetenv("XDG_RUNTIME_DIR");
        } else {
            qputenv("XDG_RUNTIME_DIR", savedRuntime);
        }
    }

    void eachCallGivesANewPrivateFolderUnderTheRuntimeFolder() {
        QTemporaryDir runtime;
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        const auto first = tempraryFile();
        const auto second = tempraryFile();
        QVERIFY(first && second);
        const QFileInfo a(*first), b(*second);
        // Two steps up: from the file to its own folder, and from there to the runtime folder.
        QCOMPARE(QFileInfo(a.absolutePath()).absolutePath(), runtime.path());
        QVERIFY(a.absolutePath() != b.absolutePath());
        QVERIFY(QRegularExpression("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$")
                    .match(a.fileName())
                    .hasMatch());
        QVERIFY(a.fileName() != b.fileName());
        // The folder exists and is the user's alone; the file is not created.
        QVERIFY(QFileInfo(a.absolutePath()).isDir());
        QCOMPARE(modeOf(a.absolutePath()), mode_t(0700));
        QVERIFY(!a.exists());
    }

    void withoutRuntimeFolderUsesTheTemporaryFolder_data() {
        QTest::addColumn<QByteArray>("runtime");
        QTest::newRow("unset") << QByteArray();
        // Empty but not null, so the test sets the variable to nothing instead of removing it.
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("relative") << QByteArray("relative/run");
    }
    void withoutRuntimeFolderUsesTheTemporaryFolder() {
        QFETCH(QByteArray, runtime);
        if (runtime.isNull()) {
            qunsetenv("XDG_RUNTIME_DIR");
        } else {
            qputenv("XDG_RUNTIME_DIR", runtime);
        }
        const auto location = tempraryFile();
        QVERIFY(location);
        const QString folder = QFileInfo(*location).absolutePath();
        QCOMPARE(QFileInfo(folder).absolutePath(), QDir::tempPath());
        QCOMPARE(modeOf(folder), mode_t(0700));
        // No QTemporaryDir covers this folder, so it is removed by hand. rmdir takes only empty
        // folders, which also shows that nothing was put in it.
        QVERIFY(QDir().rmdir(folder));
    }

    void failureIsLoggedAndAnswersNothing() {
        ScopedLogCapture capture(LogLevel::all);
        // The parent is missing as well: the function reports that and does not create the whole
        // path.
        qputenv("XDG_RUNTIME_DIR", "/nonexistent-tarnwick-runtime/deeper");
        QVERIFY(!tempraryFile());
        const QStringList errors = capture->errors();
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith("tempraryFile():"), qPrintable(errors[0]));
        QVERIFY2(errors[0].contains(" error : ") &&
                     errors[0].contains("/nonexistent-tarnwick-runtime"),
                 qPrintable(errors[0]));
        QVERIFY2(errors[0].endsWith(", failure reason: No such file or directory"),
                 qPrintable(errors[0]));
    }

private:
    QByteArray savedRuntime;
};

QTEST_GUILESS_MAIN(TestTemporaryFile)
#include "tst_temporaryfile.moc"
