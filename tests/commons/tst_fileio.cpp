#include "FileIO.h"

#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

class TestFileIO : public QObject {
    Q_OBJECT
private slots:
    void writeCreatesAndReplaces() {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.json");
        QVERIFY(!FileIO::writeFileAtomically(path, "one"));
        QCOMPARE(*FileIO::readWholeFile(path), QByteArray("one"));
        QVERIFY(!FileIO::writeFileAtomically(path, "two"));
        QCOMPARE(*FileIO::readWholeFile(path), QByteArray("two"));
        // No temporary file is left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void keepsPermissionBits() {
        QTemporaryDir dir;
        const QString path = dir.filePath("run.sh");
        QVERIFY(!FileIO::writeFileAtomically(path, "#!/bin/sh\n"));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0750), 0);
        QVERIFY(!FileIO::writeFileAtomically(path, "#!/bin/sh\necho hi\n"));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0750));
    }

    void writesThroughSymbolicLinks() {
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath("real"));
        const QString target = dir.filePath("real/script.sh");
        const QString link = dir.filePath("link.sh");
        QVERIFY(!FileIO::writeFileAtomically(target, "old"));
        QCOMPARE(::symlink("real/script.sh", QFile::encodeName(link).constData()), 0);
        QVERIFY(!FileIO::writeFileAtomically(link, "new"));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(*FileIO::readWholeFile(target), QByteArray("new"));
    }

    void readOnlyTargetIsRefused() {
        if (::geteuid() == 0) {
            QSKIP("root writes read-only files");
        }
        QTemporaryDir dir;
        const QString path = dir.filePath("ro.json");
        QVERIFY(!FileIO::writeFileAtomically(path, "mine"));
        ::chmod(QFile::encodeName(path).constData(), 0444);
        QVERIFY(FileIO::writeFileAtomically(path, "overwritten").has_value());
        QCOMPARE(*FileIO::readWholeFile(path), QByteArray("mine"));
    }

    void newFileFollowsUmask() {
        QTemporaryDir dir;
        const mode_t previous = ::umask(027);
        QVERIFY(!FileIO::writeFileAtomically(dir.filePath("new"), "x"));
        ::umask(previous);
        struct stat st {};
        ::stat(QFile::encodeName(dir.filePath("new")).constData(), &st);
        QCOMPARE(st.st_mode & 0777, mode_t(0640));
    }

    void failuresLeaveTargetAndAnswerError() {
        QTemporaryDir dir;
        auto error = FileIO::writeFileAtomically(dir.filePath("missing/x.json"), "x");
        QVERIFY(error.has_value());
        QVERIFY(!error->failureReason.isEmpty());
        AppError readError;
        QVERIFY(!FileIO::readWholeFile(dir.filePath("nothing"), &readError));
        QVERIFY(readError.description.contains("nothing"));
        QVERIFY(FileIO::writeFileAtomically(dir.path(), "x").has_value()); // a folder
    }

    // What a write cut short leaves behind goes once it is old enough; anything else stays.
    void leftoverTemporariesAreRemoved() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Tarnwick.json");
        QVERIFY(!FileIO::writeFileAtomically(path, "[]"));
        const auto make = [&](const QString& name, int ageSeconds) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[{\"half");
            file.close();
            const QDateTime when = QDateTime::currentDateTime().addSecs(-ageSeconds);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
        };
        make(".Tarnwick.json.3k9zq1xw0b5e", 3600);            // old: removed
        make(".Tarnwick.json.a1", 3600);                      // old: removed
        make(".Tarnwick.json.7fj2", 5);                       // young: may be a write in progress
        make(".Tarnwick.json.old-copy", 3600);                // not a name writes make
        make(".Other.json.3k9zq1xw0b5e", 3600);               // another file's
        make("Tarnwick.json.corrupt-20261218T101010Z", 3600); // a set-aside library
        QCOMPARE(FileIO::removeLeftoverTemporaries(path, 600), 2);
        QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        left.sort();
        QCOMPARE(left, (QStringList{".Other.json.3k9zq1xw0b5e", ".Tarnwick.json.7fj2",
                                    ".Tarnwick.json.old-copy", "Tarnwick.json",
                                    "Tarnwick.json.corrupt-20261218T101010Z"}));
        QCOMPARE(*FileIO::readWholeFile(path), QByteArray("[]"));
    }
};

QTEST_GUILESS_MAIN(TestFileIO)
#include "tst_fileio.moc"
