#pragma once

#include <QObject>
#include <QString>
#include <functional>

// The desktop's keyring as Tarnwick keeps secret parameters in it: one item per script and
// parameter. Every call returns at once and answers later on the caller's thread (never
// blocking it: a keyring may take the whole bus timeout, or wait for the user to unlock it);
// the answer is dropped when `context` is gone by then.
class SecretStore {
public:
    enum class Status {
        found,       // lookup: the value; store and forget: done
        missing,     // lookup: no item
        locked,      // lookup: an item, but the keyring stays locked (the user did not unlock it)
        unavailable, // no keyring answers on the session bus (or there is no bus)
        failed,      // the keyring answered with an error (in `reason`)
    };
    struct Answer {
        Status status = Status::failed;
        QString value;  // found by a lookup
        QString reason; // unavailable, failed: what the keyring said
    };
    using Answered = std::function<void(const Answer&)>;

    virtual ~SecretStore() = default;

    virtual void lookup(const QString& scriptId, const QString& parameter, QObject* context,
                        Answered done) = 0;
    // `label` is what the keyring's own manager shows for the item.
    virtual void store(const QString& scriptId, const QString& parameter, const QString& label,
                       const QString& value, QObject* context, Answered done) = 0;
    // `parameter` empty: every item of the script.
    virtual void forget(const QString& scriptId, const QString& parameter, QObject* context,
                        Answered done) = 0;

    // The line a form shows under a field that the keyring did not fill.
    static QString explain(const Answer& answer);
    // What the keyring's manager calls an item.
    static QString itemLabel(const QString& scriptName, const QString& parameterLabel);
};
