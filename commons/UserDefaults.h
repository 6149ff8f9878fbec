#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QSettings>
#include <QStringList>
#include <QVariantMap>
#include <memory>

// The per-application preferences store. A value is looked up in the launch-argument domain
// ("-Key value" on the command line), then the persistent file, then the registration domain
// (defaults kept in memory, never written). Every change of a key's effective value, by this
// process or by another one writing the file, is reported once through `changed`.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    // The store of the application: "<XDG_CONFIG_HOME>/<bundle identifier>.conf".
    static UserDefaults& standard();
    // Drops the standard store so that the next `standard()` reads the environment again (tests).
    static void resetStandard();

    explicit UserDefaults(const QString& filePath, const QStringList& arguments = {},
                          QObject* parent = nullptr);
    ~UserDefaults() override;

    QVariant value(const QString& key) const;
    bool contains(const QString& key) const;
    bool boolValue(const QString& key) const;
    QString stringValue(const QString& key) const; // empty when absent or not text

    void setValue(const QString& key, const QVariant& value);
    void removeValue(const QString& key);
    void registerDefaults(const QVariantMap& defaults);

    QString filePath() const { return path; }
    // The value given by a launch argument, invalid when none gave it.
    QVariant argumentValue(const QString& key) const { return argumentDomain.value(key); }
    static QVariantMap parseArguments(const QStringList& arguments);

signals:
    void changed(const QString& key);

private:
    QVariantMap readFile() const;
    void fileChanged();
    void watch();
    void reportDifferences(const QVariantMap& before);
    // Prepares the file for QSettings to write; false when it must not be written.
    bool writable() const;
    // Writes the key's line (none: removes it), leaving the file's other lines as they are.
    void writeKey(const QString& key, const QVariant* newValue);
    QVariantMap effectiveValues() const;

    QString path;
    QVariantMap argumentDomain;
    QVariantMap persistent;
    QVariantMap registration;
    QFileSystemWatcher watcher;
};
