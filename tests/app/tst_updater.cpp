/*
 * Exercises the whole update check: ordering version strings, reading a feed, asking a local HTTP
 * server for it, and telling the user the result. The lower layers are tested first as plain
 * functions over data rows. The later tests point an updater at a server in the same process,
 * start a check and wait on its signals, and the driver tests look at the dialog those signals
 * lead to. Checks run through the event loop, so results are awaited and not read straight after
 * the call. Stored state such as the last check date lives in an environment rebuilt for each test
 * run.
 */
#include "AppActions.h"
#include "AppTestEnvironment.h"
#include "Appcast.h"
#include "CapturingLogger.h"
#include "FeedServer.h"
#include "UpdateUserDriver.h"
#include "Updater.h"
#include "VersionComparator.h"

#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

class TestUpdater : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function, and again before each data row, so a check date
    // stored by one row is not seen by the next.
    void init() { env = std::make_unique<AppTestEnvironment>(); }
    void cleanup() {
        // Drops the opener set by driverTellsTheUser. Its lambda refers to a list local to that
        // test, which no longer exists once the test has returned.
        AppActions::setURLOpener({});
        // Destroyed here and not left to init, where the assignment would build the new
        // environment while the old one still existed.
        env.reset();
    }

    void versions_data();
    void versions();
    void appcastReading_data();
    void appcastReading();
    void enclosureAttributesGiveTheVersion();

    void userCheckResults_data();
    void userCheckResults();
    void serverDown();
    void endlessFeedIsCutOffAtItsLimit();
    void feedThatIsNotAWebLocation_data();
    void feedThatIsNotAWebLocation();
    void automaticCheckRunsOnScheduleAndLogsFailureOnce();
    void automaticChecksOffScheduleNothing();
    void driverTellsTheUser();
    void releaseNotes_data();
    void releaseNotes();
    void longReleaseNotesAreCut();

private:
    std::unique_ptr<AppTestEnvironment> env;
};

void TestUpdater::versions_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("expected");
    QTest::newRow("equal") << "1.0"
                           << "1.0" << 0;
    // The second parts are compared as the numbers 10 and 9, which gives 1. Compared as text, "10"
    // would sort before "9".
    QTest::newRow("numeric not textual") << "1.10"
                                         << "1.9" << 1;
    QTest::newRow("more parts") << "1.0.1"
                                << "1.0" << 1;
    QTest::newRow("trailing zero") << "1.0.0"
                                   << "1.0" << 0;
    QTest::newRow("pre-release older") << "2.0b1"
                                       << "2.0" << -1;
    // The number after the letter counts as a number too: 2 is below 10, though "b2" sorts after
    // "b10" as text.
    QTest::newRow("beta order") << "2.0b2"
                                << "2.0b10" << -1;
    QTest::newRow("build numbers") << "120"
                                   << "99" << 1;
    // The part 20260101000000 is far above 2147483647, the largest 32-bit int, so a comparison
    // that converted parts to int would go wrong on date-like build numbers.
    QTest::newRow("long numbers") << "1.20260101000000"
                                  << "1.9" << 1;
    QTest::newRow("leading zeros") << "1.05"
                                   << "1.5" << 0;
    // A missing version compares as a value like the others, so nothing has to be special-cased
    // before comparing.
    QTest::newRow("empty is oldest") << ""
                                     << "0.1" << -1;
    // Found by fuzzing: each pair below was ordered against the others in a circle.
    QTest::newRow("pre-release of a shorter version") << "1.0b1"
                                                      << "1" << -1;
    // The empty part between the two dots does not count. Were it read as a zero, this would be
    // 1.0.0 with its parts shifted, or a different order altogether.
    QTest::newRow("doubled separator") << "1..0"
                                       << "1.0" << 0;
    QTest::newRow("leading separator") << ".9"
                                       << "" << 1;
}

void TestUpdater::versions() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, expected);
    QCOMPARE(VersionComparator::compare(a, b), expected);
    // Swapping the arguments must flip the sign, or sorting would depend on the order of the
    // input. Both lines compare exact values, so the comparator has to answer -1, 0 or 1 and not
    // just some negative or positive number.
    QCOMPARE(VersionComparator::compare(b, a), -expected);
}

