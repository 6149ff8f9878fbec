/*
 * Keeps the notices unique by key by changing one published list, which holds them in posting
 * order.
 */
#include "WindowNotices.h"

WindowNotices& WindowNotices::shared() {
    static WindowNotices instance;
    return instance;
}

void WindowNotices::post(const WindowNotice& notice) {
    notices.modify([&](QList<WindowNotice>& list) {
        for (WindowNotice& existing : list) {
            if (existing.key == notice.key) {
                // Replaced in place, so a notice posted again keeps its position.
                existing = notice;
                return;
            }
        }
        list.append(notice);
    });
}

void WindowNotices::dismiss(const QString& key) {
    QList<WindowNotice> list = notices.value();
    const auto removed =
        list.removeIf([&](const WindowNotice& notice) { return notice.key == key; });
    // The edit was made on a copy; an unknown key publishes nothing.
    if (removed > 0) {
        notices.set(std::move(list));
    }
}
