// Where F1 finds the user guide: installed beside the program first, then in the sources of a
// build tree, then where the build installs it; a folder or nothing in a place is passed over.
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
    const QStringList places = UserGuide::candidates();
    QCOMPARE(places.size(), 3);
    QCOMPARE(places.at(0), installedFolder() + "/guide.md");
    QCOMPARE(places.at(1), sourceGuide());
    QCOMPARE(places.at(2), QString::fromUtf8(BuildConfig::installedDocDir) + "/guide.md");
}

void TestUserGuide::location_data() {
    QTest::addColumn<QString>("installed"); // what lies at the installed place: file, folder, none
    QTest::addColumn<bool>("expectInstalled");
    QTest::newRow("installed beside the program") << "file" << true;
    QTest::newRow("a build tree: the sources' guide") << "none" << false;
    QTest::newRow("a folder in its place is no guide") << "folder" << false;
}

void TestUserGuide::location() {
    QFETCH(QString, installed);
    QFETCH(bool, expectInstalled);
    QVERIFY2(!QFileInfo::exists(installedFolder()), qPrintable(installedFolder()));
    const auto removeAll = qScopeGuard(
        [] { QDir(QDir::cleanPath(installedFolder() + "/../../")).removeRecursively(); });
    const QString place = installedFolder() + "/guide.md";
    if (installed == "file") {
        QVERIFY(QDir().mkpath(installedFolder()));
        QFile file(place);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("# Guide\n");
    } else if (installed == "folder") {
        QVERIFY(QDir().mkpath(place));
    }
    QCOMPARE(UserGuide::location(),
             std::optional<QString>(expectInstalled ? place : sourceGuide()));
}

void TestUserGuide::missingGuide() {
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString missing = scratch.filePath("doc/guide.md");
    UserGuide::setLocationOverride(missing);
    QCOMPARE(UserGuide::candidates(), QStringList{missing});
    QCOMPARE(UserGuide::location(), std::nullopt);
    QVERIFY(UserGuide::missingMessage().contains(missing));
    // Found again once it is there.
    QVERIFY(QDir().mkpath(scratch.filePath("doc")));
    QFile file(missing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QCOMPARE(UserGuide::location(), std::optional<QString>(missing));
}

QTEST_GUILESS_MAIN(TestUserGuide)
#include "tst_userguide.moc"
