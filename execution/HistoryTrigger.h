#pragma once

#include <QString>

// How the starts made now were asked for ("menu", "hot key", "window", "bus", "command line"),
// for the history. Set around a start on the main thread by the caller that knows.
class HistoryTrigger {
public:
    HistoryTrigger() = delete;

    class Scope {
    public:
        explicit Scope(const QString& trigger);
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        ~Scope();

    private:
        QString previous;
    };

    // Empty outside a scope.
    static QString current();
};
