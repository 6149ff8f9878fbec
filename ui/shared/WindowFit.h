#pragma once

#include <QLayout>
#include <QWidget>
#include <algorithm>

namespace WindowFit {

inline int wantedHeight(QWidget* top) {
    QLayout* layout = top->layout();
    layout->activate();
    return layout->hasHeightForWidth() ? layout->totalHeightForWidth(top->width())
                                       : layout->totalSizeHint().height();
}

// A line that appears late (an error, a notice) takes room from the fields around it unless
// its window grows: grows the widget's window to the height its layout now asks for.
inline void growToFit(QWidget* widget) {
    QWidget* top = widget ? widget->window() : nullptr;
    if (!top || !top->layout()) {
        return;
    }
    if (const int wanted = wantedHeight(top); wanted > top->height()) {
        top->resize(top->width(), wanted);
    }
}

// The other way, when such a line has gone: the window gives back the room it had made, rather
// than leaving a blank gap.
inline void shrinkToFit(QWidget* widget) {
    QWidget* top = widget ? widget->window() : nullptr;
    if (!top || !top->layout()) {
        return;
    }
    if (const int wanted = wantedHeight(top); wanted < top->height()) {
        top->resize(top->width(), std::max(wanted, top->minimumHeight()));
    }
}

} // namespace WindowFit
