// A desktop notification service for trying the program by hand: it takes
// org.freedesktop.Notifications on the session bus, prints each notification it is asked to
// show as one line ("NOTIFY <id> <summary> | <body with \n for line ends>"), and reads
// commands from its standard input: "click <id>" (the user clicks the notification) and
// "close <id>".
//
// Usage (on a private bus, for example under tests/support/with-xvfb.sh --dbus):
//   notification_recorder < commands
#include "RecordingNotificationService.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    RecordingNotificationService service({QStringLiteral("actions"), QStringLiteral("body")},
                                         QStringLiteral("notification-recorder"));
    if (!service.start()) {
        std::fprintf(stderr, "notification_recorder: cannot take the service's name\n");
        return 1;
    }
    std::printf("READY\n");
    std::fflush(stdout);

    // Each new call is printed once the service has answered it.
    qsizetype printed = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (; printed < service.calls.size(); ++printed) {
            const auto& call = service.calls.at(printed);
            QString body = call.body;
            body.replace(QLatin1Char('\n'), QLatin1String("\\n"));
            std::printf("NOTIFY %u %s | %s\n", call.id, qPrintable(call.summary), qPrintable(body));
            std::fflush(stdout);
        }
    });
    poll.start(20);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, n);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QList<QByteArray> words = pending.left(end).trimmed().split(' ');
            pending.remove(0, end + 1);
            if (words.size() == 2 && words[0] == "click") {
                service.click(words[1].toUInt());
            } else if (words.size() == 2 && words[0] == "close") {
                service.close(words[1].toUInt());
            }
        }
    });
    return app.exec();
}
