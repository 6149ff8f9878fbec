// Where F1 finds the user guide: installed beside the program first (the HTML page before the
// Markdown), then in the sources of a build tree, then where the build installs it; a folder or
// nothing in a place is passed over.
#include "BuildConfig.h"
#include "UserGuide.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// <program's folder>/../share/doc/tarnwick: where an installed program has its guide.
QString installedFolder() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/doc/tarnwick");
}

QString sourceGuide() {
    return QString::fromUtf8(BuildConfig::sourceDir) + "/docs/guide.md";
}

} // namespace

class TestUserGuide : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { UserGuide::setLocationOverride({}); }
    void placesInOrder();
    void location_data();
    void location();
    void missingGuide();
};

void TestUserGuide::placesInOrder() {
    const QString configured = QString::fromUtf8(BuildConfig::installedDocDir);
    QCOMPARE(UserGuide::candidates(),
             (QStringList{installedFolder() + "/guide.html", installedFolder() + "/guide.md",
                          sourceGuide(), configured + "/guide.html", configured + "/guide.md"}));
}

void TestUserGuide::location_data() {
    // What lies in the installed folder: name and "file" or "folder", and what is found.
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("expected"); // a name in the installed folder, or "sources"
    QTest::newRow("installed: the page")
        << QStringList{"guide.html file", "guide.md file"} << "guide.html";
    QTest::newRow("installed: only the Markdown") << QStringList{"guide.md file"} << "guide.md";
    QTest::newRow("a build tree: the sources' guide") << QStringList{} << "sources";
    QTest::newRow("a folder in its place is no guide")
        << QStringList{"guide.html folder", "guide.md folder"} << "sources";
}

void TestUserGuide::location() {
    QFETCH(QStringList, installed);
    QFETCH(QString, expected);
    QVERIFY2(!QFileInfo::exists(installedFolder()), qPrintable(installedFolder()));
    const auto removeAll = qScopeGuard(
        [] { QDir(QDir::cleanPath(installedFolder() + "/../../")).removeRecursively(); });
    for (const QString& entry : installed) {
        const QString place = installedFolder() + "/" + entry.section(' ', 0, 0);
        if (entry.endsWith(" file")) {
            QVERIFY(QDir().mkpath(installedFolder()));
            QFile file(place);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("# Guide\n");
        } else {
            QVERIFY(QDir().mkpath(place));
        }
    }
    QCOMPARE(UserGuide::location(),
             std::optional<QString>(expected == "sources" ? sourceGuide()
                                                          : installedFolder() + "/" + expected));
}

void TestUserGuide::missingGuide() {
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString missing = scratch.filePath("doc/guide.md");
    UserGuide::setLocationOverride(missing);
    QCOMPARE(UserGuide::candidates(), QStringList{missing});
    QCOMPARE(UserGuide::location(), std::nullopt);
    QVERIFY(UserGuide::missingMessage().contains(scratch.filePath("doc")));
    // Found again once it is there.
    QVERIFY(QDir().mkpath(scratch.filePath("doc")));
    QFile file(missing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QCOMPARE(UserGuide::location(), std::optional<QString>(missing));
}

QTEST_GUILESS_MAIN(TestUserGuide)
#include "tst_userguide.moc"
