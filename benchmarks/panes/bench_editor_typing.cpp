// Keystroke-to-repaint latency of the code editor while typing into large shell scripts, and
// what the user waits for the colours: a freshly opened script coloured in view and whole, one
// key to its final colours, and during steady typing (a key every 60 ms) how many colour passes
// reach the screen and how long the colours lag after the last key.
//
// Keys are sent at a steady typing rate (one every 60 ms, a fast typist, or slowly, so that
// the colours of every pass are applied between keys); the latency of a
// keystroke runs from the moment it was due until the editor's viewport has been repainted
// with it, so time that the main thread spends on anything else (applying colours from the
// worker, for example) counts too.
//
// Usage: bench_editor_typing [keystrokes | colours | colours-single | colours-split]
// (QT_QPA_PLATFORM=offscreen works; "colours" measures the colours only, with passes of
// highlight.js over the whole text on one thread and split over helper threads side by side)

#include "../ProcessMemory.h"
#include "EditScriptViewController.h"
#include "HVCodeEditorSyntaxtHighlighter.h"
#include "HVCodeEditorTextView.h"
#include "ScriptsManager.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QString shellScript(int lines) {
    static const char* const patterns[] = {
        "# step %1: prepare the files",
        "name_%1=\"value %1\"",
        "if [ -f \"$name_%1\" ]; then",
        "    echo \"found $name_%1\" >&2",
        "fi",
        "for f in *.txt; do wc -l \"$f\"; done",
        "count=$((count + %1))",
        "grep -c 'pattern' log_%1.txt || true",
        "function task_%1() {",
        "    local x=$1; printf '%s\\n' \"$x\"",
        "}",
        "",
    };
    QString text = QStringLiteral("#!/bin/bash\n");
    for (int i = 1; i < lines; ++i) {
        text += QString::fromLatin1(patterns[i % 12])
                    .replace(QStringLiteral("%1"), QString::number(i)) +
                QLatin1Char('\n');
    }
    return text;
}

struct Figures {
    double median = 0;
    double worst = 0;
    double p95 = 0;
};

class Typist : public QObject {
public:
    Typist(HVCodeEditorTextView* editor, QString keys, qint64 intervalNs)
        : editor(editor), keys(std::move(keys)), interval(intervalNs) {
        editor->viewport()->installEventFilter(this);
    }

    Figures run() {
        QEventLoop loop;
        QElapsedTimer clock;
        clock.start();
        qint64 due = clock.nsecsElapsed() + 200'000'000; // start after a short settle
        int index = 0;
        while (index < keys.size()) {
            // Wait (serving the event loop) until the keystroke is due.
            while (clock.nsecsElapsed() < due) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            }
            const QChar key = keys[index++];
            painted = false;
            if (key == QLatin1Char('\n')) {
                QTest::keyClick(editor, Qt::Key_Return);
            } else {
                QTest::keyClicks(editor, QString(key));
            }
            while (!painted) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            }
            latencies.push_back(static_cast<double>(clock.nsecsElapsed() - due) / 1e6);
            due += interval;
        }
        std::vector<double> sorted = latencies;
        std::sort(sorted.begin(), sorted.end());
        Figures f;
        f.median = sorted[sorted.size() / 2];
        f.worst = sorted.back();
        f.p95 = sorted[std::min(sorted.size() - 1, sorted.size() * 95 / 100)];
        return f;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == editor->viewport() && event->type() == QEvent::Paint) {
            // Let the paint happen first, then note it.
            watched->removeEventFilter(this);
            QCoreApplication::sendEvent(watched, event);
            watched->installEventFilter(this);
            painted = true;
            return true;
        }
        return false;
    }

private:
    HVCodeEditorTextView* editor;
    QString keys;
    qint64 interval;
    bool painted = false;
    std::vector<double> latencies;
};

