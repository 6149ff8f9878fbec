#pragma once

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

// One entry of ListScripts: the D-Bus structure (sssb).
struct DBusScriptInfo {
    QString id;
    QString name;
    QString category;
    bool builtIn = false;

    bool operator==(const DBusScriptInfo&) const = default;
};
using DBusScriptInfoList = QList<DBusScriptInfo>;
// A list of dictionaries (aa{sv}), as ListScriptDetails and ListRuns answer.
using DBusDictionaryList = QList<QVariantMap>;
// Parameter values by name (a{ss}), as RunScriptWithParameters takes them.
using DBusStringMap = QMap<QString, QString>;

QDBusArgument& operator<<(QDBusArgument& argument, const DBusScriptInfo& info);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusScriptInfo& info);

Q_DECLARE_METATYPE(DBusScriptInfo)
Q_DECLARE_METATYPE(DBusScriptInfoList)
Q_DECLARE_METATYPE(DBusDictionaryList)
Q_DECLARE_METATYPE(DBusStringMap)
