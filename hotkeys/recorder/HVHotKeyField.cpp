#include "HVHotKeyField.h"

#include "AppHotKeyManager.h"
#include "HVHotKeyFieldDelegate.h"
#include "KeyboardLayout.h"
#include "VirtualKeyCodes.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>

// The icons are compiled into this static library: register them before the first use (outside
// any namespace, where the resource's initialiser is declared).
static void registerRecorderIcons() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(recorder_icons);
        return true;
    }();
    (void)registered;
}

namespace {

bool isModifierKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

std::uint64_t flagOfKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
        return HVHotKeyField::shiftFlag;
    case Qt::Key_Control:
        return HVHotKeyField::controlFlag;
    case Qt::Key_Alt:
        return HVHotKeyField::optionFlag;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return HVHotKeyField::commandFlag;
    default:
        return 0;
    }
}

// Qt's modifiers as the stored flags: Super (Qt's Meta on Linux) is command, Alt is option.
std::uint64_t flagsOf(Qt::KeyboardModifiers modifiers) {
    std::uint64_t flags = 0;
    if (modifiers & Qt::ShiftModifier) {
        flags |= HVHotKeyField::shiftFlag;
    }
    if (modifiers & Qt::ControlModifier) {
        flags |= HVHotKeyField::controlFlag;
    }
    if (modifiers & Qt::AltModifier) {
        flags |= HVHotKeyField::optionFlag;
    }
    if (modifiers & Qt::MetaModifier) {
        flags |= HVHotKeyField::commandFlag;
    }
    return flags;
}

// The modifiers held, from a real key event's X modifier state (the state before the event) and
// the physical key. The key's symbol cannot tell: with Shift held, the usual X keymaps give the
// left Alt key the symbol Meta_L, which Qt reports as its Meta (Super) key. Shift, Control, Mod1
// (Alt) and Mod4 (Super) are the bits the hot keys are grabbed with. Answers nothing for an
// event that did not come from the window system with a physical key.
std::optional<std::uint64_t> physicalFlags(const QKeyEvent& event, bool pressed) {
    if (!event.spontaneous() || event.nativeScanCode() == 0) {
        return std::nullopt;
    }
    const quint32 state = event.nativeModifiers();
    std::uint64_t flags = 0;
    if (state & 0x01) {
        flags |= HVHotKeyField::shiftFlag;
    }
    if (state & 0x04) {
        flags |= HVHotKeyField::controlFlag;
    }
    if (state & 0x08) {
        flags |= HVHotKeyField::optionFlag;
    }
    if (state & 0x40) {
        flags |= HVHotKeyField::commandFlag;
    }
    // The key's own modifier is not yet in the state of its press, still in that of its release.
    std::uint64_t own = 0;
    switch (event.nativeScanCode()) {
    case 50: // Shift_L
    case 62: // Shift_R
        own = HVHotKeyField::shiftFlag;
        break;
    case 37:  // Control_L
    case 105: // Control_R
        own = HVHotKeyField::controlFlag;
        break;
    case 64: // Alt_L
        own = HVHotKeyField::optionFlag;
        break;
    case 108: // Alt_R, unless the layout makes it AltGr
        own = event.key() == Qt::Key_AltGr ? 0 : HVHotKeyField::optionFlag;
        break;
    case 133: // Super_L
    case 134: // Super_R
        own = HVHotKeyField::commandFlag;
        break;
    default:
        break;
    }
    return pressed ? (flags | own) : (flags & ~own);
}

// The desktop's "clear" icon where its theme has one, else ours (a crossed square).
QIcon resetIcon() {
    registerRecorderIcons();
    const QIcon own(QStringLiteral(":/icons/recorder/xmark.square.fill.svg"));
    if (QIcon::hasThemeIcon(QStringLiteral("edit-clear"))) {
        return QIcon::fromTheme(QStringLiteral("edit-clear"), own);
    }
    return own;
}

std::optional<QString> defaultKeyString(std::uint16_t keyCode) {
    return KeyboardLayout::shared().keyString(keyCode, 0);
}

} // namespace

