// The application's adapter of its updater for the Update pane: one per updater, however often
// the settings' environment is made, gone with the updater (the pane then turns its controls off).
#include "AppTestEnvironment.h"
#include "ScriptsManager.h"
#include "SettingsEnvironment.h"
#include "UpdatePreferences.h"
#include "Updater.h"
#include "UpdaterAdapter.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <memory>

namespace {

void clickBox(QAbstractButton* box) {
    box->window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(box->window()));
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

} // namespace

class TestUpdaterAdapter : public QObject {
    Q_OBJECT
    std::unique_ptr<AppTestEnvironment> environment;

private slots:
    void init() { environment = std::make_unique<AppTestEnvironment>(); }
    void cleanup() { environment.reset(); }
    void followsTheUpdater() {
        auto updater = std::make_unique<Updater>(QUrl("http://127.0.0.1:9/appcast.xml"), "1.0");
        const SettingsEnvironment environment =
            SettingsEnvironment::standard(UpdaterAdapter::of(updater.get()));
        QVERIFY(environment.updater);
        QCOMPARE(environment.scriptsManager, &ScriptsManager::shared());
        QVERIFY(environment.launchAtLogin);
        // One adapter per updater, however often the environment is made.
        QCOMPARE(SettingsEnvironment::standard(UpdaterAdapter::of(updater.get())).updater,
                 environment.updater);

        UpdatePreferences pane(environment.updater);
        updater->setAutomaticallyChecksForUpdates(true);
        QVERIFY(pane.checkUpdatesAutomaticallyCheckBox()->isChecked());
        clickBox(pane.checkUpdatesAutomaticallyCheckBox());
        QVERIFY(!updater->automaticallyChecksForUpdates());
        QCOMPARE(pane.lastCheckLabel()->text(), QString("Last check: Never"));

        // The updater goes (the adapter with it): the pane turns its controls off.
        updater.reset();
        QVERIFY(!environment.updater);
        QVERIFY(!pane.checkNowButton()->isEnabled());
        pane.checkNow();
        QVERIFY(!SettingsEnvironment::standard(UpdaterAdapter::of(nullptr)).updater);
    }
};

QTEST_MAIN(TestUpdaterAdapter)
#include "tst_updateradapter.moc"
