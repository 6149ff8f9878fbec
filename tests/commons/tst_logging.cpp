/*
 * Checks the level filter, the text composed for an AppError, the conversion from raw values and
 * the journal back end. The filter and text tests put a ScopedLogCapture in place at a chosen
 * level, log through the static AppLogger calls and compare what was recorded. The journal test
 * builds a JournalLogger of its own and watches file descriptor 2 instead. The level belongs to
 * the whole process, so a test that set it without a capture could break levelStartsAtAll.
 */
#include "AppLogger.h"
#include "CapturingLogger.h"
#include "JournalLogger.h"

#include <QTemporaryFile>
#include <QtTest>
#include <cstdio>
#include <unistd.h>

class TestLogging : public QObject {
    Q_OBJECT
private slots:
    void levelsFilter_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("none") << 0 << QStringList{};
        QTest::newRow("severe") << 1 << QStringList{};
        // The leading "error: " is the record type that levelsFilter puts in front; the rest, from
        // "f:1" on, is the message itself. Raw values 2 to 4 expect the same two lines because the
        // test logs nothing between error and info.
        QTest::newRow("error") << 2
                               << QStringList{"error: e",
                                              "error: f:1 error : d, failure reason: -"};
        QTest::newRow("warning") << 3
                                 << QStringList{"error: e",
                                                "error: f:1 error : d, failure reason: -"};
        QTest::newRow("notice") << 4
                                << QStringList{"error: e",
                                               "error: f:1 error : d, failure reason: -"};
        QTest::newRow("debug") << 6
                               << QStringList{"debug: g", "info: i", "error: e",
                                              "error: f:1 error : d, failure reason: -"};
        QTest::newRow("info") << 5
                              << QStringList{"info: i", "error: e",
                                             "error: f:1 error : d, failure reason: -"};
        QTest::newRow("all") << 7
                             << QStringList{"debug: g", "info: i", "error: e",
                                            "error: f:1 error : d, failure reason: -"};
    }
    void levelsFilter() {
        QFETCH(int, level);
        QFETCH(QStringList, expected);
        // The optional is dereferenced unchecked, so rows must stay within 0 to 7, the range
        // rawValues verifies.
        ScopedLogCapture capture(*logLevelFromRawValue(level));
        AppLogger::debug("g");
        AppLogger::info("i");
        AppLogger::error("e");
        // The empty second field is the failure reason, which the message shows as "-"; "f" and 1
        // become the prefix "f:1".
        AppLogger::error(AppError{"d", {}, 0, {}}, "f", 1);
        QStringList got;
        for (const auto& r : capture->records()) {
            got << r.type + ": " + r.message;
        }
        QCOMPARE(got, expected);
    }

    void composedErrorText() {
        ScopedLogCapture capture(LogLevel::error);
        AppLogger::error(AppError{"The operation couldn’t be completed.", {}, 1, {}},
                         "setAutoLaunch(_:)", 31);
        AppLogger::error(AppError{"No such file", "The file is missing.", 2, {}},
                         "loadScripts(removing:)", 120);
        QCOMPARE(capture->errors(), (QStringList{"setAutoLaunch(_:):31 error : The operation "
                                                 "couldn’t be completed., failure reason: -",
                                                 "loadScripts(removing:):120 error : No such file, "
                                                 "failure reason: The file is missing."}));
    }

    void rawValues() {
        for (int raw = 0; raw <= 7; ++raw) {
            QVERIFY(logLevelFromRawValue(raw).has_value());
            QCOMPARE(static_cast<int>(*logLevelFromRawValue(raw)), raw);
        }
        QVERIFY(!logLevelFromRawValue(8).has_value());
        QVERIFY(!logLevelFromRawValue(-1).has_value());
        // A larger level lets more through, so the order of the enumerators matters as well as
        // their values.
        QVERIFY(LogLevel::error < LogLevel::info);
        QVERIFY(LogLevel::all > LogLevel::debug);
    }

    void levelStartsAtAll() {
        // Nothing in this test changed it outside a capture, which restores the previous value.
        QCOMPARE(AppLogger::level(), LogLevel::all);
    }

    void journalBackendWritesRecordsOrFallsBack() {
        // Standard error goes to a file for the length of the test.
        QTemporaryFile capture;
        QVERIFY(capture.open());
        // Text already buffered must reach the real standard error before the descriptor is
        // swapped, or it would land in the file.
        std::fflush(stderr);
        const int saved = ::dup(2);
        ::dup2(capture.handle(), 2);
        JournalLogger logger("io.tarnwick.Test", "default");
        logger.error("journal back-end record");
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        // The descriptor made by dup2 shares its offset with the file's handle, so after a write
        // it stands at the end and reading has to start over from 0.
        capture.seek(0);
        const QByteArray written = capture.readAll();
        // Which branch runs depends on the machine: with a journal nothing may reach standard
        // error, without one exactly one formatted line must.
        if (logger.usesJournal()) {
            QVERIFY(written.isEmpty());
        } else {
            QCOMPARE(written,
                     QByteArray("io.tarnwick.Test[default] error: journal back-end record\n"));
        }
    }
};

QTEST_GUILESS_MAIN(TestLogging)
#include "tst_logging.moc"
