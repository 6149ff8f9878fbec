// The history's limits as the preferences give them: the stored keys, both sizes in MiB, and a
// value that is not a positive whole number read as the default.
#include "HistorySettings.h"
#include "PreferenceKeys.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QtTest>
#include <memory>

// Checks how HistorySettings::limits() turns stored preferences into RunHistoryStore::Limits. A
// new TestEnvironment is set up before each test function and data row and dropped after it. The
// defaults are read with nothing written first; the stored rows then put one value under all three
// keys at once and read the limits back, and a last test pins the text of the keys.
class TestHistorySettings : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnvironment> environment;

private slots:
    void init() { environment = std::make_unique<TestEnvironment>(); }
    void cleanup() { environment.reset(); }

    void defaults() {
        const RunHistoryStore::Limits limits = HistorySettings::limits();
        QCOMPARE(limits.runsPerScript, 100);
        QCOMPARE(limits.totalBytes, qint64(500) << 20);
        QCOMPARE(limits.outputPerRun, qint64(10) << 20);
    }

    void storedValues_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<qint64>("mebibytes");
        QTest::newRow("number") << QVariant(3) << qint64(3);
        QTest::newRow("text") << QVariant(QStringLiteral("7")) << qint64(7);
        // A mebibytes of -1 is not a size but marks a row where each limit must fall back to its
        // own default.
        QTest::newRow("zero") << QVariant(0) << qint64(-1);
        QTest::newRow("negative") << QVariant(-4) << qint64(-1);
        QTest::newRow("words") << QVariant(QStringLiteral("lots")) << qint64(-1);
    }
    void storedValues() {
        QFETCH(QVariant, value);
        QFETCH(qint64, mebibytes);
        UserDefaults& defaults = UserDefaults::standard();
        defaults.setValue(QString::fromLatin1(PreferenceKeys::historyRunsPerScript), value);
        defaults.setValue(QString::fromLatin1(PreferenceKeys::historyMaximumMegabytes), value);
        defaults.setValue(QString::fromLatin1(PreferenceKeys::historyOutputMegabytesPerRun), value);
        const RunHistoryStore::Limits limits = HistorySettings::limits();
        QCOMPARE(limits.runsPerScript, mebibytes < 0 ? 100 : int(mebibytes));
        // Shifting by 20 turns MiB into bytes: the row "text" expects 7 << 20 = 7340032, while
        // "zero" expects the default, 500 << 20 = 524288000.
        QCOMPARE(limits.totalBytes, (mebibytes < 0 ? 500 : mebibytes) << 20);
        QCOMPARE(limits.outputPerRun, (mebibytes < 0 ? 10 : mebibytes) << 20);
    }

    // The names are those stored in users' preference files.
    void keys() {
        QCOMPARE(PreferenceKeys::historyRunsPerScript, "HistoryRunsPerScript");
        QCOMPARE(PreferenceKeys::historyMaximumMegabytes, "HistoryMaximumMegabytes");
        QCOMPARE(PreferenceKeys::historyOutputMegabytesPerRun, "HistoryOutputMegabytesPerRun");
    }
};

QTEST_GUILESS_MAIN(TestHistorySettings)
#include "tst_historysettings.moc"
