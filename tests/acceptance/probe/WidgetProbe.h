#pragma once

#include <QByteArray>
#include <QGenericPlugin>
#include <QJsonObject>
#include <QLocalServer>
#include <QObject>
#include <QPointer>

class QLocalSocket;
class QWidget;

// Loaded into the application under test through QT_QPA_GENERIC_PLUGINS. It lets the acceptance
// test find widgets on screen: on a local socket (path in TARNWICK_PROBE_SOCKET) it answers the
// line "tree" with one JSON line describing every visible widget, toolbar item, menu item and
// item-view row with its screen geometry. It only reads; all input comes from the X server.
class WidgetProbe : public QObject {
    Q_OBJECT
public:
    explicit WidgetProbe(const QString& socketPath, QObject* parent = nullptr);

private:
    void acceptConnections();
    void answer(QLocalSocket* socket);
    static QJsonObject describe(QWidget* widget);

    QLocalServer server;
};

class WidgetProbePlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "probe.json")
public:
    QObject* create(const QString& name, const QString& key) override;
};