void TestUpdater::appcastReading_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("items"); // -1: an error
    QTest::addColumn<QString>("errorPart");
    QTest::newRow("two items") << appcast({{"2", "1.1"}, {"3", "1.2"}}) << 2 << "";
    QTest::newRow("not XML") << QByteArray("this is { not xml") << -1 << "not";
    // This row needs a generated feed longer than 300 bytes: left() returns the whole array when
    // it is shorter, and the row would then parse without an error.
    QTest::newRow("truncated") << appcast({{"2", "1.1"}}).left(300) << -1 << "well-formed";
    // This page is well-formed XML, so the XML reader alone does not reject it. The refusal has to
    // come from looking at the elements, as when a server answers with an error page.
    QTest::newRow("HTML page") << QByteArray("<html><body>Not found</body></html>") << -1 << "RSS";
    // The item has a title but no version, so it cannot be compared with what is installed. A feed
    // left with no usable item is an error and not an empty list.
    QTest::newRow("no versions")
        << QByteArray("<rss><channel><item><title>x</title></item></channel></rss>") << -1
        << "no release";
    QTest::newRow("empty") << QByteArray() << -1 << "empty";
}

void TestUpdater::appcastReading() {
    QFETCH(QByteArray, xml);
    QFETCH(int, items);
    QFETCH(QString, errorPart);
    QString error;
    const auto parsed = Appcast::parse(xml, &error);
    // Error rows end here. Going on would dereference an empty optional.
    if (items < 0) {
        QVERIFY(!parsed.has_value());
        QVERIFY2(error.contains(errorPart), qPrintable(error));
        return;
    }
    QVERIFY2(parsed.has_value(), qPrintable(error));
    QCOMPARE(parsed->size(), items);
    const AppcastItem& first = parsed->first();
    QCOMPARE(first.version, QString("2"));
    QCOMPARE(first.displayVersion(), QString("1.1"));
    QCOMPARE(first.downloadPage(), QUrl("https://tarnwick.io/download/2"));
    // The notes are kept as the HTML that was in the feed, with the entity still encoded. Turning
    // them into text is the job of releaseNotesText.
    QVERIFY(first.releaseNotes.contains("<li>Faster &amp; better</li>"));
    QVERIFY(first.pubDate.isValid());
    // With version 2 installed, item 3 is the update. With 3 installed nothing is newer, and the
    // answer is an empty optional and not the installed version again.
    QCOMPARE(Appcast::bestUpdate(*parsed, "2")->version, QString("3"));
    QVERIFY(!Appcast::bestUpdate(*parsed, "3").has_value());
}

void TestUpdater::enclosureAttributesGiveTheVersion() {
    const QByteArray xml = enclosureAppcast();
    const auto parsed = Appcast::parse(xml);
    QVERIFY(parsed.has_value());
    // The version that is compared (7) and the one that is shown (0.7) are separate values, so
    // mixing them up fails here.
    QCOMPARE(parsed->first().version, QString("7"));
    QCOMPARE(parsed->first().displayVersion(), QString("0.7"));
    // Only web locations are offered to the browser.
    QCOMPARE(parsed->first().downloadPage(), QUrl("https://e.example/t.tgz"));
}

void TestUpdater::userCheckResults_data() {
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("body");
    // The first word picks the signal that must arrive. The rest is the version expected with it,
    // or a word that must occur in the failure message.
    QTest::addColumn<QString>("outcome");
    QTest::newRow("newer version")
        << QByteArray("200 OK") << appcast({{"0.1.0", "0.1"}, {"0.2.0", "0.2"}}) << "update 0.2.0";
    QTest::newRow("same version") << QByteArray("200 OK") << appcast({{"0.1.0", "0.1"}}) << "none";
    QTest::newRow("older only") << QByteArray("200 OK") << appcast({{"0.0.9", "0.0.9"}}) << "none";
    QTest::newRow("malformed feed")
        << QByteArray("200 OK") << QByteArray("<rss><channel><item>") << "failed read";
    QTest::newRow("not found") << QByteArray("404 Not Found") << QByteArray("nope")
                               << "failed fetch";
}

