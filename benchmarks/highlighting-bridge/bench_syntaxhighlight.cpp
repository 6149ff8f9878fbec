// Figures of the highlight.js bridge, on shell scripts of the system (concatenated, cut to 20 KB
// and to 1 MB):
//  1. SyntaxHighlight::highlightRanges (highlight.js in JavaScriptCore building its token tree,
//     the spans read off it, the range list) against Node running hljs.highlight (with its HTML)
//     of the same bundle on the same texts, and the ratio of the two;
//  2. the same highlight.js call alone in JavaScriptCore, timed in alternation with the bridge,
//     so that the bridge's own share (reading the spans, the range list) shows; and the former
//     path, highlight.js's HTML and its parse;
//  3. engine start-up, and the resident memory after making and ending many engines;
//  4. a whole pass split over helper threads against a single pass on the 1 MB text.
// Usage: bench_syntaxhighlight [rounds-20k] [rounds-1m] [engines]

#include "../ProcessMemory.h"
#include "BuiltInThemes.h"
#include "HighlightedHTMLParser.h"
#include "JSCScriptContext.h"
#include "ParallelHighlight.h"
#include "SyntaxHighlight.h"
#include "hljs/HighlightScripts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Shell scripts of the system in a fixed order: files that start with a shell's interpreter line.
QByteArray systemShellScripts(qsizetype wanted) {
    QStringList files;
    for (const char* folder : {"/usr/bin", "/usr/sbin", "/etc", "/usr/share", "/usr/lib"}) {
        QDirIterator it(QString::fromLatin1(folder), QDir::Files | QDir::NoSymLinks,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            files << it.next();
        }
    }
    files.sort();
    QByteArray text;
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray head = file.read(32);
        if (!head.startsWith("#!/bin/sh") && !head.startsWith("#!/bin/bash") &&
            !head.startsWith("#! /bin/sh") && !head.startsWith("#!/usr/bin/env bash")) {
            continue;
        }
        QByteArray content = head + file.readAll();
        // Only text: a binary file with a shell header would not be a script to highlight.
        if (content.contains('\0') || QString::fromUtf8(content).toUtf8() != content) {
            continue;
        }
        text += content;
        if (!text.endsWith('\n')) {
            text += '\n';
        }
        if (text.size() >= wanted) {
            break;
        }
    }
    return text;
}

// The first `size` bytes of `text`, cut back to the end of a line.
QString cutAtLine(const QByteArray& text, qsizetype size) {
    QByteArray part = text.left(size);
    const qsizetype lastNewline = part.lastIndexOf('\n');
    if (lastNewline > 0) {
        part.truncate(lastNewline + 1);
    }
    return QString::fromUtf8(part);
}

// Node loads the bundle into its own global scope (as a script, like JavaScriptCore does) and
// prints the median time of hljs.highlight for each file, in milliseconds.
const char* nodeScript = R"(
const fs = require("fs"), vm = require("vm");
const [bundle, warm, rounds, ...files] = process.argv.slice(2);
console.warn = console.log = () => {};
vm.runInThisContext(fs.readFileSync(bundle, "utf8"));
const out = [];
for (const [index, file] of files.entries()) {
  const code = fs.readFileSync(file, "utf8");
  const time = () => { const s = process.hrtime.bigint(); hljs.highlight("bash", code, false);
                       return Number(process.hrtime.bigint() - s) / 1e6; };
  const warmUp = Number(warm.split(",")[index]), n = Number(rounds.split(",")[index]);
  for (let i = 0; i < warmUp; i++) time();
  const times = [];
  for (let i = 0; i < n; i++) times.push(time());
  times.sort((a, b) => a - b);
  out.push(n % 2 ? times[(n - 1) / 2] : (times[n / 2 - 1] + times[n / 2]) / 2);
}
process.stdout.write(JSON.stringify(out));
)";

