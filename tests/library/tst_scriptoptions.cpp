// The run options file: what it keeps, what it refuses and how, and the file on disk.
#include "ScriptOptions.h"
#include "ScriptOptionsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed QVERIFY in a helper marks the test as failed but returns only from the helper, so the
// calling test goes on. The data is on disk on return, because the QFile closes when it goes out
// of scope.
void writeFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

} // namespace

// Covers two layers: decoding and encoding on plain bytes, then ScriptOptionsStore on real files.
// The tests that look for set-aside files use a folder of their own, so leftovers in the shared
// one cannot be counted.
class TestScriptOptions : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    // "later" is a key the program does not know. It has to survive decoding and encoding with its
    // value, or saving would drop what someone else put into the file.
    void roundTripKeepsUnknownKeys() {
        const QByteArray text = R"([{"id": "A", "workingFolder": "/tmp", "environment": ["X=1"],
            "timeLimit": 300, "policy": "queue", "later": 7}])";
        AppError error;
        const auto decoded = ScriptOptions::decode(text, &error);
        QVERIFY2(decoded, qPrintable(error.failureReason));
        QCOMPARE(decoded->size(), size_t(1));
        const ScriptOptions& options = decoded->front();
        QCOMPARE(options.workingFolder, QStringLiteral("/tmp"));
        QCOMPARE(options.environment, QStringList{"X=1"});
        QCOMPARE(options.timeLimitSeconds, 300);
        QCOMPARE(options.policy, ScriptOptions::Policy::queue);
        // The summary names only what is set, in words: 300 seconds become "5 min".
        QCOMPARE(options.summary(), QStringLiteral("time limit 5 min, 1 variable, working folder, "
                                                   "queued"));
        // Compares the second decoding with the first rather than the bytes, so layout and key
        // order are free to differ.
        const auto again = ScriptOptions::decode(ScriptOptions::encode(*decoded), &error);
        QVERIFY(again);
        QCOMPARE(again->front().unknown, options.unknown);
        QCOMPARE(again->front().unknown.at("later"), 7);
        QCOMPARE(again->front().policy, ScriptOptions::Policy::queue);
    }

    void refusedFiles_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("reason");
        // Cut off before the closing brackets. The value is there to show that even a syntax error
        // does not quote the file.
        QTest::newRow("not JSON") << QByteArray("[{\"id\": \"secret-value\" ") << "line 1";
        QTest::newRow("not a list") << QByteArray("{}") << "not a list";
        // The entry starts on the second line after two blanks, hence column 3.
        QTest::newRow("no id") << QByteArray("[\n  {\"timeLimit\": 5}]")
                               << "line 2, column 3: an entry has no \"id\"";
        // In memory 0 is what an id without options reads as, but written in the file it is
        // refused.
        QTest::newRow("zero time limit")
            << QByteArray("[{\"id\": \"A\", \"timeLimit\": 0}]") << "\"timeLimit\"";
        QTest::newRow("bad policy")
            << QByteArray("[{\"id\": \"A\", \"policy\": \"secret-value\"}]") << "\"policy\"";
        // The position is that of the second entry, the one that repeats the id, not of the first.
        QTest::newRow("two entries for one id")
            << QByteArray("[{\"id\": \"A\"},\n{\"id\": \"A\"}]") << "line 2, column 1";
        QTest::newRow("environment not texts")
            << QByteArray("[{\"id\": \"A\", \"environment\": [1]}]") << "\"environment\"";
    }
    void refusedFiles() {
        QFETCH(QByteArray, text);
        QFETCH(QString, reason);
        AppError error;
        QVERIFY(!ScriptOptions::decode(text, &error));
        // The reason is only a part of the message, so the rest of the wording can change without
        // breaking the rows.
        QVERIFY2(error.failureReason.contains(reason), qPrintable(error.failureReason));
        // Where, never what: the file's values stay out of the message.
        QVERIFY(!error.failureReason.contains("secret-value"));
    }

    void environmentLines_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("errors");
        // Blanks around the name, "unset NAME", comments and empty lines are all accepted.
        QTest::newRow("good") << QStringList{"A=1", "  B = x", "unset C", "# note", ""}
                              << QStringList{};
        QTest::newRow("no =") << QStringList{"A=1", "B"}
                              << QStringList{"Line 2: no \u201C=\u201D (write NAME=VALUE or "
                                             "unset NAME)."};
        // A name may not start with a digit or hold a dash, also after "unset". Both lines are
        // reported, not just the first.
        QTest::newRow("bad names")
            << QStringList{"1A=1", "unset B-C"}
            << QStringList{"Line 1: \u201C1A\u201D is not a variable name.",
                           "Line 2: \u201CB-C\u201D is not a variable name."};
    }
    void environmentLines() {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, errors);
        QCOMPARE(ScriptOptions::environmentErrors(lines), errors);
    }

    void storeSavesPrivatelyRemovesAndDuplicates() {
        const QString path = dir.path() + "/ScriptOptions.json";
        {
            ScriptOptionsStore store(path);
            ScriptOptions options;
            options.id = "A";
            options.timeLimitSeconds = 60;
            store.setOptions(options);
            // The copy is made before anything is flushed, so it has to come from memory.
            store.duplicate("A", "B");
            store.duplicate("none", "C"); // nothing set: nothing stored
            // Without this the file might not exist yet when its mode is examined below.
            store.flush();
            struct stat st {};
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
            QCOMPARE(st.st_mode & 0777, mode_t(0600));
            // Comes after the flush and is not followed by another, so the change must reach the
            // disk when the block destroys the store.
            store.remove("A");
        }
        ScriptOptionsStore reread(path);
        QVERIFY(reread.loadError().isEmpty());
        // A removed id reads as default options, not as an error. "B" keeps its 60 seconds, so the
        // duplicate is independent of its source.
        QCOMPARE(reread.options("A").timeLimitSeconds, 0);
        QCOMPARE(reread.options("B").timeLimitSeconds, 60);
        // The error argument may be null when the caller does not want the reason.
        const auto decoded = ScriptOptions::decode(readAll(path), nullptr);
        QVERIFY(decoded);
        QCOMPARE(decoded->size(), size_t(1));
    }

    void fileThatFailsToLoadIsSetAside() {
        QTemporaryDir folder;
        const QString path = folder.path() + "/ScriptOptions.json";
        // Valid JSON with a value of the wrong type, so this failure comes from the check of the
        // fields and not from the parser.
        const QByteArray damaged = "[{\"id\": \"A\", \"timeLimit\": \"soon\"}]";
        writeFile(path, damaged);
        {
            ScriptOptionsStore store(path);
            QVERIFY(store.loadError().contains(path));
            QVERIFY(store.loadError().contains("\"timeLimit\""));
            ScriptOptions options;
            options.id = "B";
            options.environment = {"X=1"};
            // The store stays usable after a failed load, and this change is what must not
            // overwrite the damaged file.
            store.setOptions(options);
        }
        // The end of the name varies, so a wildcard finds it.
        const QStringList aside =
            QDir(folder.path()).entryList({"ScriptOptions.json.corrupt-*"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readAll(folder.path() + "/" + aside.first()), damaged);
        QCOMPARE(ScriptOptionsStore(path).options("B").environment, QStringList{"X=1"});
    }

    // Here the file is moved on request, without any change to the options to set it off.
    void unreadableFileIsSetAsideAtOnce() {
        QTemporaryDir folder;
        const QString path = folder.path() + "/ScriptOptions.json";
        writeFile(path, "not json");
        ScriptOptionsStore store(path);
        QString aside;
        QVERIFY(store.setAsideUnreadableFile(&aside));
        QVERIFY(aside.startsWith(path + ".corrupt-"));
        QCOMPARE(readAll(aside), QByteArray("not json"));
        QVERIFY(!QFile::exists(path));
        // Once: a second call finds nothing to move.
        QString again;
        // Having nothing to move counts as success; the empty path tells the caller that no file
        // was moved.
        QVERIFY(store.setAsideUnreadableFile(&again));
        QVERIFY(again.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestScriptOptions)
#include "tst_scriptoptions.moc"