void TestUpdater::userCheckResults() {
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, outcome);
    FeedServer server;
    server.status = status;
    server.body = body;
    ScopedLogCapture capture;
    Updater updater(server.url(), "0.1.0");
    QSignalSpy found(&updater, &Updater::updateFound);
    QSignalSpy none(&updater, &Updater::noUpdateFound);
    QSignalSpy failed(&updater, &Updater::checkFailed);
    // Holds because init gave this row a new environment; a date left by an earlier row would fail
    // it.
    QVERIFY(!updater.lastUpdateCheckDate());
    updater.checkForUpdates();
    // Waits for whichever signal comes, so a wrong outcome fails at once in the branches below
    // instead of running into the timeout.
    QTRY_COMPARE(found.size() + none.size() + failed.size(), 1);
    QCOMPARE(server.requests, 1);
    QVERIFY(updater.lastUpdateCheckDate().has_value());
    if (outcome.startsWith("update")) {
        // section(' ', 1) takes what follows the first space: "update 0.2.0" gives "0.2.0".
        QCOMPARE(found.first().at(0).value<AppcastItem>().version, outcome.section(' ', 1));
        // The second argument tells a check the user asked for (true) from a scheduled one
        // (false). The driver tests depend on the two being treated differently.
        QCOMPARE(found.first().at(1).toBool(), true);
    } else if (outcome == "none") {
        QCOMPARE(none.size(), 1);
        QCOMPARE(none.first().at(1).toBool(), true);
    } else {
        QCOMPARE(failed.size(), 1);
        QVERIFY2(failed.first().at(0).toString().contains(outcome.section(' ', 1)),
                 qPrintable(failed.first().at(0).toString()));
        // A user's check tells the user; it writes no error record.
        QVERIFY(capture->errors().isEmpty());
    }
}

void TestUpdater::serverDown() {
    QUrl url;
    {
        FeedServer gone;
        // The address is copied out while the server still exists; the block's end then destroys
        // the server.
        url = gone.url();
    } // closed: the port refuses connections now
    Updater updater(url, "0.1.0");
    QSignalSpy failed(&updater, &Updater::checkFailed);
    updater.checkForUpdates();
    QTRY_COMPARE(failed.size(), 1);
    QVERIFY(failed.first().at(0).toString().contains("could not be fetched"));
}

void TestUpdater::endlessFeedIsCutOffAtItsLimit() {
    EndlessFeedServer server;
    QVERIFY(server.listening);
    Updater updater(server.url(), "0.1.0");
    QSignalSpy found(&updater, &Updater::updateFound);
    QSignalSpy none(&updater, &Updater::noUpdateFound);
    QSignalSpy failed(&updater, &Updater::checkFailed);
    // The peak is a high-water mark for the whole process. Without the reset, memory used by
    // earlier tests would be counted as growth of this check.
    if (!resetPeakMemory()) {
        QSKIP("the peak memory of this process cannot be reset here");
    }
    // Taken after the reset and before the check, so that the difference computed below covers the
    // download.
    const qint64 before = currentMemoryKiB();
    updater.checkForUpdates();
    QTRY_COMPARE_WITH_TIMEOUT(found.size() + none.size() + failed.size(), 1, 60000);
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().at(0).toString(),
             QString("The update feed is too large to be an appcast."));
    // The check was ended by the client: the server had more to send.
    QTRY_VERIFY_WITH_TIMEOUT(server.closedByClient.load(), 30000);
    // More than 4 MiB must have gone out, which shows that the check ended because of the amount
    // received and not because of an early error.
    QVERIFY2(server.sent.load() > 4 * 1024 * 1024, qPrintable(QString::number(server.sent.load())));
    // The feed was not taken in whole: the client stopped reading at the limit, so the server
    // could send no more than the limit and what the socket buffers hold (a few MiB on the
    // loopback; without the bound the network thread took in tens to hundreds of MiB)...
    const qint64 grown = peakMemoryKiB() - before;
    qInfo("sent %lld KiB, peak growth %lld KiB", server.sent.load() / 1024, grown);
    QVERIFY2(server.sent.load() < 24 * 1024 * 1024,
             qPrintable(QString("sent %1 bytes").arg(server.sent.load())));
    // ...and the process grew by a few times the limit at most, the server's own queue included
    // (AddressSanitizer keeps freed memory for a while, which counts here).
#if defined(__SANITIZE_ADDRESS__)
    constexpr qint64 bound = 160 * 1024;
#else
    // The bounds are in KiB, like the measured growth: 48 * 1024 KiB is 48 MiB, and the sanitizer
    // build's 160 * 1024 KiB is 160 MiB.
    constexpr qint64 bound = 48 * 1024;
