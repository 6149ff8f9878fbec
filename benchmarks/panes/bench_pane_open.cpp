// What selecting a script costs: creating its editor pane, showing it and the first colours,
// for a fresh pane each time as the main window does on every selection.
//
// Usage: bench_pane_open [panes]   (QT_QPA_PLATFORM=offscreen works)

#include "EditScriptViewController.h"
#include "ScriptsManager.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir home;
    // The environment is set before the defaults are reset and the store is created, so both start
    // out with the temporary directories.
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    UserDefaults::resetStandard();
    UserDefaults::standard().setValue(QStringLiteral("SyntaxtHighlightThemeName"),
                                      QStringLiteral("atom-one-light"));
    // At least two, because the first time is taken out of the list and the median and worst need
    // one left. Text that is no number becomes 0, hence 2.
    const int count = argc > 1 ? std::max(2, QString::fromLocal8Bit(argv[1]).toInt()) : 20;

    ScriptsManager store;
    QString text = QStringLiteral("#!/bin/sh\n");
    for (int i = 0; i < 60; ++i) {
        text += QStringLiteral("echo \"line %1: $HOME\" | grep -c line || true\n").arg(i);
    }
    const ScriptPtr script = Script::create(QStringLiteral("Sample"), text, false);
    store.insert({script}, 0);

    QWidget window;
    window.resize(900, 600);
    window.show();
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer timer;
        timer.start();
        // As a child of the shown window the pane is no top-level window, so creating a native
        // window is not part of the time.
        auto pane = std::make_unique<EditScriptViewController>(script, &window);
        pane->setScriptsManager(&store);
        pane->resize(window.size());
        pane->show();
        // Inside the timed stretch, so that layout, painting and other work queued by showing the
        // pane is counted.
        QCoreApplication::processEvents();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        // Destruction is not timed, and the events it leaves are handled before the next timer
        // starts.
        pane.reset();
        QCoreApplication::processEvents();
    }
    // Saved before sorting loses the order; the first opening also bears one-time set-up costs. Of
    // 20 times, 19 remain and the median is index 9.
    const double first = times.front();
    times.erase(times.begin());
    std::sort(times.begin(), times.end());
    std::printf("editor pane opened %d times: first %.1f ms, then median %.1f ms, worst %.1f ms\n",
                count, first, times[times.size() / 2], times.back());
    return 0;
}
