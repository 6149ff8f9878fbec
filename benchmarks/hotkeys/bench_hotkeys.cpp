// Hot-key latency on X11: the time from the X server receiving a key press (sent with
// `xdotool key`) to the call of the hot key's handler, over 200 presses, and the same for a
// key held for a second (so that the server repeats it), with the count of presses that the
// holds gave the handler (one per hold). Without a display it runs itself under a private Xvfb.
//
// The server stamps each event with its clock in whole milliseconds, which on Linux is
// CLOCK_MONOTONIC; the handler reads the same clock in microseconds. The program checks that
// the two clocks agree before it measures.

#include "AppLogger.h"
#include "HotKeyManager.h"
#include "HotKeyPlatform.h"
#include "KeyboardLayout.h"
#include "ModifierFlags.h"
#include "X11Session.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <unistd.h>
#include <utility>
#include <vector>
#include <xcb/xcb.h>

namespace {

std::int64_t monotonicMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// The server's time stamp (32-bit milliseconds) as microseconds on our clock's scale.
std::int64_t serverMicroseconds(std::uint32_t stamp, std::int64_t near) {
    const std::int64_t nearMs = near / 1000;
    std::int64_t ms = (nearMs & ~std::int64_t(0xFFFFFFFF)) | stamp;
    if (ms - nearMs > 0x7FFFFFFF) {
        ms -= std::int64_t(1) << 32;
    } else if (nearMs - ms > 0x7FFFFFFF) {
        ms += std::int64_t(1) << 32;
    }
    return ms * 1000;
}

// Changes a property and reads the server's time stamp of the change: answers the smallest
// and largest difference between the server's stamp and our clock around the request (ms).
bool checkClocks(double* low, double* high) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        return false;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, 0, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    xcb_flush(c);
    *low = 1e9;
    *high = -1e9;
    for (int i = 0; i < 50; ++i) {
        const std::int64_t before = monotonicMicroseconds();
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            1, "x");
        xcb_flush(c);
        xcb_generic_event_t* event = nullptr;
        while ((event = xcb_wait_for_event(c))) {
            if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
                break;
            }
            std::free(event);
        }
        const std::int64_t after = monotonicMicroseconds();
        if (!event) {
            break;
        }
        const auto stamp = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
        std::free(event);
        const std::int64_t server = serverMicroseconds(stamp, before);
        *low = std::min(*low, (server - after) / 1000.0);
        *high = std::max(*high, (server - before) / 1000.0);
    }
    xcb_disconnect(c);
    return true;
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const std::size_t index =
        std::min(values.size() - 1, std::size_t(p / 100.0 * double(values.size() - 1) + 0.5));
    return values[index];
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::vector<char*> args{const_cast<char*>(TARNWICK_WITH_XVFB), const_cast<char*>("--")};
        for (int i = 0; i < argc; ++i) {
            args.push_back(argv[i]);
        }
        args.push_back(nullptr);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        execv(args[0], args.data());
        std::perror("with-xvfb.sh");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    AppLogger::setLevel(LogLevel::error);
    const int presses = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;

    double low = 0, high = 0;
    if (!checkClocks(&low, &high)) {
        std::fprintf(stderr, "bench_hotkeys: cannot reach the X server\n");
        return 1;
    }
    std::printf("server clock minus CLOCK_MONOTONIC around a request: %.2f to %.2f ms\n", low,
                high);
    if (low < -50 || high > 50) {
        std::printf("the server's clock is not CLOCK_MONOTONIC here; no latency figures\n");
        return 1;
    }

    KeyboardLayout::setSharedBackend(HotKeyPlatform::makeKeymapBackend());
    HotKeyManager::setBackend(HotKeyPlatform::makeHotKeyBackend());
    if (!KeyboardLayout::shared().keyCode(QStringLiteral("k"))) {
        std::fprintf(stderr, "bench_hotkeys: no key \"k\" in the layout\n");
        return 1;
    }
    HotKeyManager::installHandler();
    std::vector<double> latencies;
    std::vector<double> releaseLatencies;
    int calls = 0;
    int releases = 0;
    const bool registered = HotKeyManager::registerHotKey(
        QStringLiteral("bench"), QStringLiteral("k"), ModifierFlags::command | ModifierFlags::shift,
        [&](const QString&, HotKeyManager::State state) {
            const std::int64_t now = monotonicMicroseconds();
            const std::int64_t server = serverMicroseconds(HotKeyManager::currentEventTime(), now);
            if (state == HotKeyManager::State::down) {
                latencies.push_back((now - server) / 1000.0);
                ++calls;
            } else {
                releaseLatencies.push_back((now - server) / 1000.0);
                ++releases;
            }
        });
    if (!registered) {
        std::fprintf(stderr, "bench_hotkeys: the hot key could not be registered\n");
        return 1;
    }
    // Runs xdotool and handles events until it has ended and `done` holds.
    const auto drive = [](const QStringList& arguments, const std::function<bool()>& done) {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), arguments);
        QElapsedTimer timer;
        timer.start();
        while ((!done() || xdotool.state() != QProcess::NotRunning) && timer.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            xdotool.waitForFinished(0);
        }
        return done();
    };
    for (int i = 0; i < presses; ++i) {
        if (!drive({QStringLiteral("key"), QStringLiteral("super+shift+k")},
                   [&] { return calls > i && releases > i; })) {
            std::fprintf(stderr, "bench_hotkeys: press %d was not delivered\n", i + 1);
            return 1;
        }
    }
    const std::vector<double> tapped = std::exchange(latencies, {});
    const std::vector<double> tapReleases = std::exchange(releaseLatencies, {});
    // Held past the server's auto-repeat delay, so that the key repeats while down.
    const int holds = std::max(5, presses / 10);
    calls = 0;
    releases = 0;
    for (int i = 0; i < holds; ++i) {
        if (!drive({QStringLiteral("keydown"), QStringLiteral("super+shift+k"),
                    QStringLiteral("sleep"), QStringLiteral("1"), QStringLiteral("keyup"),
                    QStringLiteral("k"), QStringLiteral("keyup"), QStringLiteral("super+shift")},
                   [&] { return releases > i; })) {
            std::fprintf(stderr, "bench_hotkeys: hold %d was not released\n", i + 1);
            return 1;
        }
    }
    HotKeyManager::uninstallAll();
    const auto print = [](const char* what, int count, const std::vector<double>& values) {
        std::printf("%s, %d: median %.2f ms, 99th percentile %.2f ms, max %.2f ms\n", what, count,
                    percentile(values, 50), percentile(values, 99),
                    *std::max_element(values.begin(), values.end()));
    };
    print("hot-key latency, X server receipt to handler, presses", presses, tapped);
    print("release latency, X server receipt to handler, presses", presses, tapReleases);
    print("held key (1 s), press to handler, holds", holds, latencies);
    print("held key (1 s), release to handler, holds", holds, releaseLatencies);
    std::printf("held key: %d holds gave %d presses and %d releases to the handler\n", holds, calls,
                releases);
    std::printf("(server time stamps are whole milliseconds: each figure may be up to 1 ms "
                "high)\n");
    return 0;
}
