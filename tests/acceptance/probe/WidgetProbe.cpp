/*
 * Answers line commands on a local socket with a JSON snapshot of the application's visible
 * widgets. The plugin creates the listening object, incoming connections are hooked to a line
 * reader, and a request walks the live widgets and, for item views, their models. All of it runs
 * from event loop signals, so replies wait while the application is busy. Nothing is cached
 * between requests, and rectangles are sent in global screen coordinates.
 */
#include "WidgetProbe.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QLocalSocket>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeView>

namespace {

QJsonObject rectObject(const QRect& r) {
    return QJsonObject{{"x", r.x()}, {"y", r.y()}, {"w", r.width()}, {"h", r.height()}};
}

// The rectangle must be in w's own coordinates. With w's origin at (100, 200) on screen, a local
// (5, 3) sized 40x20 becomes (105, 203) sized 40x20.
QRect globalRect(QWidget* w, const QRect& local) {
    return QRect(w->mapToGlobal(local.topLeft()), local.size());
}

// Appends depth-first, a parent just before its children, so the flat array and "depth" are enough
// to rebuild the tree.
void addRows(QJsonArray& rows, QAbstractItemView* view, const QModelIndex& parent, int depth) {
    QAbstractItemModel* model = view->model();
    // Rows at depths 0 to 4 are listed; the call for depth 5 returns here, which bounds the
    // recursion.
    if (!model || depth > 4) {
        return;
    }
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        const QRect visual = view->visualRect(index);
        QJsonObject item{
            {"text", index.data(Qt::DisplayRole).toString()},
            {"depth", depth},
            {"selected", view->selectionModel() && view->selectionModel()->isSelected(index)}};
        // Rows under a collapsed parent have no valid rectangle; they are still listed, but
        // without "rect".
        if (visual.isValid()) {
            // visualRect() is relative to the viewport; mapping through the view itself would miss
            // the offset of its frame and header.
            item.insert("rect", rectObject(globalRect(view->viewport(), visual)));
        }
        auto* tree = qobject_cast<QTreeView*>(view);
        if (tree && model->hasChildren(index)) {
            item.insert("expanded", tree->isExpanded(index));
        }
        rows.append(item);
        addRows(rows, view, index, depth + 1);
    }
}

} // namespace

WidgetProbe::WidgetProbe(const QString& socketPath, QObject* parent) : QObject(parent) {
    // A socket file left by a killed process would make listen() fail, so it is removed first.
    QLocalServer::removeServer(socketPath);
    server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server.listen(socketPath)) {
        qWarning("widget probe: cannot listen on %s", qPrintable(socketPath));
        return;
    }
    connect(&server, &QLocalServer::newConnection, this, &WidgetProbe::acceptConnections);
}

void WidgetProbe::acceptConnections() {
    // One signal may stand for several waiting connections, so the queue is drained until it
    // returns null.
    while (QLocalSocket* socket = server.nextPendingConnection()) {
        // The server would otherwise keep closed sockets until its own end; deletion is deferred
        // because the socket is still emitting.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { answer(socket); });
    }
}

void WidgetProbe::answer(QLocalSocket* socket) {
    // A partly received line stays buffered until the next readyRead, and several commands
    // arriving together are answered in order.
    while (socket->canReadLine()) {
        const QByteArray command = socket->readLine().trimmed();
        QJsonObject reply;
        if (command == "tree") {
            QJsonArray widgets;
            for (QWidget* w : QApplication::allWidgets()) {
                if (w->isVisible()) {
                    widgets.append(describe(w));
                }
            }
            reply.insert("widgets", widgets);
            if (QWidget* focus = QApplication::focusWidget()) {
                reply.insert("focus", focus->objectName());
                reply.insert("focusClass", QString::fromLatin1(focus->metaObject()->className()));
                // Toolbar buttons have no names of their own: their text tells them apart.
                if (auto* button = qobject_cast<QAbstractButton*>(focus)) {
                    reply.insert("focusText", button->text());
                }
            }
        } else {
            reply.insert("error", QString::fromUtf8("unknown command " + command));
        }
        // Compact JSON escapes line breaks inside strings, so the added newline is the only one
        // and marks the reply's end.
        socket->write(QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
        socket->flush();
    }
}

QJsonObject WidgetProbe::describe(QWidget* w) {
    QJsonArray classes;
    // Lists the most derived class first and goes up to QObject, so a client can also match by
    // base class.
    for (const QMetaObject* m = w->metaObject(); m; m = m->superClass()) {
        classes.append(QString::fromLatin1(m->className()));
    }
    QJsonObject o{{"class", classes},
                  {"name", w->objectName()},
                  {"accessibleName", w->accessibleName()},
                  {"enabled", w->isEnabled()},
                  {"window", w->isWindow()},
                  {"windowTitle", w->window()->windowTitle()},
                  {"rect", rectObject(globalRect(w, w->rect()))}};
    QStringList path;
    // Outermost ancestor first, without w itself. Unnamed ancestors leave empty segments: "main",
    // unnamed, "pane" gives "main//pane".
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        path.prepend(p->objectName());
    }
    o.insert("path", path.join(QLatin1Char('/')));
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        o.insert("text", b->text());
        o.insert("checked", b->isChecked());
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        o.insert("text", l->text());
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        o.insert("text", e->text());
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        o.insert("text", c->currentText());
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        o.insert("text", p->toPlainText());
    } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
        o.insert("text", t->toPlainText());
    }
    if (auto* bar = qobject_cast<QToolBar*>(w)) {
        QJsonArray items;
        for (QAction* a : bar->actions()) {
            QWidget* item = bar->widgetForAction(a);
            QJsonObject entry{{"name", a->objectName()},
                              {"text", a->text()},
                              {"toolTip", a->toolTip()},
                              {"enabled", a->isEnabled()}};
            // An action whose item is missing or hidden keeps its entry but gets no "rect" to
            // click.
            if (item && item->isVisible()) {
                entry.insert("rect", rectObject(globalRect(item, item->rect())));
            }
            items.append(entry);
        }
        o.insert("actions", items);
    }
    if (auto* menu = qobject_cast<QMenu*>(w)) {
        QJsonArray items;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator() || !a->isVisible()) {
                continue;
            }
            items.append(
                QJsonObject{{"name", a->objectName()},
                            {"text", a->text()},
                            {"enabled", a->isEnabled()},
                            {"submenu", a->menu() != nullptr},
                            {"rect", rectObject(globalRect(menu, menu->actionGeometry(a)))}});
        }
        o.insert("actions", items);
    }
    if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
        QJsonArray rows;
        // Starts at the view's root index, so a view showing part of a model reports just that
        // part.
        addRows(rows, view, view->rootIndex(), 0);
        o.insert("rows", rows);
    }
    return o;
}

// Returns null for another plugin name or an unset socket path; otherwise the new object has no
// parent.
QObject* WidgetProbePlugin::create(const QString& name, const QString& key) {
    Q_UNUSED(key);
    if (name.compare(QLatin1String("tarnwickprobe"), Qt::CaseInsensitive) != 0) {
        return nullptr;
    }
    const QString path = qEnvironmentVariable("TARNWICK_PROBE_SOCKET");
    if (path.isEmpty()) {
        return nullptr;
    }
    return new WidgetProbe(path);
}
