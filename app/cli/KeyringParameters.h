#pragma once

#include <QMap>
#include <QString>
#include <optional>

// The secrets a `run` takes from the keyring: those of the script remembered there and not
// given on the command line, looked up before the start (a command line has no window to keep
// answering, so it waits for them here). Absent, with a sentence told on standard error, when a
// required one cannot be had: no session bus (cron), no keyring, locked, or not saved yet.
class KeyringParameters {
public:
    KeyringParameters() = delete;

    static constexpr int answerTimeoutMs = 30000;

    static std::optional<QMap<QString, QString>> add(const QString& idOrName,
                                                     QMap<QString, QString> values);
};
