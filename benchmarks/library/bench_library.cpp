// Saves and loads libraries of 1,000 and 10,000 records of 2 KB each and prints the times (a save
// until its file is written, and the part of it on the calling thread).
#include "ScriptsManager.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Times the store's save and load at two library sizes, working in a temporary home. Seven rounds
// per size encode the records alone, save them and wait for the write, then read the file back
// through a second store. That reader depends on the file, so it may load only after the flush.
// The medians come from sorted copies, which must not be empty; for seven samples the value is the
// fourth.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    // Set before any store exists, so that the library is written to and read from the temporary
    // directory.
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    UserDefaults::resetStandard();

    // The replacement swaps one character for a line break, so the text stays 2038 characters
    // long.
    const QString text = QString(2048 - 10, QLatin1Char('x')).replace(64, 1, QLatin1Char('\n'));
    for (int count : {1000, 10000}) {
        ScriptsManager store;
        ScriptList list;
        for (int i = 0; i < count; ++i) {
            auto s = Script::create(QStringLiteral("Script %1").arg(i), text, false);
            s->setCategory(QStringLiteral("Category %1").arg(i % 10));
            list << s;
        }
        store.scripts.set(list);
        std::vector<double> saves, loads, encodes, onGuiThread;
        for (int round = 0; round < 7; ++round) {
            QElapsedTimer t;
            t.start();
            QByteArray encoded;
            for (const auto& s : store.scripts()) {
                s->encode(encoded);
            }
            encodes.push_back(t.nsecsElapsed() / 1e6);
            t.restart();
            store.saveScripts();
            // The timer keeps running after this reading, so the figure for the whole save below
            // includes this part.
            onGuiThread.push_back(t.nsecsElapsed() / 1e6);
            store.flushSaves(); // the whole save: the writer's encoding and write too
            saves.push_back(t.nsecsElapsed() / 1e6);
            ScriptsManager reader;
            t.restart();
            reader.loadScripts(false);
            loads.push_back(t.nsecsElapsed() / 1e6);
            // A short or failed load would give a flattering time, so a wrong count ends the run.
            if (reader.scripts().size() != count) {
                std::fprintf(stderr, "load answered %lld records\n",
                             static_cast<long long>(reader.scripts().size()));
                return 1;
            }
        }
        const auto size = QFileInfo(home.path() + "/io.tarnwick.Tarnwick/Tarnwick.json").size();
        std::printf("%6d records (%.1f MB file): save median %.1f ms (min %.1f; of which encoding "
                    "%.1f ms; on the calling thread %.1f ms), "
                    "load median %.1f ms (min %.1f)\n",
                    count, size / 1e6, median(saves), *std::min_element(saves.begin(), saves.end()),
                    median(encodes), median(onGuiThread), median(loads),
                    *std::min_element(loads.begin(), loads.end()));
    }
    return 0;
}
