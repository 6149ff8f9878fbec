// The keyring back-end against the real GNOME Keyring started on the test's private bus (and,
// built with TARNWICK_NO_KEYRING, with nobody on the bus who keeps secrets): stored, found,
// forgotten one by one and by script, told apart when locked, never answered synchronously.
#include "KeyringCleanup.h"
#include "KeyringDaemon.h"
#include "LibsecretStore.h"
#include "ScriptOptionsStore.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

namespace {

const QString secretText = QStringLiteral("kr-5ecret-value-\u00e9\nsecond line");

} // namespace

class TestLibsecretStore : public QObject {
    Q_OBJECT
    QTemporaryDir home;
    KeyringDaemon daemon;
    std::optional<LibsecretStore> store;

    // Waits for one answer; the call itself must not have answered.
    template <typename Call> SecretStore::Answer wait(Call call) {
        std::optional<SecretStore::Answer> got;
        call([&got](const SecretStore::Answer& answer) { got = answer; });
        [&] { QVERIFY2(!got, "answered before the call returned"); }();
        [&] { QVERIFY(QTest::qWaitFor([&] { return got.has_value(); }, 30000)); }();
        return got.value_or(SecretStore::Answer{});
    }
    SecretStore::Answer lookup(const QString& id, const QString& name) {
        return wait([&](auto done) { store->lookup(id, name, this, done); });
    }
    SecretStore::Answer save(const QString& id, const QString& name, const QString& value) {
        return wait([&](auto done) { store->store(id, name, "Tarnwick test", value, this, done); });
    }
    SecretStore::Answer forget(const QString& id, const QString& name) {
        return wait([&](auto done) { store->forget(id, name, this, done); });
    }

private slots:
    void initTestCase() {
        QVERIFY(home.isValid());
        if (!KeyringDaemon::installed()) {
            QSKIP("gnome-keyring-daemon is not installed");
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_DATA_HOME", home.path() + "/data");
        env.insert("XDG_CONFIG_HOME", home.path() + "/config");
        env.insert("XDG_RUNTIME_DIR", home.path() + "/run");
        QVERIFY(QDir().mkpath(home.path() + "/run"));
        QFile::setPermissions(home.path() + "/run",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Without a display the unlock prompt cannot be shown: it fails, as a cancelled one.
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
#ifndef TARNWICK_NO_KEYRING
        QVERIFY(daemon.start(env));
#else
        QVERIFY(!KeyringDaemon::onBus());
#endif
        store.emplace();
    }

#ifdef TARNWICK_NO_KEYRING
    void withoutAKeyringEveryCallSaysSo() {
        QCOMPARE(lookup("A", "token").status, SecretStore::Status::unavailable);
        QCOMPARE(save("A", "token", secretText).status, SecretStore::Status::unavailable);
        QCOMPARE(forget("A", "token").status, SecretStore::Status::unavailable);
        QVERIFY(!SecretStore::explain(lookup("A", "token")).isEmpty());
    }
#else
    void storedValueIsFoundAsItWas() {
        QCOMPARE(save("A", "token", secretText).status, SecretStore::Status::found);
        const SecretStore::Answer found = lookup("A", "token");
        QCOMPARE(found.status, SecretStore::Status::found);
        QCOMPARE(found.value, secretText);
        // Each script and parameter has its own item.
        QCOMPARE(lookup("A", "other").status, SecretStore::Status::missing);
        QCOMPARE(lookup("B", "token").status, SecretStore::Status::missing);
        // Stored again: replaced, not doubled.
        QCOMPARE(save("A", "token", "newer").status, SecretStore::Status::found);
        QCOMPARE(lookup("A", "token").value, QStringLiteral("newer"));
        QCOMPARE(save("A", "token", secretText).status, SecretStore::Status::found);
    }

    void forgetOneParameter() {
        QCOMPARE(save("A", "second", "two").status, SecretStore::Status::found);
        QCOMPARE(forget("A", "second").status, SecretStore::Status::found);
        QCOMPARE(lookup("A", "second").status, SecretStore::Status::missing);
        QCOMPARE(lookup("A", "token").status, SecretStore::Status::found);
        // Nothing left to forget.
        QCOMPARE(forget("A", "second").status, SecretStore::Status::missing);
    }

    void forgetAWholeScript() {
        QCOMPARE(save("C", "x", "cx").status, SecretStore::Status::found);
        QCOMPARE(save("C", "y", "cy").status, SecretStore::Status::found);
        QCOMPARE(save("D", "x", "dx").status, SecretStore::Status::found);
        QCOMPARE(forget("C", "").status, SecretStore::Status::found);
        QCOMPARE(lookup("C", "x").status, SecretStore::Status::missing);
        QCOMPARE(lookup("C", "y").status, SecretStore::Status::missing);
        QCOMPARE(lookup("D", "x").value, QStringLiteral("dx"));
    }

    void anAnswerForAContextThatIsGoneIsDropped() {
        bool called = false;
        {
            QObject context;
            store->lookup("A", "token", &context,
                          [&](const SecretStore::Answer&) { called = true; });
        }
        // A later call's answer comes after the first one would have.
        QCOMPARE(lookup("A", "token").status, SecretStore::Status::found);
        QVERIFY(!called);
    }

    void theSecretIsInNoFileInTheClear() {
        QDirIterator files(home.path(), QDir::Files | QDir::Hidden | QDir::System,
                           QDirIterator::Subdirectories);
        int looked = 0;
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly)) {
                ++looked;
                const QByteArray text = file.readAll();
                QVERIFY2(!text.contains("kr-5ecret-value"), qPrintable(file.fileName()));
            }
        }
        QVERIFY(looked >= 1); // the keyring file itself
        QVERIFY(!daemon.output().contains("kr-5ecret-value"));
    }

    // The clean-up on the real keyring: the script deleted, its item goes.
    void deletingTheScriptRemovesItsItems() {
        ScriptOptionsStore options(home.path() + "/ScriptOptions.json");
        ScriptOptions entry;
        entry.id = "E";
        ScriptParameter token;
        token.name = "token";
        token.kind = ScriptParameter::Kind::secret;
        token.keyring = true;
        entry.parameters = {token};
        options.setOptions(entry);
        QCOMPARE(save("E", "token", "e-value").status, SecretStore::Status::found);
        KeyringCleanup cleanup(options, *store);
        options.remove("E");
        QVERIFY(QTest::qWaitFor(
            [&] { return lookup("E", "token").status == SecretStore::Status::missing; }, 15000));
        QCOMPARE(lookup("A", "token").status, SecretStore::Status::found);
        options.flush();
    }

    // Last: the keyring stays locked afterwards.
    void aLockedKeyringIsToldApartFromAMissingItem() {
        QVERIFY(KeyringDaemon::lock());
        // The keyring asks for its password; with no prompt to show, that is a refusal.
        QCOMPARE(lookup("A", "token").status, SecretStore::Status::locked);
        QCOMPARE(lookup("A", "never-stored").status, SecretStore::Status::missing);
        QVERIFY(!SecretStore::explain(lookup("A", "token")).isEmpty());
    }
#endif

    void cleanupTestCase() {
        store.reset();
        daemon.stop();
    }
};

QTEST_GUILESS_MAIN(TestLibsecretStore)
#include "tst_libsecretstore.moc"
