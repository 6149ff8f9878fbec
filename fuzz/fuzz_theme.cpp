// libFuzzer target: reading a theme document, then resolving classes, fonts and formats with it.
// A theme that reads must write itself out and read back to the same document.
#include "CapturingLogger.h"
#include "ThemeAttributes.h"

#include <QByteArray>
#include <QGuiApplication>
#include <cstddef>
#include <cstdint>

namespace {

void require(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// Lives until the process ends: destroying it from an exit handler, after Qt's own statics are
// gone, crashes.
QGuiApplication* application = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Fonts need a GUI application; the offscreen platform needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    application = new QGuiApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ScopedLogCapture capture(LogLevel::all);
    const QByteArray json(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    AppError error;
    const auto theme = ThemeAttributes::fromJSON(json, &error);
    require(capture->records().empty());
    if (!theme) {
        require(!error.description.isEmpty() && !error.failureReason.isEmpty());
        return 0;
    }

    const QByteArray written = theme->toJSON();
    const auto reread = ThemeAttributes::fromJSON(written);
    require(reread.has_value());
    require(reread->toJSON() == written);

    // The input's own strings serve as class names: known ones, unknown ones and empty pieces.
    const QStringList classes = QString::fromUtf8(json).split(u'"');
    const ThemeAttributes::Attribute attribute = theme->attributeForClasses(classes);
    const QTextCharFormat plain = defaultTextAttributes(*theme);
    require(plain.hasProperty(QTextFormat::ForegroundBrush));
    const QTextCharFormat span = classTextAttributes(attribute, *theme);
    require(span.hasProperty(QTextFormat::ForegroundBrush) == attribute.color.has_value());
    require(span.font().pointSizeF() > 0);
    return 0;
}
