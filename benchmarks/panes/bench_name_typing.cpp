// Typing into the editor pane's name field with a large library: how long the GUI thread is
// busy per keystroke, and how often the library file is replaced meanwhile.
//
// A key is sent every 40 ms (a fast typist). A keystroke's time is the handling of the key
// itself plus everything the event loop does before the next key is due (a save that a timer
// starts counts too); the loop's idle waiting does not count. The library has 10,000 records of
// 2 KB each (a 22 MB file).
//
// Usage: bench_name_typing [keystrokes] [records]   (QT_QPA_PLATFORM=offscreen works)

#include "EditScriptViewController.h"
#include "ScriptsManager.h"
#include "UserDefaults.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <set>
#include <sys/stat.h>
#include <vector>

namespace {

// The time the event loop spends between waking up and going back to wait.
class BusyMeter {
public:
    explicit BusyMeter(QAbstractEventDispatcher* dispatcher) {
        clock.start();
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &context, [this] {
            if (awakeSince < 0) {
                awakeSince = clock.nsecsElapsed();
            }
        });
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &context, [this] {
            if (awakeSince >= 0) {
                busy += clock.nsecsElapsed() - awakeSince;
                awakeSince = -1;
            }
        });
    }
    qint64 take() {
        if (awakeSince >= 0) {
            busy += clock.nsecsElapsed() - awakeSince;
            awakeSince = clock.nsecsElapsed();
        }
        return std::exchange(busy, 0);
    }

private:
    QObject context;
    QElapsedTimer clock;
    qint64 awakeSince = -1;
    qint64 busy = 0;
};

// Which file is in place: a replaced file has another inode or, when the number is reused,
// another change time.
std::optional<std::pair<ino_t, qint64>> fileIdentity(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return std::nullopt;
    }
    return std::pair<ino_t, qint64>(st.st_ino,
                                    qint64(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec);
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto index = std::min(values.size() - 1, static_cast<size_t>(values.size() * fraction));
    return values[index];
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    UserDefaults::resetStandard();
    const int keystrokes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const int records = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10000;
    constexpr int intervalMs = 40;
    const QString library = home.path() + "/io.tarnwick.Tarnwick/Tarnwick.json";

    std::vector<double> perKey;
    std::set<std::pair<ino_t, qint64>> files;
    QString typed;
    {
        ScriptsManager store;
        const QString text = QString(2048 - 10, QLatin1Char('x')).replace(64, 1, QLatin1Char('\n'));
        ScriptList list;
        for (int i = 0; i < records; ++i) {
            auto s = Script::create(QStringLiteral("Script %1").arg(i), text, false);
            s->setCategory(QStringLiteral("Category %1").arg(i % 10));
            list << s;
        }
        store.scripts.set(list);
        store.saveScripts();
        const ScriptPtr edited = list.at(records / 2);

        auto pane = std::make_unique<EditScriptViewController>(edited);
        pane->setScriptsManager(&store);
        pane->resize(900, 600);
        pane->show();
        if (!QTest::qWaitForWindowExposed(pane.get())) {
            std::printf("window not exposed\n");
        }
        QLineEdit* name = pane->nameTextField();
        name->setFocus();
        name->setCursorPosition(name->text().size());
        QTest::qWait(1500); // whatever the set-up started is over

        BusyMeter meter(QAbstractEventDispatcher::instance());
        QElapsedTimer clock;
        clock.start();
        qint64 due = clock.nsecsElapsed();
        if (const auto first = fileIdentity(library)) {
            files.insert(*first);
        }
        for (int i = 0; i < keystrokes; ++i) {
            const QChar letter = QChar(QLatin1Char('a' + i % 26));
            meter.take();
            QElapsedTimer key;
            key.start();
            QTest::keyClick(name, letter.toLatin1());
            qint64 busy = key.nsecsElapsed();
            typed += letter;
            meter.take();
            // Serve the event loop until the next key is due.
            due += qint64(intervalMs) * 1'000'000;
            const qint64 wait = (due - clock.nsecsElapsed()) / 1'000'000;
            if (wait > 0) {
                QEventLoop loop;
                QTimer::singleShot(int(wait), &loop, &QEventLoop::quit);
                loop.exec();
            } else {
                QCoreApplication::processEvents();
            }
            busy += meter.take();
            perKey.push_back(static_cast<double>(busy) / 1e6);
            if (const auto now = fileIdentity(library)) {
                files.insert(*now);
            }
        }
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        std::printf("%d records, %d keystrokes %d ms apart over %.1f s: GUI thread per keystroke "
                    "median %.2f ms, p95 %.2f ms, max %.2f ms; the library file was replaced "
                    "%zu times while typing (as seen after each keystroke)\n",
                    records, keystrokes, intervalMs, seconds, percentile(perKey, 0.5),
                    percentile(perKey, 0.95), *std::max_element(perKey.begin(), perKey.end()),
                    files.size() - 1);
        pane.reset();
    }
    // The store is gone: whatever it had to write is in the file now.
    QFile file(library);
    const bool saved =
        file.open(QIODevice::ReadOnly) &&
        file.readAll().contains(
            ("\"name\":\"Script " + QString::number(records / 2) + typed + "\"").toUtf8());
    std::printf("the last name typed is %s\n", saved ? "in the file" : "NOT in the file");
    return saved ? 0 : 1;
}