std::optional<std::uint16_t> HVHotKeyField::virtualKeyCode(const QKeyEvent& event) {
    // Under X11 and Wayland a key event carries the X11 key code (evdev code + 8).
    if (event.nativeScanCode() == 0) {
        return std::nullopt;
    }
    return VirtualKeyCodes::fromX11KeyCode(event.nativeScanCode());
}

HVHotKeyField::HVHotKeyField(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("hotkeyView"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(tr("Hot key"));
    setToolTip(tr("Click, then press the new hot key (Escape cancels)"));

    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("hotkeyText"));
    label->setAlignment(Qt::AlignCenter);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setAutoFillBackground(false);
    textFieldValue = label;

    auto* button = new QToolButton(this);
    button->setObjectName(QStringLiteral("resetHotKey"));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIcon(resetIcon());
    button->setIconSize(QSize(14, 14));
    button->setFixedSize(20, 20);
    button->setToolTip(tr("Remove the hot key"));
    button->setAccessibleName(tr("Remove the hot key"));
    connect(button, &QToolButton::clicked, this, &HVHotKeyField::resetHotKey);
    resetButtonValue = button;

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(5);
    layout->addWidget(label, 1, Qt::AlignVCenter);
    layout->addWidget(button, 0, Qt::AlignVCenter);

    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            &HVHotKeyField::applicationStateChanged);
    refresh();
}

HVHotKeyField::~HVHotKeyField() {
    if (recording) {
        releaseKeyboard();
        if (recordingHook) {
            recordingHook(false);
        } else {
            AppHotKeyManager::shared().resumeHotKeys();
        }
    }
}

void HVHotKeyField::setKey(const QString& value) {
    keyValue = value;
    refresh();
}

void HVHotKeyField::setModifiers(quint64 value) {
    modifiersValue = value;
    refresh();
}

QString HVHotKeyField::displayText(quint64 modifiers, const QString& key, bool recording) {
    QString text;
    if (modifiers & controlFlag) {
        text += QChar(0x2303);
    }
    if (modifiers & shiftFlag) {
        text += QChar(0x21E7);
    }
    if (modifiers & optionFlag) {
        text += QChar(0x2325);
    }
    if (modifiers & commandFlag) {
        text += QChar(0x2318);
    }
    if (!key.isEmpty()) {
        text += QLatin1Char(' ') + key.toUpper();
    }
    if (text.isEmpty()) {
        return recording ? QStringLiteral("???") : tr("HotKey");
    }
    return text;
}

QString HVHotKeyField::displayText() const {
    return displayText(modifiersValue, keyValue, recording);
}

void HVHotKeyField::setKeyStringProvider(KeyStringProvider provider) {
    keyStringProvider = std::move(provider);
}

void HVHotKeyField::setPlaceholderText(const QString& text) {
    placeholder = text;
    refresh();
    updateGeometry();
}

QString HVHotKeyField::shownText() const {
    if (keyValue.isEmpty() && !recording && !placeholder.isEmpty()) {
        return placeholder;
    }
    return displayText();
}

void HVHotKeyField::refresh() {
    if (textFieldValue) {
        const bool suggestion = keyValue.isEmpty() && !recording && !placeholder.isEmpty();
        textFieldValue->setText(shownText());
        textFieldValue->setForegroundRole(suggestion ? QPalette::PlaceholderText
                                                     : QPalette::WindowText);
    }
    update();
}

QSize HVHotKeyField::sizeHint() const {
    const int height = qMax(fontMetrics().height() + 10, 30);
    const int text = qMax(fontMetrics().horizontalAdvance(displayText()),
                          fontMetrics().horizontalAdvance(placeholder));
    return {qMax(100, text + 45), height};
}

QSize HVHotKeyField::minimumSizeHint() const {
    return {100, fontMetrics().height() + 10};
}

