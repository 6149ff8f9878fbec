#pragma once

#include <QString>

// The names under which the running instance is found on the user's session bus.
class TarnwickBus {
public:
    TarnwickBus() = delete;

    // The bus name: the bundle identifier.
    static QString serviceName();
    // The bundle identifier as a path ("io.tarnwick.Tarnwick" gives "/io/tarnwick/Tarnwick").
    static QString objectPath();
    // The interface of io.tarnwick.Tarnwick.xml.
    static QString interfaceName();

    // Error names: interfaceName() + ".Error." + the case.
    static QString noSuchScriptError();
    static QString ambiguousNameError();
    static QString emptyScriptError();
    static QString launchFailedError();
    static QString noSuchRunError();
    static QString notRunningError();
    // A parameter the script does not declare, or a required one without a value.
    static QString badParameterError();

    // Registers the structured types of the interface with Qt's D-Bus type system (idempotent).
    static void registerTypes();
};
