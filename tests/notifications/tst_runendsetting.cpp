/*
 * Checks that the Scripts pane, the stored defaults and the Preferences accessors agree on two
 * settings: when a run's end is notified and how much log memory a run gets. Each setting is
 * driven from both ends: typed into the pane and read back through Preferences, or set through
 * Preferences and read back from the pane's widget. Stored values that make no sense must read as
 * the default on both sides. Every test starts from a new AppTestEnvironment, since the settings
 * are state shared by the whole process.
 */
#include "../app/AppTestEnvironment.h"
#include "Preferences.h"
#include "ScriptsManager.h"
#include "ScriptsPreferences.h"
#include "UserDefaults.h"

#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QtTest>

using Setting = Preferences::RunEndNotifications;
// Lets the enum travel in a QVariant, which test data columns need.
Q_DECLARE_METATYPE(Setting)

// The Scripts pane's choice of when a run's end is notified, and what the notifier reads of it.
class TestRunEndSetting : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around every data row too, so no row sees what an earlier one
    // stored.
    void init() { env = std::make_unique<AppTestEnvironment>(); }
    void cleanup() { env.reset(); }
    void defaultIsOnFailure();
    void choosingStoresWhatTheNotifierReads_data();
    void choosingStoresWhatTheNotifierReads();
    void followsChangesMadeElsewhere();
    void unknownStoredValueReadsAsTheDefault();
    void logMemoryPerRun_data();
    void logMemoryPerRun();

private:
    std::unique_ptr<AppTestEnvironment> env;
};

void TestRunEndSetting::defaultIsOnFailure() {
    ScriptsManager store;
    ScriptsPreferences pane(&store);
    QComboBox* popUp = pane.runEndNotificationsPopUp();
    QVERIFY(popUp);
    QCOMPARE(popUp->count(), 3);
    QCOMPARE(popUp->currentText(), QString("When it fails"));
    QCOMPARE(Preferences::runEndNotifications(), Setting::onFailure);
    // Nothing is written until the user chooses.
    QVERIFY(!UserDefaults::standard().contains(ScriptsPreferences::runEndNotificationsKey));
    // The label names the pop-up for keyboard users.
    const auto labels = pane.findChildren<QLabel*>();
    // A label's buddy is the widget that gets the focus from the label's shortcut.
    const bool named = std::any_of(labels.begin(), labels.end(),
                                   [&](QLabel* label) { return label->buddy() == popUp; });
    QVERIFY(named);
}

// "before" always differs from the item chosen, so the key press has something to change. The last
// row starts from never because "When it fails" is already the default.
void TestRunEndSetting::choosingStoresWhatTheNotifierReads_data() {
    QTest::addColumn<Setting>("before");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<Setting>("setting");
    QTest::newRow("every time") << Setting::onFailure << "Every time"
                                << "always" << Setting::onEveryEnd;
    QTest::newRow("never") << Setting::onFailure << "Never"
                           << "never" << Setting::never;
    QTest::newRow("when it fails") << Setting::never << "When it fails"
                                   << "failure" << Setting::onFailure;
}

void TestRunEndSetting::choosingStoresWhatTheNotifierReads() {
    QFETCH(Setting, before);
    QFETCH(QString, item);
    QFETCH(QString, stored);
    QFETCH(Setting, setting);
    Preferences::setRunEndNotifications(before);
    ScriptsManager store;
    ScriptsPreferences pane(&store);
    QComboBox* popUp = pane.runEndNotificationsPopUp();
    pane.show();
    popUp->setFocus();
    // If the item were already current, the checks below would pass without the key press doing
    // anything. One letter is enough to choose, as the three items begin with E, N and W.
    QVERIFY(popUp->currentText() != item);
    // Chosen with the keyboard, as a user would: the first letter of the item.
    QTest::keyClick(popUp, item.at(0).toLatin1());
    QCOMPARE(popUp->currentText(), item);
    // Looks at the raw text under the key, then at the enum read from it, then at the mapping from
    // enum to text, so a mismatch shows which step is off.
    QCOMPARE(UserDefaults::standard().stringValue(ScriptsPreferences::runEndNotificationsKey),
             stored);
    QCOMPARE(Preferences::runEndNotifications(), setting);
    QCOMPARE(Preferences::rawValue(setting), stored);
}

void TestRunEndSetting::followsChangesMadeElsewhere() {
    ScriptsManager store;
    ScriptsPreferences pane(&store);
    // The pane exists before the change and is read right after it without an event loop, so it
    // has to follow at once.
    Preferences::setRunEndNotifications(Setting::never);
    QCOMPARE(pane.runEndNotificationsPopUp()->currentText(), QString("Never"));
    Preferences::setRunEndNotifications(Setting::onEveryEnd);
    QCOMPARE(pane.runEndNotificationsPopUp()->currentText(), QString("Every time"));
}

void TestRunEndSetting::unknownStoredValueReadsAsTheDefault() {
    // Stored before the pane is built, so this covers the value the pane loads at the start.
    UserDefaults::standard().setValue(ScriptsPreferences::runEndNotificationsKey, "sometimes");
    ScriptsManager store;
    ScriptsPreferences pane(&store);
    QCOMPARE(pane.runEndNotificationsPopUp()->currentText(), QString("When it fails"));
    QCOMPARE(Preferences::runEndNotifications(), Setting::onFailure);
}

// 32 and the text "64" are taken as they are; 0, 4096 and "lots" fall back to 8, the same as when
// nothing is stored.
void TestRunEndSetting::logMemoryPerRun_data() {
    QTest::addColumn<QVariant>("stored"); // invalid: none
    QTest::addColumn<int>("read");
    QTest::newRow("unset") << QVariant() << 8;
    QTest::newRow("32") << QVariant(32) << 32;
    QTest::newRow("as text") << QVariant("64") << 64;
    QTest::newRow("zero") << QVariant(0) << 8;
    QTest::newRow("too large") << QVariant(4096) << 8;
    QTest::newRow("not a number") << QVariant("lots") << 8;
}

// The memory of each run's log: what the Scripts pane shows and stores, and what the
// application reads of it (the same key on both sides).
void TestRunEndSetting::logMemoryPerRun() {
    QFETCH(QVariant, stored);
    QFETCH(int, read);
    QCOMPARE(QString(ScriptsPreferences::logMemoryPerRunKey),
             QString(Preferences::logMemoryPerRunKey));
    // The invalid QVariant of the "unset" row leaves the key absent.
    if (stored.isValid()) {
        UserDefaults::standard().setValue(Preferences::logMemoryPerRunKey, stored);
    }
    QCOMPARE(Preferences::logMemoryPerRun(), read);
    ScriptsManager store;
    ScriptsPreferences pane(&store);
    QSpinBox* field = pane.logMemoryPerRunField();
    QCOMPARE(field->value(), read);
    pane.show();
    field->setFocus();
    // With the old value selected, the typed digits replace it instead of being added to it: 8
    // becomes 16, not a number containing both.
    field->selectAll();
    QTest::keyClicks(field, "16");
    QCOMPARE(field->value(), 16);
    // Neither Enter nor a change of focus comes before this, so the value must be stored while it
    // is typed.
    QCOMPARE(Preferences::logMemoryPerRun(), 16);
    Preferences::setLogMemoryPerRun(100);
    // The field still has the focus here, and must take the new value all the same.
    QCOMPARE(field->value(), 100);
}

// The pane is made of widgets, so a full QApplication is needed.
QTEST_MAIN(TestRunEndSetting)
#include "tst_runendsetting.moc"