void HVHotKeyField::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.rect = rect();
    frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, this);
    frame.midLineWidth = 0;
    frame.state |= QStyle::State_Sunken;
    if (recording) {
        frame.state |= QStyle::State_HasFocus;
    }
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &painter, this);
    if (hasFocus() || recording) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(2, 2, -2, -2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void HVHotKeyField::mousePressEvent(QMouseEvent* event) {
    if (!isEnabled() || recording) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (window()) {
        window()->activateWindow();
    }
    startRecording();
}

void HVHotKeyField::startRecording() {
    rememberedKey = keyValue;
    rememberedModifiers = modifiersValue;
    if (resetButtonValue) {
        resetButtonValue->setEnabled(false);
    }
    recording = true;
    setModifiers(0);
    setKey(QString());
    if (delegateValue) {
        delegateValue->hotKeyFieldDidClear(this);
    }
    emit didClear();
    if (!recording) {
        return; // the delegate cancelled it
    }
    // The application's own hot keys must not fire meanwhile: the field records them.
    if (recordingHook) {
        recordingHook(true);
    } else {
        AppHotKeyManager::shared().suspendHotKeys();
    }
    setFocus(Qt::MouseFocusReason);
    grabKeyboard();
}

void HVHotKeyField::endRecording(bool cancelled) {
    if (!recording) {
        return;
    }
    if (cancelled) {
        setModifiers(rememberedModifiers);
        setKey(rememberedKey);
    }
    releaseKeyboard();
    if (resetButtonValue) {
        resetButtonValue->setEnabled(true);
    }
    recording = false;
    clearFocus();
    refresh();
    if (recordingHook) {
        recordingHook(false);
    } else {
        AppHotKeyManager::shared().resumeHotKeys();
    }
    if (cancelled) {
        if (delegateValue) {
            delegateValue->hotKeyFieldDidCancel(this);
        }
        emit didCancel();
    } else {
        if (delegateValue) {
            delegateValue->hotKeyFieldDidRecord(this);
        }
        emit didRecord();
    }
}

void HVHotKeyField::cancelRecording() {
    endRecording(true);
}

void HVHotKeyField::applicationStateChanged(Qt::ApplicationState state) {
    if (recording && state != Qt::ApplicationActive) {
        endRecording(true);
    }
}

void HVHotKeyField::modifierEvent(QKeyEvent* event, bool pressed) {
    if (const auto physical = physicalFlags(*event, pressed)) {
        setModifiers(*physical);
        return;
    }
    std::uint64_t flags = flagsOf(event->modifiers());
    // Whether the event's own modifier is already in its state differs between platforms.
    const std::uint64_t own = flagOfKey(event->key());
    if (pressed) {
        flags |= own;
    } else {
        flags &= ~own;
    }
    setModifiers(flags);
}

void HVHotKeyField::keyPressEvent(QKeyEvent* event) {
    if (!recording) {
        // Keyboard access: Space or Return starts a recording of the focused field.
        if (isEnabled() && event->modifiers() == Qt::NoModifier &&
            (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
             event->key() == Qt::Key_Enter)) {
            startRecording();
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    const auto code = virtualKeyCode(*event);
    if (event->key() == Qt::Key_Escape || code == escapeKeyCode) {
        endRecording(true);
        return;
    }
    if (isModifierKey(event->key())) {
        modifierEvent(event, true);
        return;
    }
    if (event->isAutoRepeat() || !code) {
        return;
    }
    std::optional<QString> text;
    if (keyStringProvider) {
        text = keyStringProvider(*code);
    } else {
        text = defaultKeyString(*code);
    }
    if (!text) {
        return;
    }
    // The modifiers held as the key goes down are what a hot-key grab will see, whatever
    // modifier events came before (or were missed, for keys held before the recording began).
    if (const auto physical = physicalFlags(*event, true)) {
        setModifiers(*physical);
    }
    setKey(*text);
    endRecording(false);
}

void HVHotKeyField::keyReleaseEvent(QKeyEvent* event) {
    if (!recording) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    event->accept();
    if (isModifierKey(event->key())) {
        modifierEvent(event, false);
    }
}

bool HVHotKeyField::event(QEvent* event) {
    // While recording every key belongs to the field: no shortcut, no focus change by Tab.
    if (recording && event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (recording && event->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QWidget::event(event);
}

void HVHotKeyField::focusOutEvent(QFocusEvent* event) {
    // Clicks elsewhere do not end a recording; the keyboard stays grabbed.
    QWidget::focusOutEvent(event);
    update();
}

void HVHotKeyField::resetHotKey() {
    setModifiers(0);
    setKey(QString());
    if (delegateValue) {
        delegateValue->hotKeyFieldDidClear(this);
    }
    emit didClear();
}
