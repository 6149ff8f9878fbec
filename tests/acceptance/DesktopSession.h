#pragma once

#include "WaitUntil.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

// The acceptance tests' view of a desktop session: a private home with its XDG folders, the
// tarnwick program started in it (with the widget probe loaded so that widgets can be found on
// screen), input through xdotool and pictures through ImageMagick's import.
class DesktopSession {
public:
    DesktopSession();
    ~DesktopSession();

    bool isValid() const { return home.isValid(); }
    QString homePath() const { return home.path(); }
    QString dataDirectory() const; // $XDG_DATA_HOME/<bundle identifier>
    QString libraryFile() const { return dataDirectory() + QStringLiteral("/Tarnwick.json"); }
    QString hotKeysFile() const { return dataDirectory() + QStringLiteral("/HotKeys.json"); }

    // The program: TARNWICK_BINARY, or the one of this build.
    static QString binary();

    bool launch(const QStringList& arguments = {});
    bool isRunning() const;
    qint64 pid() const;
    // Waits for the program to end by itself; answers its exit code, or nothing on a timeout.
    std::optional<int> waitForExit(int timeoutMs);
    void kill();
    QString programOutput();

    // The probe's description of every visible widget (empty when it cannot be reached).
    QJsonObject tree();
    QJsonArray widgets() { return tree().value(QStringLiteral("widgets")).toArray(); }
    using Match = std::function<bool(const QJsonObject&)>;
    // The first visible widget that matches, polled until the timeout.
    std::optional<QJsonObject> waitForWidget(const Match& match, int timeoutMs = 5000);
    std::optional<QJsonObject> findWidget(const Match& match);
    static Match named(const QString& objectName);
    static Match ofClass(const QString& className);
    static bool hasClass(const QJsonObject& widget, const QString& className);
    static QRect rect(const QJsonObject& object);
    // An entry (toolbar item, menu item, row) of a widget by name or text.
    static std::optional<QJsonObject> entry(const QJsonObject& widget, const QString& key,
                                            const QString& list, const QString& value);

    // Input and pictures through the X server.
    static bool xdotool(const QStringList& arguments);
    static bool click(const QRect& area, int button = 1);
    static bool type(const QString& text);
    static bool key(const QString& keys);
    static bool screenshot(const QString& file);
    // The X server's Num Lock indicator (on the core keyboard); nothing when it cannot be read.
    static std::optional<bool> numLockOn();

private:
    bool connectProbe(int timeoutMs);

    QTemporaryDir home;
    QString probeSocket;
    std::unique_ptr<QProcess> process;
    QLocalSocket probe;
    QByteArray output;
};