void measure(int lines, const QString& keys, const char* what, int intervalMs,
             bool inPane = false) {
    const QString text = shellScript(lines);
    QElapsedTimer load;
    load.start();
    // Alone, or inside the editor pane (which also writes every keystroke into the record).
    std::unique_ptr<HVCodeEditorTextView> alone;
    std::unique_ptr<EditScriptViewController> pane;
    if (inPane) {
        pane = std::make_unique<EditScriptViewController>(
            Script::create(QStringLiteral("big"), text, false));
        pane->resize(900, 700);
        pane->show();
    } else {
        alone = std::make_unique<HVCodeEditorTextView>();
        alone->resize(900, 700);
        alone->setSyntaxHighlightEnabled(true);
        alone->setLanguage(QStringLiteral("bash"));
        alone->setThemeName(QStringLiteral("solarized-dark"));
        alone->setString(text);
        alone->show();
    }
    HVCodeEditorTextView& editor = inPane ? *pane->codeEditor() : *alone;
    if (!QTest::qWaitForWindowExposed(editor.window())) {
        std::printf("window not exposed\n");
    }
    editor.syntaxtHilighter()->waitForPendingPass(30000);
    const double loadMs = static_cast<double>(load.nsecsElapsed()) / 1e6;
    // Type in the middle of the script, at the start of a line.
    QTextCursor cursor(editor.document()->findBlockByNumber(lines / 2));
    editor.setTextCursor(cursor);
    editor.centerCursor();
    editor.setFocus();
    Typist typist(&editor, keys, qint64(intervalMs) * 1'000'000);
    const Figures f = typist.run();
    editor.syntaxtHilighter()->waitForPendingPass(30000);
    std::printf("%6d lines (%7.1f KB), %-28s %3lld keys: median %6.2f ms, p95 %6.2f ms, "
                "worst %6.2f ms  (first colouring %.0f ms)\n",
                lines, static_cast<double>(text.size()) / 1024.0, what,
                static_cast<long long>(keys.size()), f.median, f.p95, f.worst, loadMs);
    std::fflush(stdout);
}

double msSince(const QElapsedTimer& clock, qint64 from) {
    return static_cast<double>(clock.nsecsElapsed() - from) / 1e6;
}

// Serves the event loop until `done` holds; notes the longest single turn of the loop.
template <typename Condition>
void serveUntil(Condition done, double& longestTurnMs, int timeoutMs = 30000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs) {
        const qint64 before = clock.nsecsElapsed();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        longestTurnMs = std::max(longestTurnMs, msSince(clock, before));
    }
}

