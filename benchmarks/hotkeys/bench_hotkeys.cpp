// Hot-key latency on X11: the time from the X server receiving a key press (sent with
// `xdotool key`) to the call of the hot key's handler, over 200 presses. Without a display it
// runs itself under a private Xvfb.
//
// The server stamps each event with its clock in whole milliseconds, which on Linux is
// CLOCK_MONOTONIC; the handler reads the same clock in microseconds. The program checks that
// the two clocks agree before it measures.

#include "AppLogger.h"
#include "HotKeyManager.h"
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
#include <unistd.h>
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

    if (!KeyboardLayout::shared().keyCode(QStringLiteral("k"))) {
        std::fprintf(stderr, "bench_hotkeys: no key \"k\" in the layout\n");
        return 1;
    }
    HotKeyManager::installHandler();
    std::vector<double> latencies;
    int calls = 0;
    const bool registered = HotKeyManager::registerHotKey(
        QStringLiteral("bench"), QStringLiteral("k"), ModifierFlags::command | ModifierFlags::shift,
        [&](const QString&, HotKeyManager::State state) {
            if (state != HotKeyManager::State::down) {
                return;
            }
            const std::int64_t now = monotonicMicroseconds();
            const std::int64_t server = serverMicroseconds(HotKeyManager::currentEventTime(), now);
            latencies.push_back((now - server) / 1000.0);
            ++calls;
        });
    if (!registered) {
        std::fprintf(stderr, "bench_hotkeys: the hot key could not be registered\n");
        return 1;
    }
    for (int i = 0; i < presses; ++i) {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"),
                      {QStringLiteral("key"), QStringLiteral("super+shift+k")});
        QElapsedTimer timer;
        timer.start();
        while ((calls <= i || xdotool.state() != QProcess::NotRunning) && timer.elapsed() < 3000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            xdotool.waitForFinished(0);
        }
        if (calls <= i) {
            std::fprintf(stderr, "bench_hotkeys: press %d was not delivered\n", i + 1);
            return 1;
        }
    }
    HotKeyManager::uninstallAll();
    std::printf("hot-key latency, X server receipt to handler, %d presses: median %.2f ms, "
                "99th percentile %.2f ms, max %.2f ms\n",
                presses, percentile(latencies, 50), percentile(latencies, 99),
                *std::max_element(latencies.begin(), latencies.end()));
    std::printf("(server time stamps are whole milliseconds: each figure may be up to 1 ms "
                "high)\n");
    return 0;
}
