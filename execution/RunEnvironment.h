#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

// The environment of one run: the inherited one changed by a script's lines ("NAME=VALUE",
// "unset NAME"). Values expand $NAME and ${NAME} from the inherited environment only; nothing
// else is expanded and no shell sees the text.
class RunEnvironment {
public:
    // What runs inherit: this program's environment, or the one given to `setInherited`.
    static RunEnvironment inherited();
    // Replaces this program's environment as what runs inherit (the login shell's); none goes
    // back to this program's own. Main thread only, as every start.
    static void setInherited(std::optional<std::map<QByteArray, QByteArray>> variables);
    explicit RunEnvironment(std::map<QByteArray, QByteArray> variables);

    // Applies the lines; answers the first error (and changes nothing) when a line is bad.
    std::optional<QString> apply(const QStringList& lines);
    void set(const QByteArray& name, const QByteArray& value) { variables[name] = value; }
    void unset(const QByteArray& name) { variables.erase(name); }

    std::optional<QByteArray> value(const QByteArray& name) const;
    // "NAME=VALUE" entries, as execve takes them.
    std::vector<QByteArray> entries() const;

    // $NAME and ${NAME} replaced by their values in `from` (an unset one by nothing); any other
    // "$" stays as it is.
    static QByteArray expand(const QByteArray& text, const std::map<QByteArray, QByteArray>& from);

private:
    std::map<QByteArray, QByteArray> variables;
};
