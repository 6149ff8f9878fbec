/*
 * Finds who answers an untargeted action by climbing the parent widgets, nearest first.
 */
#include "NilTargetActions.h"

#include "MainWindow.h"

#include <QWidget>

NilTargetActions* NilTargetActions::target(QWidget* from) {
    for (QWidget* w = from; w; w = w->parentWidget()) {
        if (auto* answerer = dynamic_cast<NilTargetActions*>(w)) {
            return answerer;
        }
        // The controller is no widget, so the climb reaches it only through its window.
        if (auto* window = qobject_cast<MainWindow*>(w)) {
            if (auto* answerer = dynamic_cast<NilTargetActions*>(window->windowController())) {
                return answerer;
            }
        }
    }
    return nullptr;
}
