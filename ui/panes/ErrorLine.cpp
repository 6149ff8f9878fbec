/*
 * Makes a parent-owned label, coloured through its palette, that callers later fill and reveal.
 */
#include "ErrorLine.h"

#include "WindowFit.h"

#include <QColor>
#include <QLabel>
#include <QPalette>

namespace ErrorLine {

QLabel* create(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0xc0, 0x1c, 0x28));
    label->setPalette(palette);
    label->hide();
    return label;
}

void tell(QLabel* line, const QString& text) {
    line->setText(text);
    line->show();
    // Comes last because Qt layouts give a hidden label no room.
    WindowFit::growToFit(line);
}

} // namespace ErrorLine
