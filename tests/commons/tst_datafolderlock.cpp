// The data folder's lock: one holder at a time, released with its holder, never inherited by a
// child process, and never taken through something that is not a plain file.
#include "DataFolderLock.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

class TestDataFolderLock : public QObject {
    Q_OBJECT
private slots:
    void oneHolderAtATime() {
        QTemporaryDir folder;
        {
            DataFolderLock first(folder.path());
            QCOMPARE(first.outcome(), DataFolderLock::Outcome::held);
            // Masks out the owner's bits and expects nothing to remain, so group and others can
            // neither read nor write the lock file.
            QCOMPARE(
                QFileInfo(first.lockFilePath()).permissions() &
                    (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                QFileDevice::Permissions());
            // Another open file, as another process would have.
            DataFolderLock second(folder.path());
            // Both objects are in one process, so this holds only if the lock belongs to the open
            // file. A lock owned by the process would be granted twice.
            QCOMPARE(second.outcome(), DataFolderLock::Outcome::heldByAnother);
        }
        DataFolderLock again(folder.path());
        QCOMPARE(again.outcome(), DataFolderLock::Outcome::held);
    }

    void childProcessesDoNotInheritIt() {
        QTemporaryDir folder;
        DataFolderLock lock(folder.path());
        QCOMPARE(lock.outcome(), DataFolderLock::Outcome::held);
        QProcess child;
        // Here self is the ls process, a child of the shell, so a descriptor that leaked would
        // have passed through two program starts and would show up as a link to the lock file.
        child.start("sh", {"-c", "ls -l /proc/self/fd/"});
        QVERIFY(child.waitForFinished());
        const QByteArray descriptors = child.readAllStandardOutput();
        QVERIFY(descriptors.contains("/proc/")); // the listing itself is there
        QVERIFY2(!descriptors.contains("Tarnwick.lock"), descriptors.constData());
    }

    void notAPlainFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("symbolic link") << "link";
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("folder") << "folder";
    }
    void notAPlainFile() {
        QFETCH(QString, kind);
        QTemporaryDir folder;
        const QString lockFile = folder.filePath(DataFolderLock::fileName());
        const QString target = folder.filePath("target");
        if (kind == "link") {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Known contents, read back at the end to show that the attempt neither emptied nor
            // wrote the file behind the link.
            file.write("kept");
            file.close();
            QVERIFY(QFile::link(target, lockFile));
        } else if (kind == "fifo") {
            // Opening a FIFO can block until the other end is opened, so a careless open would
            // hang here.
            QCOMPARE(::mkfifo(QFile::encodeName(lockFile).constData(), 0600), 0);
        } else {
            QVERIFY(QDir().mkdir(lockFile));
        }
        DataFolderLock lock(folder.path());
        // Distinct from heldByAnother: nobody holds the lock, it just cannot be taken, and the
        // error text has to give a reason.
        QCOMPARE(lock.outcome(), DataFolderLock::Outcome::unavailable);
        QVERIFY(!lock.errorText().isEmpty());
        if (kind == "link") {
            QFile file(target);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("kept"));
        }
    }
};

QTEST_GUILESS_MAIN(TestDataFolderLock)
#include "tst_datafolderlock.moc"
