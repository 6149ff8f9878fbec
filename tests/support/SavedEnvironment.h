#pragma once

#include <QByteArray>
#include <QList>
#include <initializer_list>
#include <optional>
#include <utility>

// Environment variables as they were, put back on destruction: a test's private home must not
// outlive it in HOME or TMPDIR (the next QTemporaryDir would be made under a removed folder,
// which only root's permission bypass turns into a folder at the file system's root).
class SavedEnvironment {
public:
    explicit SavedEnvironment(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            saved.append({name, qEnvironmentVariableIsSet(name)
                                    ? std::optional<QByteArray>(qgetenv(name))
                                    : std::nullopt});
        }
    }
    ~SavedEnvironment() {
        for (const auto& [name, value] : saved) {
            if (value) {
                qputenv(name, *value);
            } else {
                qunsetenv(name);
            }
        }
    }
    SavedEnvironment(const SavedEnvironment&) = delete;
    SavedEnvironment& operator=(const SavedEnvironment&) = delete;

private:
    QList<std::pair<const char*, std::optional<QByteArray>>> saved;
};