#endif
    QVERIFY2(grown < bound, qPrintable(QString("grew by %1 KiB").arg(grown)));
    QVERIFY(!updater.isChecking());
}

void TestUpdater::feedThatIsNotAWebLocation_data() {
    QTest::addColumn<QString>("feed");
    QTest::newRow("not a URL") << "::::not a url";
    QTest::newRow("file") << "file:///etc/passwd";
    // The scheme is right but there is no host, so testing the scheme alone would let this one
    // through. The ftp row is the opposite case.
    QTest::newRow("no host") << "https://";
    QTest::newRow("ftp") << "ftp://127.0.0.1/appcast.xml";
}

void TestUpdater::feedThatIsNotAWebLocation() {
    QFETCH(QString, feed);
    Updater updater{QUrl(feed), "0.1.0"};
    QSignalSpy failed(&updater, &Updater::checkFailed);
    updater.checkForUpdates();
    // Compared without waiting: a location that is refused must be reported before checkForUpdates
    // returns, with no request made first.
    QCOMPARE(failed.size(), 1);
    const QString message = failed.first().at(0).toString();
    QVERIFY2(message.contains("not an HTTPS or HTTP location"), qPrintable(message));
    // Never an empty address in the message.
    QVERIFY2(!message.contains("\"\""), qPrintable(message));
}

void TestUpdater::releaseNotes_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");
    QTest::newRow("list") << "<h2>New</h2><ul><li>Faster</li><li>Smaller</li></ul>"
                          << "New\n• Faster\n• Smaller";
    QTest::newRow("entities") << "Tom &amp; Jerry&nbsp;2"
                              << "Tom & Jerry 2";
    // Entities are decoded once and the result is not read as markup again. The text may therefore
    // contain angle brackets, which the dialog has to escape before showing it as rich text.
    QTest::newRow("escaped markup stays text") << "&lt;b&gt;bold&lt;/b&gt;"
                                               << "<b>bold</b>";
    // The script's contents go along with its tags; removing just the tags would leave "alert(1)"
    // in the notes.
    QTest::newRow("script is dropped") << "<p>ok</p><script>alert(1)</script>"
                                       << "ok";
    QTest::newRow("empty") << ""
                           << "";
}

void TestUpdater::releaseNotes() {
    QFETCH(QString, html);
    QFETCH(QString, text);
    AppcastItem item;
    item.releaseNotes = html;
    QCOMPARE(UpdateUserDriver::releaseNotesText(item), text);
}

void TestUpdater::automaticCheckRunsOnScheduleAndLogsFailureOnce() {
    FeedServer server;
    server.body = "garbage";
    ScopedLogCapture capture;
    Updater updater(server.url(), "0.1.0");
    // A short interval lets two scheduled checks fit into the waits below.
    updater.setUpdateCheckInterval(1);
    QSignalSpy failed(&updater, &Updater::checkFailed);
    QSignalSpy state(&updater, &Updater::stateChanged);
    updater.setAutomaticallyChecksForUpdates(true);
    // Read straight after the setter, so the change must be signalled before the setter returns.
    QVERIFY(!state.isEmpty());
    updater.start();
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 5000);
    QCOMPARE(failed.first().at(1).toBool(), false);
    // There is no wait here, so the error record has to be written by the time the failure signal
    // has been seen.
    QCOMPARE(capture->errors().size(), 1);
    QVERIFY(capture->errors().first().contains("could not be read"));
    // And again one interval later.
    QTRY_COMPARE_WITH_TIMEOUT(server.requests, 2, 5000);
    QTRY_COMPARE(capture->errors().size(), 2);
    // The date of the last check survives a restart.
    Updater next(server.url(), "0.1.0");
    QVERIFY(next.lastUpdateCheckDate().has_value());
}

void TestUpdater::automaticChecksOffScheduleNothing() {
    FeedServer server;
    server.body = appcast({{"0.1.0", "0.1"}});
    Updater updater(server.url(), "0.1.0");
    updater.setUpdateCheckInterval(1);
    updater.start();
    // Longer than the interval set above, so a check that was scheduled in spite of the setting
    // would have reached the server by now.
    QTest::qWait(1500);
    QCOMPARE(server.requests, 0);
}