struct Text {
    const char* label;
    QString code;
    int warmUp;
    int rounds;
};

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    const int rounds20k = argc > 1 ? std::max(1, atoi(argv[1])) : 21;
    const int rounds1m = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const int engines = argc > 3 ? std::max(1, atoi(argv[3])) : 20;

    const QByteArray scripts = systemShellScripts(1024 * 1024 + 4096);
    if (scripts.size() < 20 * 1024) {
        std::fprintf(stderr, "not enough shell scripts on this system (%lld bytes)\n",
                     static_cast<long long>(scripts.size()));
        return 1;
    }
    std::vector<Text> texts = {{"20 KB", cutAtLine(scripts, 20 * 1024), 3, rounds20k},
                               {"1 MB", cutAtLine(scripts, 1024 * 1024), 1, rounds1m}};
    for (const auto& text : texts) {
        std::printf("%-6s text: %lld UTF-16 units, %lld lines\n", text.label,
                    static_cast<long long>(text.code.size()),
                    static_cast<long long>(text.code.count(QLatin1Char('\n'))));
    }

    // The editor's theme: a built-in one with the editor's font.
    ThemeAttributes theme =
        BuiltInThemes::theme(QStringLiteral("solarized-dark")).value_or(ThemeAttributes());
    theme.fontName = QStringLiteral("Monaco");

    // 1. and 2. The bridge, and highlight.js alone in JavaScriptCore (answering its HTML as text)
    //    in a context of its own. The two are timed in alternation, round by round, so that both
    //    see the same machine; the bridge's own cost is the median of the per-round differences.
    // The first engine of the process opens JavaScriptCore (the program opens it at its first
    // highlighting call too); a second one only evaluates the bundle.
    const auto loadStart = Clock::now();
    SyntaxHighlight engine;
    const double loadMs = millisecondsSince(loadStart);
    const auto secondStart = Clock::now();
    { SyntaxHighlight second; }
    const double secondMs = millisecondsSince(secondStart);
    JSCScriptContext context({});
    context.evaluate("globalThis.console = { log() {}, warn() {}, error() {} };");
    context.evaluate(HighlightScripts::bundle());
    const JSCScriptValue hljs = context.global("hljs");
    // highlight.js as the bridge runs it: building its token tree, without the HTML.
    JSCScriptContext treeContext({});
    treeContext.evaluate("globalThis.console = { log() {}, warn() {}, error() {} };");
    treeContext.evaluate(HighlightScripts::bundle());
    treeContext.evaluate(HighlightScripts::helper());
    const JSCScriptValue treeHljs = treeContext.global("hljs");

    std::vector<double> ours;
    std::vector<double> jscAlone;
    std::vector<double> jscTree;
    std::vector<double> bridgeCost;
    std::vector<double> parseMs;
    std::vector<qsizetype> rangeCounts;
    for (const auto& text : texts) {
        qsizetype count = 0;
        auto bridge = [&] {
            count = engine.highlightRanges(text.code, QStringLiteral("bash"), theme).size();
        };
        auto alone = [&] {
            const std::array arguments{context.string(QStringLiteral("bash")),
                                       context.string(text.code), context.boolean(false)};
            (void)hljs.invokeMethod("highlight", arguments).property("value").toText();
        };
        auto tree = [&] {
            const std::array arguments{treeContext.string(QStringLiteral("bash")),
                                       treeContext.string(text.code), treeContext.boolean(false)};
            (void)treeHljs.invokeMethod("highlight", arguments);
        };
        for (int i = 0; i < text.warmUp; ++i) {
            bridge();
            alone();
            tree();
        }
        std::vector<double> bridgeTimes, aloneTimes, treeTimes, differences;
        for (int i = 0; i < text.rounds; ++i) {
            auto start = Clock::now();
            bridge();
            bridgeTimes.push_back(millisecondsSince(start));
            start = Clock::now();
            alone();
            aloneTimes.push_back(millisecondsSince(start));
            start = Clock::now();
            tree();
            treeTimes.push_back(millisecondsSince(start));
            differences.push_back(bridgeTimes.back() - treeTimes.back());
        }
        // The HTML parse on its own (it is part of the bridge's cost).
        const QString html =
            hljs.invokeMethod("highlight",
                              std::array{context.string(QStringLiteral("bash")),
                                         context.string(text.code), context.boolean(false)})
                .property("value")
                .toText()
                .value_or(QString());
        std::vector<double> parseTimes;
        for (int i = 0; i < text.rounds; ++i) {
            QString buffer;
            const auto start = Clock::now();
            (void)parseHighlightedHTML(html, buffer);
            parseTimes.push_back(millisecondsSince(start));
        }
        parseMs.push_back(median(parseTimes));
        ours.push_back(median(bridgeTimes));
        jscAlone.push_back(median(aloneTimes));
        jscTree.push_back(median(treeTimes));
        bridgeCost.push_back(median(differences));
        rangeCounts.push_back(count);
    }

    // 3. Node on the same texts and the same bundle.
    std::vector<double> node;
    QTemporaryDir folder;
    const QString nodeProgram = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (!nodeProgram.isEmpty() && folder.isValid()) {
        auto writeFile = [&](const QString& name, const QByteArray& data) {
            QFile file(folder.filePath(name));
            return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
        };
        const auto bundle = HighlightScripts::bundle();
        bool written = writeFile(QStringLiteral("bench.js"), nodeScript) &&
                       writeFile(QStringLiteral("bundle.js"),
                                 QByteArray(bundle.data(), qsizetype(bundle.size())));
        QStringList arguments = {folder.filePath(QStringLiteral("bench.js")),
                                 folder.filePath(QStringLiteral("bundle.js"))};
        QStringList warm, rounds;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const QString name = QStringLiteral("text%1.sh").arg(i);
            written = written && writeFile(name, texts[i].code.toUtf8());
            warm << QString::number(texts[i].warmUp);
            rounds << QString::number(texts[i].rounds);
        }
        arguments << warm.join(QLatin1Char(',')) << rounds.join(QLatin1Char(','));
        for (std::size_t i = 0; i < texts.size(); ++i) {
            arguments << folder.filePath(QStringLiteral("text%1.sh").arg(i));
        }
        QProcess process;
        process.start(nodeProgram, arguments);
        if (written && process.waitForFinished(600000) && process.exitCode() == 0) {
            const auto result = QJsonDocument::fromJson(process.readAllStandardOutput()).array();
            for (const auto& value : result) {
                node.push_back(value.toDouble());
            }
        } else {
            std::fprintf(stderr, "node failed: %s\n", process.readAllStandardError().constData());
        }
    } else {
        std::fprintf(stderr, "node not found: no comparison\n");
    }

    std::printf("\nengine start-up: %.1f ms for the first engine (opening JavaScriptCore and "
                "evaluating the bundle), %.1f ms for the next (the bundle only)\n\n",
                loadMs, secondMs);
    std::printf("%-6s %8s %16s %13s %16s %13s %14s %7s\n", "text", "ranges", "highlightRanges",
                "hljs, tree", "bridge (share)", "hljs, HTML", "hljs in Node", "ratio");
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const double nodeMs = i < node.size() ? node[i] : 0.0;
        std::printf("%-6s %8lld %13.1f ms %10.1f ms %7.1f ms (%3.0f%%) %10.1f ms", texts[i].label,
                    static_cast<long long>(rangeCounts[i]), ours[i], jscTree[i], bridgeCost[i],
                    100.0 * bridgeCost[i] / jscTree[i], jscAlone[i]);
        if (nodeMs > 0) {
            std::printf(" %11.1f ms %7.2f\n", nodeMs, ours[i] / nodeMs);
        } else {
            std::printf(" %14s %7s\n", "-", "-");
        }
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::printf("%-6s the former path: hljs with its HTML %.1f ms + the HTML parse %.1f ms\n",
                    texts[i].label, jscAlone[i], parseMs[i]);
    }
    std::printf(
        "(medians of %d and %d rounds; hljs, tree: hljs.highlight in JSC building its token tree "
        "as the bridge runs it;\n hljs, HTML: the same with highlight.js's HTML; bridge = "
        "highlightRanges - hljs, tree, per round; share = bridge / hljs, tree;\n ratio = "
        "highlightRanges / Node's hljs.highlight with its HTML)\n",
        rounds20k, rounds1m);

    // 4. A whole pass split over helper threads (the same ranges) against a single pass on the
    //    1 MB text, in alternation.
    {
        const QString& code = texts.back().code;
        const double residentBefore = residentMegabytes();
        ParallelHighlight parallel(ParallelHighlight::defaultParts());
        std::vector<double> single, split;
        ParallelHighlight::Statistics statistics;
        bool same = true;
        for (int i = -1; i < rounds1m; ++i) {
            auto start = Clock::now();
            const QList<HighlightRange> whole =
                engine.highlightRanges(code, QStringLiteral("bash"), theme);
            const double singleMs = millisecondsSince(start);
            start = Clock::now();
            const QList<HighlightRange> parts =
                parallel.highlightRanges(engine, code, QStringLiteral("bash"), theme);
            const double splitMs = millisecondsSince(start);
            statistics = parallel.lastStatistics();
            same = same && parts.size() == whole.size();
            if (i >= 0) { // the first round makes the helpers' engines
                single.push_back(singleMs);
                split.push_back(splitMs);
            }
        }
        std::printf("\n1 MB, a whole pass: single %.1f ms, split over %d parts %.1f ms (%d "
                    "continued, %d from second starts%s; medians of %d)\n",
                    median(single), statistics.parts, median(split), statistics.continuations,
                    statistics.alternatives, same ? "" : "; RANGE COUNTS DIFFER", rounds1m);
        std::printf("  resident memory: %.1f MB more with the helpers' engines\n",
                    residentMegabytes() - residentBefore);
    }

    // Engines made and ended one after the other must not add up.
    const double before = residentMegabytes();
    double afterFirst = before;
    for (int i = 0; i < engines; ++i) {
        SyntaxHighlight temporary;
        (void)temporary.highlightRanges(texts[0].code, QStringLiteral("bash"), theme);
        if (i == 0) {
            afterFirst = residentMegabytes();
        }
    }
    const double after = residentMegabytes();
    std::printf("\nresident memory: %.1f MB before, %.1f MB after one more engine, %.1f MB after "
                "%d engines made and ended in turn\n",
                before, afterFirst, after, engines);
    return 0;
}
