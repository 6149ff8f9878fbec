#pragma once

class QObject;
class QWidget;

// The actions that menu items send without a target: they are answered by the first object up
// the widget chain that adopts this interface, the main window's controller at the latest.
// The sender is a record or running script itself, or a QAction whose data holds one
// (a ScriptPtr or a RunningScriptPtr); any other sender makes the action do nothing.
class NilTargetActions {
public:
    virtual ~NilTargetActions() = default;

    virtual void run(QObject* sender) = 0; // starts the record
    virtual void deleteScript(QObject* sender) = 0;
    virtual void deleteRunningScript(QObject* sender) = 0;
    virtual void duplicate(QObject* sender) = 0;
    virtual void deleteSelection(QObject* sender) = 0; // `delete:`
    virtual void saveTo(QObject* sender) = 0;
    // Drops the starts waiting for the running script's run to end.
    virtual void clearQueue(QObject* /*sender*/) {}

    // The answerer for a widget: the widget or one of its ancestors, else the controller of the
    // window that holds it. Null when there is none.
    static NilTargetActions* target(QWidget* from);
};
