// A write cut short by a crash leaves its temporary file beside each store's file; the first
// save of every store removes the old ones (a young one may be another process's write).
#include "ParameterMemory.h"
#include "RunStatistics.h"
#include "ScriptOptionsStore.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QtTest>
#include <functional>

// Runs one check against three stores that write JSON files. Each data row pairs a store's file
// name with a function that builds the store on a given path, changes it and blocks until the
// write is done. The test body plants two old leftovers and a young one in a fresh data folder,
// calls that function once, then compares the whole folder listing.
class TestStoreTemporaries : public QObject {
    Q_OBJECT
private slots:
    void oldTemporariesGoWithTheFirstSave_data() {
        QTest::addColumn<QString>("fileName");
        // Makes the store on the file, changes something and waits for the save.
        QTest::addColumn<std::function<void(const QString&)>>("save");
        QTest::newRow("ScriptOptions.json")
            << QString(ScriptOptionsStore::fileName)
            << std::function<void(const QString&)>([](const QString& path) {
                   ScriptOptionsStore store(path);
                   ScriptOptions options;
                   options.id = "A0000000-0000-4000-8000-000000000001";
                   options.workingFolder = "/tmp";
                   store.setOptions(options);
                   store.flush();
               });
        QTest::newRow("ParameterValues.json")
            << QString(ParameterMemory::fileName)
            << std::function<void(const QString&)>([](const QString& path) {
                   ParameterMemory memory(path);
                   memory.setValues("A0000000-0000-4000-8000-000000000001", {{"name", "value"}});
                   memory.flush();
               });
        QTest::newRow("RunStatistics.json")
            << QString(RunStatistics::fileName)
            << std::function<void(const QString&)>([](const QString& path) {
                   RunStatistics statistics(path);
                   statistics.recordStart("A0000000-0000-4000-8000-000000000001",
                                          QDateTime::currentDateTimeUtc());
                   statistics.waitForWrites();
               });
    }
    void oldTemporariesGoWithTheFirstSave() {
        QFETCH(QString, fileName);
        QFETCH(std::function<void(const QString&)>, save);
        TestEnvironment env;
        const QString folder = env.dataDirectory();
        QVERIFY(QDir().mkpath(folder));
        // Mode 0700; mkpath alone leaves the access rights to the umask.
        QVERIFY(
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // A QVERIFY that fails in here returns from the lambda only: the failure is recorded, but
        // the test function goes on.
        const auto leftover = [&](const QString& name, int ageSeconds) {
            QFile temporary(folder + "/" + name);
            QVERIFY(temporary.open(QIODevice::WriteOnly));
            temporary.write("{\"cut");
            // Buffered bytes must reach the file before its time is set; written later, on close,
            // they would make the modification time current again.
            QVERIFY(temporary.flush());
            QVERIFY(temporary.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                                          QFileDevice::FileModificationTime));
        };
        leftover("." + fileName + ".k2j4h5", 3600);
        leftover("." + fileName + ".5m2kq0", 7200);
        // Five seconds old, so it must survive, while the ones aged 3600 and 7200 seconds must go;
        // the exact age limit between is not pinned.
        leftover("." + fileName + ".a9", 5);
        save(folder + "/" + fileName);
        // Hidden is needed to list names that start with a dot, and these sort before the store's
        // file. The exact match also fails if the save leaves a temporary of its own.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{"." + fileName + ".a9", fileName}));
    }
};

QTEST_GUILESS_MAIN(TestStoreTemporaries)
#include "tst_storetemporaries.moc"
