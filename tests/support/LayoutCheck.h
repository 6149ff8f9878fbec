#pragma once

// What a user sees as a broken layout, found in a window's widgets: two visible controls that a
// layout put over each other, a control squeezed below the size it needs, a wrapped text cut
// off. One check for every window of the program (needs QtWidgets).
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPalette>
#include <QStringList>
#include <QToolBar>
#include <QWidget>

namespace LayoutCheck {

// The dark palette that every window is checked in, beside the default one and a larger font.
inline QPalette darkPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2e, 0x33));
    dark.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x20, 0x24));
    dark.setColor(QPalette::AlternateBase, QColor(0x2b, 0x2e, 0x33));
    dark.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
    dark.setColor(QPalette::PlaceholderText, QColor(0xe6, 0xe6, 0xe6, 0x80));
    dark.setColor(QPalette::Button, QColor(0x35, 0x39, 0x3f));
    dark.setColor(QPalette::ButtonText, QColor(0xe6, 0xe6, 0xe6));
    dark.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    // As dark desktop palettes set it: the default blue does not read on a dark base.
    dark.setColor(QPalette::Link, QColor(0x1d, 0x99, 0xf3));
    dark.setColor(QPalette::LinkVisited, QColor(0x9b, 0x59, 0xb6));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    return dark;
}

inline QString describe(const QWidget* widget) {
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        text = label->text();
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        text = button->text();
    }
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty()) {
        name += QLatin1Char('#') + widget->objectName();
    }
    return text.isEmpty() ? name : name + QStringLiteral(" \"") + text.left(40) + QLatin1Char('"');
}

// The visible widgets that a layout (and its nested layouts) places.
inline void laidOutWidgets(QLayout* layout, QList<QWidget*>& into) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* widget = item->widget()) {
            if (widget->isVisible() && !widget->isWindow()) {
                into.append(widget);
            }
        } else if (QLayout* nested = item->layout()) {
            laidOutWidgets(nested, into);
        }
    }
}

inline bool needsItsSize(const QWidget* widget) {
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLabel*>(widget) ||
           qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget);
}

// A control that a layout gave less height than it needs, or a wrapped text cut off. (Controls
// that a composite widget places itself, inside its own frame, are that widget's business.)
inline void checkSize(const QWidget* widget, QStringList& problems) {
    // A size fixed by the code is a choice, not a squeeze.
    if (!needsItsSize(widget) || widget->minimumSize() == widget->maximumSize()) {
        return;
    }
    const QSize minimum = widget->minimumSizeHint();
    if (widget->height() < minimum.height()) {
        problems << describe(widget) + QStringLiteral(" is %1 high, needs %2")
                                           .arg(widget->height())
                                           .arg(minimum.height());
    }
    const auto* label = qobject_cast<const QLabel*>(widget);
    if (label && label->wordWrap() && label->heightForWidth(label->width()) > label->height()) {
        problems << describe(widget) + QStringLiteral(": its text is cut off");
    }
}

inline void check(QWidget* widget, QStringList& problems) {
    if (QLayout* layout = widget->layout()) {
        QList<QWidget*> placed;
        laidOutWidgets(layout, placed);
        for (const QWidget* child : placed) {
            checkSize(child, problems);
        }
        for (qsizetype i = 0; i < placed.size(); ++i) {
            for (qsizetype j = i + 1; j < placed.size(); ++j) {
                if (placed[i]->geometry().intersects(placed[j]->geometry())) {
                    problems << describe(placed[i]) + QStringLiteral(" overlaps ") +
                                    describe(placed[j]);
                }
            }
        }
    }
    if (const auto* bar = qobject_cast<const QToolBar*>(widget)) {
        // The extension button shows when the bar is too narrow for its items.
        for (const QWidget* child : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->objectName() == QLatin1String("qt_toolbar_ext_button") &&
                child->isVisible()) {
                problems << describe(widget) + QStringLiteral(" hides items behind \u00bb");
            }
        }
    }
    for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible() && !child->isWindow()) {
            check(child, problems);
        }
    }
}

// Every problem of the window, one line each; empty when the layout holds.
inline QStringList problems(QWidget* window) {
    QStringList found;
    check(window, found);
    return found;
}

} // namespace LayoutCheck
