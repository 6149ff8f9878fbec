#pragma once

// The three conditions every window is looked at in: the default font, a font half as large
// again, a dark palette; and its picture taken from the X server.
#include "LayoutCheck.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QtTest>

namespace PictureConditions {

// The rows of a `_data` function: one column, "condition", whose value ends the picture's name.
inline void addRows() {
    QTest::addColumn<QString>("condition");
    QTest::newRow("default") << "";
    QTest::newRow("large font") << "-large";
    QTest::newRow("dark palette") << "-dark";
}

// Puts one condition in force for as long as it lives.
class Scope {
public:
    explicit Scope(const QString& condition)
        : font(QApplication::font()), palette(QApplication::palette()) {
        if (condition == QLatin1String("-large")) {
            QFont large = font;
            large.setPointSizeF(font.pointSizeF() * 1.5);
            QApplication::setFont(large);
        } else if (condition == QLatin1String("-dark")) {
            QApplication::setPalette(LayoutCheck::darkPalette());
        }
    }
    ~Scope() {
        QApplication::setFont(font);
        QApplication::setPalette(palette);
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    const QFont font;
    const QPalette palette;
};

// The part of the screen in `area` (a window's frame), as a PNG; true when written.
inline bool photograph(const QRect& area, const QString& file) {
    return QProcess::execute(QStringLiteral("import"),
                             {QStringLiteral("-window"), QStringLiteral("root"),
                              QStringLiteral("-crop"),
                              QStringLiteral("%1x%2+%3+%4")
                                  .arg(area.width())
                                  .arg(area.height())
                                  .arg(area.x())
                                  .arg(area.y()),
                              QStringLiteral("+repage"), file}) == 0;
}

} // namespace PictureConditions
