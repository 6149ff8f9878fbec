// The keyring's logic with its fake: which starts need no form, and the items removed when
// nothing asks for them any more (a script deleted, a parameter removed, renamed, no longer a
// secret or no longer remembered), never because the options could not be read.
#include "FakeSecretStore.h"
#include "KeyringCleanup.h"
#include "KeyringLookup.h"
#include "ScriptOptionsStore.h"
#include "TestEnvironment.h"
#include "WaitUntil.h"

#include <QtTest>

namespace {

ScriptParameter parameter(const QString& name, ScriptParameter::Kind kind, bool keyring = false,
                          bool required = true, const QString& defaultValue = {}) {
    ScriptParameter declared;
    declared.name = name;
    declared.kind = kind;
    declared.keyring = keyring;
    declared.required = required;
    declared.defaultValue = defaultValue;
    return declared;
}

ScriptOptions optionsOf(const QString& id, std::vector<ScriptParameter> parameters) {
    ScriptOptions options;
    options.id = id;
    options.parameters = std::move(parameters);
    return options;
}

} // namespace

class TestKeyringLogic : public QObject {
    Q_OBJECT

private slots:
    void startsWithoutForm_data() {
        QTest::addColumn<bool>("found");         // the keyring secret was found
        QTest::addColumn<QString>("whoDefault"); // the text's default
        QTest::addColumn<bool>("plainSecret");   // another secret, not remembered
        QTest::addColumn<bool>("expected");
        QTest::newRow("found, defaults bind") << true << "world" << false << true;
        QTest::newRow("not found") << false << "world" << false << false;
        QTest::newRow("a required text without a value") << true << "" << false << false;
        QTest::newRow("another secret asked each time") << true << "world" << true << false;
    }
    void startsWithoutForm() {
        QFETCH(bool, found);
        QFETCH(QString, whoDefault);
        QFETCH(bool, plainSecret);
        QFETCH(bool, expected);
        std::vector<ScriptParameter> parameters{
            parameter("who", ScriptParameter::Kind::text, false, true, whoDefault),
            parameter("key", ScriptParameter::Kind::secret, true)};
        if (plainSecret) {
            parameters.push_back(parameter("pin", ScriptParameter::Kind::secret, false, false));
        }
        KeyringLookup::Result result;
        if (found) {
            result.values.insert("key", "v");
        }
        QCOMPARE(KeyringLookup::startsWithoutForm(parameters, result, {}), expected);
    }

    void noKeyringSecretMeansTheFormAsBefore() {
        const std::vector<ScriptParameter> parameters{
            parameter("who", ScriptParameter::Kind::text, false, false, "x")};
        QVERIFY(!KeyringLookup::wanted(parameters));
        QVERIFY(!KeyringLookup::startsWithoutForm(parameters, {}, {}));
        // "keyring" on what is not a secret means nothing.
        QVERIFY(!KeyringLookup::wanted({parameter("who", ScriptParameter::Kind::text, true)}));
    }

    void lookupAnswersOnceForAll() {
        FakeSecretStore store;
        store.items.insert({"S", "a"}, "va");
        int answers = 0;
        KeyringLookup::Result got;
        KeyringLookup::run(store, "S",
                           {parameter("a", ScriptParameter::Kind::secret, true),
                            parameter("b", ScriptParameter::Kind::secret, true),
                            parameter("c", ScriptParameter::Kind::secret, false)},
                           &store, [&](const KeyringLookup::Result& result) {
                               ++answers;
                               got = result;
                           });
        QCOMPARE(answers, 0); // never at once
        QVERIFY(waitUntil([&] { return answers > 0; }));
        QTest::qWait(50);
        QCOMPARE(answers, 1);
        QCOMPARE(store.lookups, 2);
        QCOMPARE(got.values, (QMap<QString, QString>{{"a", "va"}}));
        QCOMPARE(got.notFound.keys(), QStringList{"b"});
        QCOMPARE(got.notFound.value("b").status, SecretStore::Status::missing);
    }

    void itemsNothingAsksForAreRemoved() {
        TestEnvironment environment;
        ScriptOptionsStore options(environment.path("ScriptOptions.json"));
        FakeSecretStore store;
        const auto secret = [](const QString& name) {
            return parameter(name, ScriptParameter::Kind::secret, true);
        };
        options.setOptions(
            optionsOf("A", {secret("a1"), secret("a2"), secret("a3"), secret("a4")}));
        options.setOptions(optionsOf("B", {secret("b1")}));
        KeyringCleanup cleanup(options, store);
        const auto forgottenNow = [&](const QStringList& expected) {
            return waitUntil([&] {
                QStringList sorted = store.forgotten;
                sorted.sort();
                return sorted == expected;
            });
        };
        // Removed, renamed, made a text, no longer remembered: each item goes.
        ScriptParameter asText = secret("a3");
        asText.kind = ScriptParameter::Kind::text;
        ScriptParameter notRemembered = secret("a4");
        notRemembered.keyring = false;
        options.setOptions(optionsOf("A", {secret("a2-renamed"), asText, notRemembered}));
        QVERIFY2(forgottenNow({"A/a1", "A/a2", "A/a3", "A/a4"}),
                 qPrintable(store.forgotten.join(' ')));
        // The script deleted: its items go, nothing else.
        options.remove("B");
        QVERIFY(forgottenNow({"A/a1", "A/a2", "A/a3", "A/a4", "B/b1"}));
        // Options that cannot be read remove nothing.
        options.flush();
        QFile file(environment.path("ScriptOptions.json"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[{ damaged");
        file.close();
        QVERIFY(!options.load());
        // A change made meanwhile (the store then knows only that one) removes nothing either.
        options.setOptions(optionsOf("C", {secret("c1")}));
        QTest::qWait(100);
        QCOMPARE(store.forgotten.size(), 5);
    }
};

QTEST_GUILESS_MAIN(TestKeyringLogic)
#include "tst_keyringlogic.moc"