// True when every non-empty block in view carries colours.
bool colouredInView(HVCodeEditorTextView& editor) {
    const QRect area = editor.viewport()->rect();
    QTextBlock block = editor.cursorForPosition(area.topLeft()).block();
    const int last = editor.cursorForPosition(area.bottomLeft()).blockNumber();
    for (; block.isValid() && block.blockNumber() <= last; block = block.next()) {
        if (block.length() > 1 && block.layout()->formats().isEmpty()) {
            return false;
        }
    }
    return true;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

void measureColours(int lines, bool wholeTextPasses) {
    const double residentAtStart = residentMegabytes();
    const QString text = shellScript(lines);
    HVCodeEditorTextView editor;
    editor.resize(900, 700);
    editor.setSyntaxHighlightEnabled(true);
    editor.setLanguage(QStringLiteral("bash"));
    editor.setThemeName(QStringLiteral("solarized-dark"));
    editor.show();
    if (!QTest::qWaitForWindowExposed(&editor)) {
        std::printf("window not exposed\n");
    }
    HVCodeEditorSyntaxtHighlighter* highlighter = editor.syntaxtHilighter();
    highlighter->setWholeTextPasses(wholeTextPasses);
    const char* mode = wholeTextPasses ? "single passes" : "split passes ";
    int applied = 0;
    QObject::connect(highlighter, &HVCodeEditorSyntaxtHighlighter::highlightApplied,
                     [&applied] { ++applied; });
    double longestTurn = 0;
    QElapsedTimer clock;
    clock.start();

    // Opening: a first text warms the engines up, as a running program has them; then the script
    // is opened three times.
    editor.setString(shellScript(lines / 2));
    highlighter->waitForPendingPass(30000);
    std::vector<double> inView;
    std::vector<double> whole;
    for (int round = 0; round < 3; ++round) {
        editor.setString(round % 2 ? text + QStringLiteral("# again\n") : text);
        const qint64 opened = clock.nsecsElapsed();
        serveUntil([&] { return colouredInView(editor); }, longestTurn);
        inView.push_back(msSince(clock, opened));
        serveUntil([&] { return !highlighter->isPassPending(); }, longestTurn);
        whole.push_back(msSince(clock, opened));
    }

    // One key at a time, in the middle of the script, each waited for.
    editor.setTextCursor(QTextCursor(editor.document()->findBlockByNumber(lines / 2)));
    editor.centerCursor();
    editor.setFocus();
    std::vector<double> keyToColours;
    std::vector<double> keyHandling;
    longestTurn = 0;
    for (int key = 0; key < 12; ++key) {
        const qint64 pressed = clock.nsecsElapsed();
        QTest::keyClicks(&editor, key % 3 == 0 ? QStringLiteral("\"") : QStringLiteral("x"));
        keyHandling.push_back(msSince(clock, pressed));
        serveUntil([&] { return !highlighter->isPassPending(); }, longestTurn);
        keyToColours.push_back(msSince(clock, pressed));
        serveUntil([] { return false; }, longestTurn, 100); // a pause between keys
    }
    const double longestAlone = longestTurn;

    // Steady typing: 80 keys 60 ms apart.
    longestTurn = 0;
    applied = 0;
    const qint64 started = clock.nsecsElapsed();
    qint64 due = started;
    double worstKey = 0;
    for (int key = 0; key < 80; ++key) {
        serveUntil([&] { return clock.nsecsElapsed() >= due; }, longestTurn);
        const qint64 pressed = clock.nsecsElapsed();
        QTest::keyClicks(&editor, key % 7 == 3 ? QStringLiteral("\"") : QStringLiteral("y"));
        worstKey = std::max(worstKey, msSince(clock, pressed));
        due += 60'000'000;
    }
    const qint64 lastKey = clock.nsecsElapsed();
    const int appliedWhileTyping = applied;
    const double typingSeconds = msSince(clock, started) / 1000.0;
    serveUntil([&] { return !highlighter->isPassPending(); }, longestTurn);
    const double afterLastKey = msSince(clock, lastKey);

    std::printf("%6d lines, %s: opened: in view %6.1f ms, whole %6.1f ms (medians of 3)\n", lines,
                mode, median(inView), median(whole));
    std::printf("%6d lines, %s: one key to final colours: median %6.1f ms, worst %6.1f ms; the "
                "key's own handling worst %5.2f ms; longest turn of the event loop %5.1f ms\n",
                lines, mode, median(keyToColours),
                *std::max_element(keyToColours.begin(), keyToColours.end()),
                *std::max_element(keyHandling.begin(), keyHandling.end()), longestAlone);
    std::printf("%6d lines, %s: 80 keys 60 ms apart: %d colour passes applied while typing (%.1f "
                "per second), last key to final colours %6.1f ms, a key's own handling worst "
                "%5.2f ms, longest turn of the event loop %5.1f ms\n",
                lines, mode, appliedWhileTyping, appliedWhileTyping / typingSeconds, afterLastKey,
                worstKey, longestTurn);
    std::printf("%6d lines, %s: resident memory %.0f MB more than before the editor\n", lines, mode,
                residentMegabytes() - residentAtStart);
    std::fflush(stdout);
}

void printLoad(const char* when) {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (file.open(QIODevice::ReadOnly)) {
        std::printf("load %s: %s", when, file.readAll().constData());
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    UserDefaults::standard().registerDefaults({{QStringLiteral("UseSyntaxtHighlighting"), true}});
    UserDefaults::standard().setValue(QStringLiteral("SyntaxtHighlightThemeName"),
                                      QStringLiteral("solarized-dark"));
    // Before and after side by side: passes of highlight.js over the whole text on one thread,
    // and split over helper threads (the same colours).
    // "colours-single" or "colours-split" measures one of the two only (for the memory figure
    // of each in a process of its own).
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    printLoad("before");
    for (int lines : {2000, 40000}) {
        for (bool wholeTextPasses : {true, false}) {
            if ((mode == "colours-single" && !wholeTextPasses) ||
                (mode == "colours-split" && wholeTextPasses)) {
                continue;
            }
            measureColours(lines, wholeTextPasses);
        }
    }
    printLoad("after");
    if (mode.startsWith("colours")) {
        return 0;
    }
    const int repeat = argc > 1 ? std::max(1, std::atoi(argv[1]) / 40) : 2;
    QString words, quotes;
    for (int i = 0; i < repeat; ++i) {
        words += QStringLiteral("echo hello world from line x\n rm -f tmpfile\n");
        quotes += QStringLiteral("echo \"hello $name\" 'single' x\nls -la \"dir\"\n");
    }
    for (int lines : {2000, 40000}) {
        measure(lines, words, "typing words, 60 ms apart:", 60);
        measure(lines, quotes, "typing quotes, 60 ms apart:", 60);
        // Slow enough that the colours of each pass arrive between keys.
        measure(lines, QStringLiteral("\"x\"y\"z"), "quotes, 2.5 s apart:", 2500);
        measure(lines, words, "in the editor pane, words:", 60, true);
    }
    return 0;
}
