/*
 * Sends text and raw bytes to file descriptors and readies those descriptors for it. Text is
 * converted to UTF-8 and then goes through the same loop as raw bytes, which carries on after
 * partial writes. Fields of tab-separated lines pass through one escaping function, so that their
 * content cannot split a line.
 */
#include "Console.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void writeAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return; // a closed terminal or pipe: nothing more can be told
        }
        // The kernel may take fewer bytes than asked: with 10 to send and 4 taken, the next round
        // starts at the fifth byte and sends the other 6.
        data += written;
        left -= written;
    }
}

QString escapedText(const QString& field) {
    QString text;
    text.reserve(field.size());
    for (const QChar c : field) {
        // The backslash is escaped as well, so that a real tab (\t) stays distinct from a
        // backslash followed by a t (\\t).
        if (c == QLatin1Char('\\')) {
            text += QLatin1String("\\\\");
        } else if (c == QLatin1Char('\t')) {
            text += QLatin1String("\\t");
        } else if (c == QLatin1Char('\n')) {
            text += QLatin1String("\\n");
        } else if (c == QLatin1Char('\r')) {
            text += QLatin1String("\\r");
        } else {
            text += c;
        }
    }
    return text;
}

} // namespace

QString Console::escapedField(const QString& field) {
    return escapedText(field);
}

void Console::write(int fd, const QByteArray& bytes) {
    writeAll(fd, bytes);
}

void Console::enlargeOutputPipe() {
    constexpr int pipeSize = 1024 * 1024;
    struct stat status {};
    if (::fstat(STDOUT_FILENO, &status) != 0 || !S_ISFIFO(status.st_mode)) {
        return;
    }
    const int size = ::fcntl(STDOUT_FILENO, F_GETPIPE_SZ);
    // A failed query gives -1, which leaves the pipe as it is.
    if (size >= 0 && size < pipeSize) {
        ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, pipeSize);
    }
}

int Console::openOutput(int fd) {
    if (::fcntl(fd, F_GETFD) >= 0) {
        return fd;
    }
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    return null >= 0 ? null : fd;
}

void Console::out(const QString& text) {
    writeAll(STDOUT_FILENO, text.toUtf8());
}

void Console::error(const QString& message) {
    writeAll(STDERR_FILENO, (QStringLiteral("tarnwick: ") + message + QLatin1Char('\n')).toUtf8());
}

QString Console::listLine(const DBusScriptInfo& info) {
    return escapedText(info.id) + QLatin1Char('\t') + escapedText(info.name) + QLatin1Char('\t') +
           escapedText(info.category) + QLatin1Char('\t') +
           (info.builtIn ? QLatin1String("built-in") : QLatin1String("user")) + QLatin1Char('\n');
}
