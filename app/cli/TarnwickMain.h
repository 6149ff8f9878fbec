#pragma once

// What the tarnwick binary does with its command line: a command (list, run, stop, --help,
// --version) runs without any GUI object, so it needs no display; no command (or show) starts the
// application, which first claims the bus name and otherwise hands over to the running instance.
class TarnwickMain {
public:
    TarnwickMain() = delete;

    static int run(int argc, char** argv);

private:
    static int startApplication(int argc, char** argv, bool showMainWindow,
                                bool showLauncher = false);
};
