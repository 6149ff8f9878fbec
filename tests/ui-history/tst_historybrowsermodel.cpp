#include "HistoryBrowserModel.h"
#include "HistoryQuery.h"

#include <QIcon>
#include <QtTest>

namespace {

RunSummary run(const QString& name, const QDateTime& start, std::optional<int> exitCode) {
    RunSummary summary;
    summary.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    summary.scriptName = name;
    summary.start = start;
    summary.end = start.addSecs(2);
    summary.exitCode = exitCode;
    return summary;
}

} // namespace

class TestHistoryBrowserModel : public QObject {
    Q_OBJECT

private slots:
    void queryAdmits_data();
    void queryAdmits();
    void pagesThroughThousandsOfRuns();
    void aNewQueryStartsAtTheFirstPage();
    void unknownAndStoppedLookDifferent();
};

void TestHistoryBrowserModel::queryAdmits_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("sinceDaysAgo"); // -1: any time
    QTest::addColumn<bool>("admitted");
    using O = HistoryQuery::Outcome;
    QTest::newRow("default admits all") << "failed"
                                        << "" << int(O::any) << -1 << true;
    QTest::newRow("name, any case") << "succeeded"
                                    << "BACKUP" << int(O::any) << -1 << true;
    QTest::newRow("name not held") << "succeeded"
                                   << "sync" << int(O::any) << -1 << false;
    QTest::newRow("succeeded") << "succeeded"
                               << "" << int(O::succeeded) << -1 << true;
    QTest::newRow("failed is not succeeded") << "failed"
                                             << "" << int(O::succeeded) << -1 << false;
    QTest::newRow("timed out is a failure") << "timedOut"
                                            << "" << int(O::failed) << -1 << true;
    QTest::newRow("forced is stopped") << "forced"
                                       << "" << int(O::stopped) << -1 << true;
    QTest::newRow("stopped is no failure") << "stopped"
                                           << "" << int(O::failed) << -1 << false;
    QTest::newRow("unknown end") << "unknown"
                                 << "" << int(O::unknown) << -1 << true;
    QTest::newRow("unknown is not stopped") << "unknown"
                                            << "" << int(O::stopped) << -1 << false;
    QTest::newRow("within the period") << "succeeded"
                                       << "" << int(O::any) << 7 << true;
    QTest::newRow("before the period") << "old"
                                       << "" << int(O::any) << 7 << false;
}

void TestHistoryBrowserModel::queryAdmits() {
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(int, outcome);
    QFETCH(int, sinceDaysAgo);
    QFETCH(bool, admitted);
    const QDateTime now = QDateTime::currentDateTime();
    RunSummary summary = run("Backup home", now.addSecs(-60), 0);
    if (kind == "failed") {
        summary.exitCode = 3;
    } else if (kind == "timedOut") {
        summary.timedOut = summary.stopped = true;
        summary.exitCode.reset();
        summary.signal = 2;
    } else if (kind == "forced") {
        summary.stopped = summary.forced = true;
        summary.exitCode.reset();
        summary.signal = 9;
    } else if (kind == "stopped") {
        summary.stopped = true;
        summary.exitCode = 130;
    } else if (kind == "unknown") {
        summary.endUnknown = true;
        summary.exitCode.reset();
    } else if (kind == "old") {
        summary.start = now.addDays(-20);
    }
    HistoryQuery query;
    query.text = text;
    query.outcome = static_cast<HistoryQuery::Outcome>(outcome);
    if (sinceDaysAgo >= 0) {
        query.since = now.addDays(-sinceDaysAgo);
    }
    QCOMPARE(query.admits(summary), admitted);
}

// 4,500 runs: the view gets one page, then one more at each fetch, and the last page is short.
void TestHistoryBrowserModel::pagesThroughThousandsOfRuns() {
    QList<RunSummary> runs;
    const QDateTime start = QDateTime::currentDateTime();
    for (int i = 0; i < 4500; ++i) {
        runs.append(run(i % 3 == 0 ? "Sync notes" : "Backup home", start.addSecs(-i), i % 10));
    }
    HistoryBrowserModel model;
    model.setRuns(runs);
    QCOMPARE(model.totalCount(), 4500);
    QCOMPARE(model.admittedCount(), 4500);
    QCOMPARE(model.rowCount(), HistoryBrowserModel::pageSize);
    QVERIFY(model.canFetchMore({}));
    model.fetchMore({});
    QCOMPARE(model.rowCount(), 2 * HistoryBrowserModel::pageSize);
    while (model.canFetchMore({})) {
        model.fetchMore({});
    }
    QCOMPARE(model.rowCount(), 4500);
    // Newest first, as the history lists them.
    QCOMPARE(model.summaryAt(0)->id, runs.first().id);
    QCOMPARE(model.summaryAt(4499)->id, runs.last().id);
    QVERIFY(!model.summaryAt(4500));
}

void TestHistoryBrowserModel::aNewQueryStartsAtTheFirstPage() {
    QList<RunSummary> runs;
    const QDateTime start = QDateTime::currentDateTime();
    for (int i = 0; i < 900; ++i) {
        runs.append(run(i % 3 == 0 ? "Sync notes" : "Backup home", start.addSecs(-i), 0));
    }
    HistoryBrowserModel model;
    model.setRuns(runs);
    model.fetchMore({});
    model.fetchMore({});
    HistoryQuery sync;
    sync.text = "sync";
    model.setQuery(sync);
    QCOMPARE(model.admittedCount(), 300);
    QCOMPARE(model.rowCount(), HistoryBrowserModel::pageSize);
    for (int row = 0; row < model.rowCount(); ++row) {
        QCOMPARE(model.summaryAt(row)->scriptName, QString("Sync notes"));
    }
    model.fetchMore({});
    QCOMPARE(model.rowCount(), 300);
    QVERIFY(!model.canFetchMore({}));
    QCOMPARE(model.index(0, HistoryBrowserModel::durationColumn).data().toString(), QString("2 s"));
}

// A run whose end nobody saw and a run the user stopped are told apart by their icons.
void TestHistoryBrowserModel::unknownAndStoppedLookDifferent() {
    const QDateTime now = QDateTime::currentDateTime();
    RunSummary stopped = run("Watch", now, 130);
    stopped.stopped = true;
    RunSummary unknown = run("Watch", now.addSecs(-5), std::nullopt);
    unknown.endUnknown = true;
    RunSummary killed = run("Watch", now.addSecs(-9), std::nullopt);
    killed.stopped = killed.forced = true;
    killed.signal = 9;
    HistoryBrowserModel model;
    model.setRuns({stopped, unknown, killed});
    const auto picture = [&](int row) {
        return model.index(row, HistoryBrowserModel::outcomeColumn)
            .data(Qt::DecorationRole)
            .value<QIcon>()
            .pixmap(32, 32)
            .toImage();
    };
    QVERIFY(!picture(0).isNull());
    QVERIFY(picture(0) != picture(1));
    QVERIFY(picture(1) != picture(2));
    QVERIFY(picture(0) != picture(2));
    QCOMPARE(model.index(1, HistoryBrowserModel::durationColumn).data().toString(), QString());
}

QTEST_MAIN(TestHistoryBrowserModel)
#include "tst_historybrowsermodel.moc"
