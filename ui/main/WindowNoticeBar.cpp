/*
 * Turns the list of window notices into a column of rows, rebuilt from scratch for each list the
 * subscription delivers. Control goes the other way through the buttons: one runs its notice's
 * action or asks the source to dismiss a key, and a row goes only when a new list arrives. The
 * source is held by reference, so it has to outlive the bar.
 */
#include "WindowNoticeBar.h"

#include "WindowNotices.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

WindowNoticeBar::WindowNoticeBar(WindowNotices& notices, QWidget* parent)
    : QWidget(parent), source(notices) {
    setObjectName(QStringLiteral("windowNoticeBar"));
    rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // The layout exists before the subscription starts, because rebuild() works on it as soon as a
    // list is delivered.
    subscription =
        notices.notices.subscribe([this](const QList<WindowNotice>& list) { rebuild(list); });
}

void WindowNoticeBar::rebuild(const QList<WindowNotice>& list) {
    // takeAt() hands over the layout item, which is deleted here, but the row stays a child of the
    // bar; it is hidden so that it does not show until its deferred deletion.
    while (QLayoutItem* item = rows->takeAt(0)) {
        // Later: the click of one of its buttons may be what changed the list.
        if (QWidget* row = item->widget()) {
            row->hide();
            row->deleteLater();
        }
        delete item;
    }
    for (const WindowNotice& notice : list) {
        rows->addWidget(makeRow(notice));
    }
    setVisible(!list.isEmpty());
}

QWidget* WindowNoticeBar::makeRow(const WindowNotice& notice) {
    auto* row = new QFrame(this);
    row->setObjectName(QStringLiteral("windowNotice"));
    row->setProperty("noticeKey", notice.key);
    row->setFrameShape(QFrame::StyledPanel);
    row->setAutoFillBackground(true);
    // The palette's warning tone is not a role of its own: a light amber that keeps the text's
    // contrast in light and dark themes alike, mixed from the window's colours.
    QPalette palette = row->palette();
    const QColor base = palette.color(QPalette::Window);
    const QColor amber(255, 196, 0);
    // Three parts window colour to one part amber: white (255, 255, 255) gives (255, 240, 191), a
    // dark (40, 40, 40) gives (93, 79, 30).
    palette.setColor(QPalette::Window, QColor((base.red() * 3 + amber.red()) / 4,
                                              (base.green() * 3 + amber.green()) / 4,
                                              (base.blue() * 3 + amber.blue()) / 4));
    row->setPalette(palette);

    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 6, 6, 6);
    auto* sign = new QLabel(row);
    const QIcon warning = QIcon::fromTheme(QStringLiteral("dialog-warning"),
                                           style()->standardIcon(QStyle::SP_MessageBoxWarning));
    sign->setPixmap(warning.pixmap(24, 24));
    sign->setAlignment(Qt::AlignTop);
    layout->addWidget(sign);

    auto* text = new QLabel(notice.text, row);
    text->setObjectName(QStringLiteral("noticeText"));
    text->setWordWrap(true);
    // Plain text, so that markup in a notice is shown as written.
    text->setTextFormat(Qt::PlainText);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(text, 1);

    for (const WindowNotice::Action& action : notice.actions) {
        auto* button = new QPushButton(action.title, row);
        button->setObjectName(QStringLiteral("noticeAction"));
        // Copied, since the list the notice belongs to may be gone when the button is clicked; an
        // empty trigger does nothing.
        const auto trigger = action.trigger;
        connect(button, &QPushButton::clicked, this, [trigger] {
            if (trigger) {
                trigger();
            }
        });
        layout->addWidget(button, 0, Qt::AlignVCenter);
    }

    auto* dismiss = new QToolButton(row);
    dismiss->setObjectName(QStringLiteral("noticeDismiss"));
    dismiss->setIcon(QIcon::fromTheme(QStringLiteral("window-close"),
                                      style()->standardIcon(QStyle::SP_TitleBarCloseButton)));
    dismiss->setAutoRaise(true);
    dismiss->setToolTip(tr("Dismiss"));
    dismiss->setAccessibleName(tr("Dismiss"));
    const QString key = notice.key;
    connect(dismiss, &QToolButton::clicked, this, [this, key] { source.dismiss(key); });
    layout->addWidget(dismiss, 0, Qt::AlignTop);
    return row;
}
