/*
 * Builds a tinted bar with an icon, a text, two optional action buttons and a close button, and
 * keeps it hidden until there is something to say. showNotice sets the text and both buttons anew,
 * so nothing of an earlier notice remains. Clicks on the action buttons are only passed on as
 * signals: the bar stays up until its close button or a caller invokes dismiss.
 */
#include "PaneNoticeBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

PaneNoticeBar::PaneNoticeBar(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("paneNoticeBar"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    // The window's highlight, lightened: noticeable without looking like an error dialog.
    QPalette colours = palette();
    QColor tint = colours.color(QPalette::Highlight);
    // Alpha 60 of 255 lets about a quarter of the highlight through. The tint goes into the Window
    // role, which is painted only because autoFillBackground is on.
    tint.setAlpha(60);
    colours.setColor(QPalette::Window, tint);
    setPalette(colours);

    auto* icon = new QLabel(this);
    const int size = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    icon->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this).pixmap(size, size));
    label = new QLabel(this);
    label->setObjectName(QStringLiteral("paneNoticeLabel"));
    label->setWordWrap(true);
    // Messages are shown literally, so characters such as "<" in a name are not taken for markup.
    label->setTextFormat(Qt::PlainText);
    first = new QPushButton(this);
    first->setObjectName(QStringLiteral("paneNoticeFirstButton"));
    second = new QPushButton(this);
    second->setObjectName(QStringLiteral("paneNoticeSecondButton"));
    close = new QPushButton(this);
    close->setObjectName(QStringLiteral("paneNoticeCloseButton"));
    close->setFlat(true);
    close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton, nullptr, this));
    close->setToolTip(tr("Close this notice"));
    close->setAccessibleName(tr("Close"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 4, 4);
    layout->addWidget(icon);
    layout->addWidget(label, 1);
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addWidget(close);

    connect(first, &QPushButton::clicked, this, &PaneNoticeBar::firstActionTriggered);
    connect(second, &QPushButton::clicked, this, &PaneNoticeBar::secondActionTriggered);
    connect(close, &QPushButton::clicked, this, &PaneNoticeBar::dismiss);
    // An explicit hide keeps the bar hidden when its parent is shown; otherwise Qt would show it
    // along with the other children.
    hide();
}

void PaneNoticeBar::showNotice(const QString& message, const QString& firstAction,
                               const QString& secondAction) {
    label->setText(message);
    first->setText(firstAction);
    first->setHidden(firstAction.isEmpty());
    second->setText(secondAction);
    second->setHidden(secondAction.isEmpty());
    show();
}

// The text is cleared as well, so message() is empty after a dismissal.
void PaneNoticeBar::dismiss() {
    hide();
    label->clear();
}

QString PaneNoticeBar::message() const {
    return label->text();
}
