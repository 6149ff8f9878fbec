// Filters a library of 1,000 scripts (names, categories, 1 KB texts) as a user types, one
// keystroke at a time, and prints the time per keystroke.
#include "RunStatistics.h"
#include "ScriptMatcher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

// Builds 1,000 synthetic scripts and one matcher over them, then replays three search texts as
// growing prefixes, 20 rounds each. Every timed match also calls back into the run statistics for
// a script's frecency, so that cost is part of the figures.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList words = {"backup", "deploy", "clean",  "sync", "build", "check", "mount",
                               "photos", "logs",   "docker", "net",  "mail",  "home",  "db"};
    ScriptList scripts;
    RunStatistics statistics(QString{});
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 1000; ++i) {
        // The differing divisors vary the word pairs, and the number keeps names unique: script 15
        // is "deploy clean15", in category "check".
        const QString name = words.at(i % words.size()) + QLatin1Char(' ') +
                             words.at((i / 7) % words.size()) + QString::number(i);
        QString content = QStringLiteral("#!/bin/sh\n");
        while (content.size() < 1024) {
            content += QStringLiteral("echo step %1 of %2\n").arg(content.size()).arg(name);
        }
        ScriptPtr script = Script::create(name, content, false);
        script->setCategory(words.at((i / 3) % words.size()));
        scripts.append(script);
        // Every fifth script gets one recorded start, 0 to 35 days back: script 45 was started 5
        // days ago.
        if (i % 5 == 0) {
            statistics.recordStart(script->id(), now.addDays(-(i % 40)));
        }
    }
    QElapsedTimer build;
    build.start();
    const ScriptMatcher matcher(scripts);
    std::printf("index of 1000 scripts built in %.2f ms\n", build.nsecsElapsed() / 1e6);

    for (const QString& typed :
         {QStringLiteral("backup home"), QStringLiteral("dplsync"), QStringLiteral("step 9")}) {
        std::vector<double> times;
        // Indexed by prefix length, so slot 0 stays unused.
        std::vector<double> worst(static_cast<size_t>(typed.size()) + 1, 0.0);
        qsizetype results = 0;
        for (int round = 0; round < 20; ++round) {
            for (qsizetype length = 1; length <= typed.size(); ++length) {
                QElapsedTimer timer;
                timer.start();
                const auto matches = matcher.match(typed.left(length), [&](const QString& id) {
                    // The same fixed time as for the recorded starts, so that scores do not drift
                    // between rounds.
                    return statistics.frecency(id, now);
                });
                times.push_back(timer.nsecsElapsed() / 1e6);
                // The first round is left out here but stays in the overall times, so the printed
                // maximum can exceed all of these.
                if (round > 0) {
                    worst[static_cast<size_t>(length)] =
                        std::max(worst[static_cast<size_t>(length)], times.back());
                }
                results = matches.size();
            }
        }
        // Sorted only after the last round, since the loop takes the last element as the newest
        // time; from here it is the largest.
        std::sort(times.begin(), times.end());
        std::printf("typing \"%s\" over 1000 scripts: median %.3f ms, max %.3f ms per keystroke "
                    "(%lld matches at the end)\n",
                    qPrintable(typed), times[times.size() / 2], times.back(),
                    static_cast<long long>(results));
        std::printf("  worst per prefix length after the first round:");
        for (qsizetype length = 1; length <= typed.size(); ++length) {
            std::printf(" %.2f", worst[static_cast<size_t>(length)]);
        }
        std::printf(" ms\n");
    }
    return 0;
}
