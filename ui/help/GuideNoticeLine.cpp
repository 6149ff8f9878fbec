/*
 * Builds a tinted strip holding an icon, a wrapping text and a close button, and switches it
 * between hidden and shown. Being hidden is itself the state: telling a message shows the strip,
 * dismissing it hides and empties it, and the signal lets the window adapt.
 */
#include "GuideNoticeLine.h"

#include "WindowFit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStyle>

GuideNoticeLine::GuideNoticeLine(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("guideNotice"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    // As tall as its text, never stretched by a window with room to spare.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // The window's highlight, lightened, as the panes' notices: seen, but no error dialog.
    QPalette colours = palette();
    QColor tint = colours.color(QPalette::Highlight);
    // An alpha of 60 out of 255 leaves about a quarter of the highlight colour.
    tint.setAlpha(60);
    colours.setColor(QPalette::Window, tint);
    setPalette(colours);

    auto* icon = new QLabel(this);
    const int size = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    icon->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this).pixmap(size, size));
    label = new QLabel(this);
    label->setObjectName(QStringLiteral("guideNoticeText"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* close = new QPushButton(this);
    close->setObjectName(QStringLiteral("guideNoticeClose"));
    close->setFlat(true);
    close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton, nullptr, this));
    close->setToolTip(tr("Close this notice"));
    close->setAccessibleName(tr("Close"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 4, 4);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(label, 1);
    layout->addWidget(close, 0, Qt::AlignTop);
    connect(close, &QPushButton::clicked, this, &GuideNoticeLine::dismiss);
    // Hidden explicitly, so that showing the parent window does not show the strip with it.
    hide();
}

void GuideNoticeLine::tell(const QString& message) {
    label->setText(message);
    // A second message replaces the text without a signal, since the visibility has not changed.
    // isHidden tells of this widget's own state, even while its window is not on screen.
    if (isHidden()) {
        show();
        emit visibilityChanged(true);
    }
}

void GuideNoticeLine::growWindowToFit() {
    WindowFit::growToFit(this);
}

QString GuideNoticeLine::message() const {
    return isHidden() ? QString() : label->text();
}

void GuideNoticeLine::dismiss() {
    hide();
    label->clear();
    // Emitted even when the strip was hidden already.
    emit visibilityChanged(false);
}
