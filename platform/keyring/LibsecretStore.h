#pragma once

#include "SecretStore.h"

#include <QObject>
#include <memory>

// The Secret Service (GNOME Keyring, KeePassXC, KWallet's bridge) through libsecret, under the
// schema "io.tarnwick.Tarnwick.Parameter" with the attributes "script-id" and "parameter".
// libsecret's asynchronous calls run on a GLib main loop in a thread of this object's own, so
// that neither a slow keyring nor its unlock prompt ever holds up the caller's thread; answers
// are handed back on the thread this object lives in.
class LibsecretStore : public QObject, public SecretStore {
    Q_OBJECT
public:
    explicit LibsecretStore(QObject* parent = nullptr);
    ~LibsecretStore() override;

    void lookup(const QString& scriptId, const QString& parameter, QObject* context,
                Answered done) override;
    void store(const QString& scriptId, const QString& parameter, const QString& label,
               const QString& value, QObject* context, Answered done) override;
    void forget(const QString& scriptId, const QString& parameter, QObject* context,
                Answered done) override;

    struct Worker;

private:
    std::unique_ptr<Worker> worker;
};
