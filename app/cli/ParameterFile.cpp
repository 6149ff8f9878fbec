#include "ParameterFile.h"

#include "UniqueFd.h"

#include <QFile>
#include <QStringDecoder>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

QString quoted(const QString& text) {
    return QStringLiteral("\u201C") + text + QStringLiteral("\u201D");
}

// The terminal's settings while echo is off, for the signal handler to put back.
struct termios savedTerminal {};
volatile sig_atomic_t echoIsOff = 0;

void restoreAndReraise(int signalNumber) {
    if (echoIsOff) {
        tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    }
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

// Echo off on standard input for the lifetime of the object; Ctrl-C or a hang-up meanwhile
// still leaves the terminal as it was.
class EchoOff {
public:
    EchoOff() {
        if (tcgetattr(STDIN_FILENO, &savedTerminal) != 0) {
            return;
        }
        struct sigaction action {};
        action.sa_handler = restoreAndReraise;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < std::size(watchedSignals); ++i) {
            sigaction(watchedSignals[i], &action, &previous[i]);
        }
        struct termios quiet = savedTerminal;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        echoIsOff = tcsetattr(STDIN_FILENO, TCSADRAIN, &quiet) == 0 ? 1 : 0;
        active = true;
    }
    ~EchoOff() {
        if (!active) {
            return;
        }
        if (echoIsOff) {
            tcsetattr(STDIN_FILENO, TCSADRAIN, &savedTerminal);
            echoIsOff = 0;
        }
        for (size_t i = 0; i < std::size(watchedSignals); ++i) {
            sigaction(watchedSignals[i], &previous[i], nullptr);
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    static constexpr int watchedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    struct sigaction previous[std::size(watchedSignals)]{};
    bool active = false;
};

void writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        done += n;
    }
}

enum class ReadEnd { done, failed, timedOut, tooLarge };

// Reads to the end (or, with `oneLine`, to the first line break), waiting at most `idleMs`
// for each piece when `idleMs` > 0.
ReadEnd readAll(int fd, QByteArray* into, int idleMs, bool oneLine, int* error) {
    char buffer[4096];
    for (;;) {
        if (idleMs > 0) {
            pollfd waiting{fd, POLLIN, 0};
            const int ready = ::poll(&waiting, 1, idleMs);
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready == 0) {
                return ReadEnd::timedOut;
            }
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (n < 0) {
            *error = errno;
            return ReadEnd::failed;
        }
        if (n == 0) {
            return ReadEnd::done;
        }
        into->append(buffer, n);
        if (into->size() > ParameterFile::maximumBytes) {
            return ReadEnd::tooLarge;
        }
        if (oneLine && into->endsWith('\n')) {
            return ReadEnd::done;
        }
    }
}

} // namespace

ParameterFile::Result ParameterFile::read(const QString& name, const QString& path,
                                          int idleTimeoutMs) {
    Result result;
    const bool standardInput = path == QLatin1String("-");
    const QString source = standardInput ? QStringLiteral("standard input") : quoted(path);
    const auto fail = [&](const QString& why) {
        result.error = QStringLiteral("The value of %1 could not be read from %2: %3.")
                           .arg(quoted(name), source, why);
        return result;
    };
    UniqueFd opened;
    int fd = STDIN_FILENO;
    if (!standardInput) {
        // Without blocking: a FIFO with no writer would block the open itself.
        opened = UniqueFd(::open(QFile::encodeName(path).constData(),
                                 O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (!opened) {
            return fail(QString::fromLocal8Bit(std::strerror(errno)));
        }
        fd = opened.get();
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (S_ISDIR(status.st_mode)) {
        return fail(QStringLiteral("it is a folder"));
    }
    const bool terminal = ::isatty(fd) == 1;
    // A regular file ends; anything else may keep us waiting for a writer.
    const int idle = S_ISREG(status.st_mode) || terminal ? 0 : idleTimeoutMs;
    QByteArray bytes;
    int error = 0;
    ReadEnd end = ReadEnd::done;
    if (terminal) {
        // Echo off before the prompt: what is typed once the prompt shows is never shown.
        const EchoOff quiet;
        writeAll(STDERR_FILENO, QStringLiteral("%1 (not shown): ").arg(name).toUtf8());
        end = readAll(fd, &bytes, 0, true, &error);
    } else {
        end = readAll(fd, &bytes, idle, false, &error);
    }
    switch (end) {
    case ReadEnd::failed:
        return fail(QString::fromLocal8Bit(std::strerror(error)));
    case ReadEnd::timedOut:
        return fail(QStringLiteral("nothing came in %1 s").arg(idleTimeoutMs / 1000));
    case ReadEnd::tooLarge:
        return fail(QStringLiteral("it is larger than 1 MiB"));
    case ReadEnd::done:
        break;
    }
    if (bytes.contains('\0')) {
        return fail(QStringLiteral("it holds a NUL byte, which no environment variable can carry"));
    }
    if (bytes.endsWith('\n')) {
        bytes.chop(1);
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    if (decoder.hasError()) {
        return fail(QStringLiteral("it is not UTF-8 text"));
    }
    result.value = std::move(text);
    return result;
}
