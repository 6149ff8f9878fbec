// The user guide rendered as HTML: every heading carries the anchor the guide's links use, the
// pictures stay beside the page, the tables and code blocks come through, and no link leads out
// of the documentation folder.
#include "GuideHtml.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

// With TARNWICK_SOURCE_DIR unset this is "/docs", and theGuide then stops at opening the guide.
QString guideFolder() {
    return qEnvironmentVariable("TARNWICK_SOURCE_DIR") + "/docs";
}

// The first group of each match, in text order with repeats kept, so that the sizes of two lists
// can be compared. The pattern therefore needs a capturing group.
QStringList captures(const QString& text, const QString& pattern) {
    QStringList found;
    auto it = QRegularExpression(pattern).globalMatch(text);
    while (it.hasNext()) {
        found << it.next().captured(1);
    }
    return found;
}

} // namespace

class TestGuideHtml : public QObject {
    Q_OBJECT

private slots:
    void anchors_data();
    void anchors();
    void theGuide();
};

void TestGuideHtml::anchors_data() {
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("anchor");
    QTest::newRow("words") << "Run options and parameters"
                           << "run-options-and-parameters";
    QTest::newRow("punctuation") << "Installing, building and testing"
                                 << "installing-building-and-testing";
    // The colon and commas vanish, capitals become small and each space becomes one hyphen, so
    // "shell: completion" gives "shell-completion".
    QTest::newRow("colon and capitals") << "In the shell: completion, manual page, JSON"
                                        << "in-the-shell-completion-manual-page-json";
    QTest::newRow("hyphen and underscore") << "Run-time folder_name"
                                           << "run-time-folder_name";
}

void TestGuideHtml::anchors() {
    QFETCH(QString, heading);
    QFETCH(QString, anchor);
    QCOMPARE(GuideHtml::anchorOf(heading), anchor);
}

void TestGuideHtml::theGuide() {
    QFile file(guideFolder() + "/guide.md");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString markdown = QString::fromUtf8(file.readAll());
    const QString html = GuideHtml::fromMarkdown(markdown, "Tarnwick user guide");
    QVERIFY(html.contains("<title>Tarnwick user guide</title>"));

    // (?m) lets ^ and $ match at each line; one to six # signs and a space make a heading.
    const QStringList headings = captures(markdown, "(?m)^#{1,6} +(.+)$");
    // Without this, a pattern that matched nothing would let the loop below pass with no heading
    // checked.
    QVERIFY(headings.size() > 10);
    const QStringList names = captures(html, "<a name=\"([^\"]+)\"");
    QCOMPARE(names.size(), headings.size());
    for (const QString& heading : headings) {
        QVERIFY2(names.contains(GuideHtml::anchorOf(heading)), qPrintable(heading));
    }
    const QSet<QString> targets(names.begin(), names.end());
    const QStringList links = captures(html, "href=\"#([^\"]+)\"");
    QVERIFY(!links.isEmpty());
    // A link within the page must lead to one of the anchors collected above.
    for (const QString& link : links) {
        QVERIFY2(targets.contains(link), qPrintable(link));
    }
    QVERIFY(!html.contains("href=\"../"));

    const QStringList pictures = captures(html, "<img src=\"([^\"]+)\"");
    QCOMPARE(pictures.size(), captures(markdown, "!\\[[^]]*\\]\\(([^)]+)\\)").size());
    for (const QString& picture : pictures) {
        // A name without a slash is a file in the page's own folder, and it must exist there.
        QVERIFY2(!picture.contains('/') && QFile::exists(guideFolder() + "/" + picture),
                 qPrintable(picture));
    }
    // A Markdown table has one delimiter row, such as "| --- | --- |", so counting those rows
    // counts the tables.
    QCOMPARE(html.count("<table"), captures(markdown, "(?m)^(\\|\\s*-{3})").size());
    QVERIFY(html.contains("<pre"));
    // The quotes of the command must arrive as entities.
    QVERIFY(html.contains("tarnwick run &quot;Backup home&quot; --wait"));
}

QTEST_MAIN(TestGuideHtml)
#include "tst_guidehtml.moc"
