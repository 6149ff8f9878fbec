#pragma once

#include "Published.h"

#include <QString>

// What became of reading the login shell's environment for runs, for the settings to show.
struct LoginEnvironmentStatus {
    enum class State { off, reading, read, failed };
    State state = State::off;
    // A sentence saying what runs get now; empty when off.
    QString text;

    bool operator==(const LoginEnvironmentStatus&) const = default;

    // The application's (main thread only).
    static Published<LoginEnvironmentStatus>& shared();
};
