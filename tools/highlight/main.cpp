// tarnwick-highlight: runs the program's highlighter over a file and prints one JSON object per
// range, in the order in which the editor applies them.

#include "AppLogger.h"
#include "BuiltInThemes.h"
#include "FileIO.h"
#include "SyntaxHighlight.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <cstdio>
#include <memory>

namespace {

// The highlighter's records (exceptions from highlight.js among them) go to standard error.
class StandardErrorLogger : public Logger {
public:
    // The three levels differ only in the prefix that write puts before the message.
    void debug(const QString& message) override { write("debug", message); }
    void info(const QString& message) override { write("info", message); }
    void error(const QString& message) override { write("error", message); }

private:
    // Keeps the records off standard output, which carries only results, so a caller can pipe the
    // JSON lines on while the records still show.
    static void write(const char* type, const QString& message) {
        std::fprintf(stderr, "%s: %s\n", type, message.toUtf8().constData());
    }
};

// Writes the bytes by count instead of through a format string, so a percent sign in a theme name
// or a font name comes out as it is.
void printLine(const QByteArray& line) {
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
    std::fputc('\n', stdout);
}

// Returns the exit status for wrong arguments, so that main can end with "return usage()". Status
// 1 is kept for failures after the arguments have been counted.
int usage() {
    std::fprintf(stderr,
                 "usage: tarnwick-highlight FILE LANGUAGE THEME\n"
                 "       tarnwick-highlight --languages | --themes\n"
                 "FILE is read as UTF-8 (\"-\" reads standard input); an empty LANGUAGE (\"\")\n"
                 "lets highlight.js detect it; THEME is a built-in theme name.\n"
                 "Prints one JSON object per range: location and length in UTF-16 code units,\n"
                 "font family, size, bold, italic and colour (null when the range has none).\n");
    return 2;
}

// QJsonDocument takes only an array or an object at its top, hence the detour for a single string.
QByteArray jsonString(const QString& text) {
    // A one-element array gives the escaped string; its brackets are dropped.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // The text Ab gives ["Ab"], 6 bytes; mid(1, 4) leaves "Ab" with its quotes, which belong to
    // the JSON value.
    return array.mid(1, array.size() - 2);
}

// The keys in a fixed order (location, length, font, size, bold, italic, color), easy to scan.
QByteArray rangeLine(const HighlightRange& range) {
    const QFont font = range.attributes.font();
    // foreground() gives a default brush when no colour was set, and its black could not be told
    // from a real black; hasProperty keeps the two apart. The colour is printed as #RRGGBB,
    // without its alpha.
    const QByteArray color =
        range.attributes.hasProperty(QTextFormat::ForegroundBrush)
            ? jsonString(range.attributes.foreground().color().name(QColor::HexRgb).toUpper())
            : QByteArray("null");
    // Joined by hand because QJsonObject sorts its keys, which would put "color" before
    // "location". Only the texts need escaping, so the numbers and booleans go in directly.
    return QByteArray("{\"location\":") + QByteArray::number(range.range.location) +
           ",\"length\":" + QByteArray::number(range.range.length) +
           ",\"font\":" + jsonString(font.family()) +
           ",\"size\":" + QByteArray::number(font.pointSizeF()) +
           ",\"bold\":" + (font.bold() ? "true" : "false") +
           ",\"italic\":" + (font.italic() ? "true" : "false") + ",\"color\":" + color + "}";
}

} // namespace

int main(int argc, char* argv[]) {
    // Fonts need a GUI application, a window system does not.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // Must come before the application object, which chooses its platform plugin while it is
        // constructed. A value set by the user stays in force.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    // Installed before any engine exists, so that records made while one is set up reach standard
    // error too.
    AppLogger::installLogger(std::make_shared<StandardErrorLogger>());
    AppLogger::setLevel(LogLevel::all);

    // Read from the application, not from argv, so that options Qt takes for itself, such as
    // -platform, are already gone. mid(1) drops the program's name.
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() == 1 && arguments[0] == QLatin1String("--languages")) {
        SyntaxHighlight engine;
        for (const auto& language : engine.languages()) {
            QJsonObject object;
            object.insert(QStringLiteral("identifier"), language.identifier);
            object.insert(QStringLiteral("displayName"), language.displayName);
            printLine(QJsonDocument(object).toJson(QJsonDocument::Compact));
        }
        return 0;
    }
    if (arguments.size() == 1 && arguments[0] == QLatin1String("--themes")) {
        QStringList names = BuiltInThemes::names();
        // The default sort is case-sensitive: names that start with a capital come before those in
        // lower case.
        names.sort();
        for (const auto& name : names) {
            printLine(name.toUtf8());
        }
        return 0;
    }
    // An empty LANGUAGE still counts as an argument, so detection needs the explicit "" and
    // leaving it out ends here.
    if (arguments.size() != 3) {
        return usage();
    }

    const QString& path = arguments[0];
    QByteArray data;
    if (path == QLatin1String("-")) {
        QFile input;
        // The file has no name and works on the stream that is already open; readAll then blocks
        // until the end of the input.
        if (!input.open(stdin, QIODevice::ReadOnly)) {
            std::fprintf(stderr, "tarnwick-highlight: cannot read standard input\n");
            return 1;
        }
        data = input.readAll();
    } else {
        AppError error;
        const auto contents = FileIO::readWholeFile(path, &error);
        if (!contents) {
            std::fprintf(stderr, "tarnwick-highlight: cannot read %s: %s\n",
                         path.toLocal8Bit().constData(), error.description.toUtf8().constData());
            return 1;
        }
        data = *contents;
    }

    // Looked up after the input is read, so an unreadable file is reported first when both
    // arguments are wrong.
    const auto theme = BuiltInThemes::theme(arguments[2]);
    if (!theme) {
        std::fprintf(stderr,
                     "tarnwick-highlight: \"%s\" is not a built-in theme (--themes lists them)\n",
                     arguments[2].toUtf8().constData());
        return 1;
    }

    SyntaxHighlight engine;
    // The locations count units of this decoded string, not bytes of the file: an "é" stored as
    // two bytes in UTF-8 moves the following locations by one.
    const auto ranges = engine.highlightRanges(QString::fromUtf8(data), arguments[1], *theme);
    // An empty result ends with status 1 whatever its cause, so a script can tell it from a
    // successful run without reading the output.
    if (ranges.isEmpty()) {
        std::fprintf(stderr, "tarnwick-highlight: no highlighting (see the records above)\n");
        return 1;
    }
    for (const auto& range : ranges) {
        printLine(rangeLine(range));
    }
    return 0;
}
