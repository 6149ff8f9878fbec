/*
 * Writes and reads one script entry as a D-Bus structure; both operators must keep the same field
 * order, three strings and then the boolean.
 */
#include "DBusScriptInfo.h"

QDBusArgument& operator<<(QDBusArgument& argument, const DBusScriptInfo& info) {
    argument.beginStructure();
    argument << info.id << info.name << info.category << info.builtIn;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusScriptInfo& info) {
    argument.beginStructure();
    argument >> info.id >> info.name >> info.category >> info.builtIn;
    argument.endStructure();
    return argument;
}