void TestUpdater::driverTellsTheUser() {
    FeedServer server;
    server.body = appcast({{"0.3.0", "0.3"}});
    QList<QUrl> opened;
    // Records the address instead of starting a browser, so the click below can be checked.
    AppActions::setURLOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    Updater updater(server.url(), "0.1.0");
    // Declared after the updater it is given, and so destroyed before it.
    UpdateUserDriver driver(updater);
    updater.checkForUpdates();
    QTRY_VERIFY(driver.currentDialog() != nullptr);
    QMessageBox* box = driver.currentDialog();
    QVERIFY(box->text().contains("0.3"));
    QVERIFY(box->text().contains("0.1.0"));
    // The notes are shown at once, as text.
    QVERIFY(box->informativeText().contains("• Faster &amp; better"));
    QVERIFY(!box->informativeText().contains("<li>"));
    QVERIFY(box->detailedText().isEmpty());
    auto* open = box->findChild<QPushButton*>("openDownloadPage");
    QVERIFY(open);
    // Asked for: the dialog comes to the front with the keyboard.
    QVERIFY(!box->testAttribute(Qt::WA_ShowWithoutActivating));
    open->click();
    // click() runs the connected slots before it returns, so the address is already in the list.
    QCOMPARE(opened, QList<QUrl>{QUrl("https://tarnwick.io/download/0.3.0")});

    // Found by a scheduled check: told, without taking the keyboard.
    QTRY_VERIFY(driver.currentDialog() == nullptr);
    // The old dialog has to be gone before this check starts, or the next wait would be met by the
    // dialog left from the user's check.
    updater.checkForUpdatesInBackground();
    QTRY_VERIFY(driver.currentDialog() != nullptr);
    QVERIFY(driver.currentDialog()->text().contains("0.3"));
    QVERIFY(driver.currentDialog()->isVisible());
    QVERIFY(driver.currentDialog()->testAttribute(Qt::WA_ShowWithoutActivating));
    driver.currentDialog()->close();
    QTRY_VERIFY(driver.currentDialog() == nullptr);

    // Up to date, on a user's check.
    server.body = appcast({{"0.1.0", "0.1"}});
    updater.checkForUpdates();
    QTRY_VERIFY(driver.currentDialog() &&
                driver.currentDialog()->text() == UpdateUserDriver::upToDateText("0.1.0"));

    // A failed automatic check shows nothing.
    driver.currentDialog()->close();
    QTRY_VERIFY(driver.currentDialog() == nullptr);
    ScopedLogCapture capture;
    server.body = "broken";
    updater.checkForUpdatesInBackground();
    // The error record marks the end of the check. Looking for a dialog before that would pass
    // simply because no answer had arrived yet.
    QTRY_COMPARE(capture->errors().size(), 1);
    QVERIFY(driver.currentDialog() == nullptr);
}

void TestUpdater::longReleaseNotesAreCut() {
    FeedServer server;
    QByteArray items;
    for (int i = 0; i < 40; ++i) {
        // The feed wraps this in CDATA, so the XML reader leaves the entities alone and the HTML
        // conversion decodes them to "<b>". The dialog text then shows them escaped again, while
        // the plain details show them as they are.
        items += "<li>change " + QByteArray::number(i) + " &lt;b&gt;</li>";
    }
    server.body =
        R"(<rss xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel>
<item><sparkle:version>9</sparkle:version><link>https://tarnwick.io/d</link>
<description><![CDATA[<ul>)" +
        items + R"(</ul>]]></description></item></channel></rss>)";
    Updater updater(server.url(), "0.1.0");
    UpdateUserDriver driver(updater);
    updater.checkForUpdates();
    QTRY_VERIFY(driver.currentDialog() != nullptr);
    QMessageBox* box = driver.currentDialog();
    QVERIFY(box->informativeText().contains("• change 0 &lt;b&gt;"));
    // The items run from 0 to 39, so the last one missing, together with the ellipsis, shows that
    // the text was cut at the end.
    QVERIFY(!box->informativeText().contains("change 39"));
    QVERIFY(box->informativeText().contains("…"));
    // Whole in the details.
    QVERIFY(box->detailedText().contains("• change 39 <b>"));
    box->close();
}

// The message boxes are widgets and need a full application object, unlike the tests that use the
// guiless main.
QTEST_MAIN(TestUpdater)
#include "tst_updater.moc"
