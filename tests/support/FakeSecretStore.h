#pragma once

// The keyring for the logic above it: items in memory, answers after a delay of the test's
// choice (0: on the next turn of the event loop, as a real one answers), and a status that can
// be forced (locked, no keyring, an error) for every lookup.
#include "SecretStore.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <optional>
#include <utility>

class FakeSecretStore : public QObject, public SecretStore {
public:
    QMap<std::pair<QString, QString>, QString> items; // (script id, parameter) -> value
    int delayMs = 0;
    std::optional<Status> forced; // every call answers this instead
    int lookups = 0;
    QStringList forgotten; // "id/parameter", "id/" for a whole script

    void lookup(const QString& scriptId, const QString& parameter, QObject* context,
                Answered done) override {
        ++lookups;
        Answer answer;
        const auto found = items.find({scriptId, parameter});
        answer.status = found != items.end() ? Status::found : Status::missing;
        answer.value = found != items.end() ? *found : QString();
        later(context, std::move(done), answer);
    }
    void store(const QString& scriptId, const QString& parameter, const QString&,
               const QString& value, QObject* context, Answered done) override {
        if (!forced) {
            items.insert({scriptId, parameter}, value);
        }
        later(context, std::move(done), Answer{Status::found, {}, {}});
    }
    void forget(const QString& scriptId, const QString& parameter, QObject* context,
                Answered done) override {
        forgotten << scriptId + "/" + parameter;
        bool removed = false;
        for (auto it = items.begin(); it != items.end();) {
            if (it.key().first == scriptId &&
                (parameter.isEmpty() || it.key().second == parameter)) {
                it = items.erase(it);
                removed = true;
            } else {
                ++it;
            }
        }
        later(context, std::move(done), Answer{removed ? Status::found : Status::missing, {}, {}});
    }

private:
    void later(QObject* context, Answered done, Answer answer) {
        if (forced) {
            answer = Answer{*forced, {}, *forced == Status::failed ? "it said no" : ""};
        }
        QPointer<QObject> guard(context);
        QTimer::singleShot(delayMs, this, [guard, done = std::move(done), answer] {
            if (guard && done) {
                done(answer);
            }
        });
    }
};
