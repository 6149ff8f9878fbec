// Keystroke-to-repaint latency of the code editor while typing into large shell scripts.
//
// Keys are sent at a steady typing rate (one every 60 ms, a fast typist, or slowly, so that
// the colours of every pass are applied between keys); the latency of a
// keystroke runs from the moment it was due until the editor's viewport has been repainted
// with it, so time that the main thread spends on anything else (applying colours from the
// worker, for example) counts too.
//
// Usage: bench_editor_typing [keystrokes]   (QT_QPA_PLATFORM=offscreen works)

#include "EditScriptViewController.h"
#include "HVCodeEditorSyntaxtHighlighter.h"
#include "HVCodeEditorTextView.h"
#include "ScriptsManager.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QElapsedTimer>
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

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    UserDefaults::standard().registerDefaults({{QStringLiteral("UseSyntaxtHighlighting"), true}});
    UserDefaults::standard().setValue(QStringLiteral("SyntaxtHighlightThemeName"),
                                      QStringLiteral("solarized-dark"));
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
