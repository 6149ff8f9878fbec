#pragma once

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>

// One entry of ListScripts: the D-Bus structure (sssb).
struct DBusScriptInfo {
    QString id;
    QString name;
    QString category;
    bool builtIn = false;

    bool operator==(const DBusScriptInfo&) const = default;
};
using DBusScriptInfoList = QList<DBusScriptInfo>;

QDBusArgument& operator<<(QDBusArgument& argument, const DBusScriptInfo& info);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusScriptInfo& info);

Q_DECLARE_METATYPE(DBusScriptInfo)
Q_DECLARE_METATYPE(DBusScriptInfoList)
