#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

class HVHotKeyFieldDelegate;
class QLabel;
class QToolButton;

// Shows a hot key as modifier symbols and the key in capitals ("⇧⌘ K") and records a new one:
// a click starts a recording with the keyboard grabbed; the first key with a key text ends it,
// with the modifiers physically held then (taken from the window system's modifier state, in
// whatever order they were pressed); Escape or the application losing the focus cancel it. The
// reset button clears the hot key. The field never registers anything; its delegate passes the
// results on.
class HVHotKeyField : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString key READ key WRITE setKey)
    Q_PROPERTY(quint64 modifiers READ modifiers WRITE setModifiers)
public:
    // Modifier flag values, as stored in "HotKeys.json".
    static constexpr std::uint64_t shiftFlag = 0x20000;
    static constexpr std::uint64_t controlFlag = 0x40000;
    static constexpr std::uint64_t optionFlag = 0x80000;
    static constexpr std::uint64_t commandFlag = 0x100000;
    // The virtual key code of Escape.
    static constexpr std::uint16_t escapeKeyCode = 53;

    explicit HVHotKeyField(QWidget* parent = nullptr);
    ~HVHotKeyField() override;

    // Held weakly: the delegate must outlive the field or clear itself.
    HVHotKeyFieldDelegate* delegate() const { return delegateValue; }
    void setDelegate(HVHotKeyFieldDelegate* value) { delegateValue = value; }

    bool isRecording() const { return recording; }

    // Setting them refreshes the display and tells the delegate nothing.
    QString key() const { return keyValue; }
    void setKey(const QString& value);
    quint64 modifiers() const { return modifiersValue; }
    void setModifiers(quint64 value);

    // The text shown for a hot key: "⌃⇧⌥⌘" as set, then " " and the key in capitals; "???" when
    // empty while recording, the localized "HotKey" when empty otherwise.
    static QString displayText(quint64 modifiers, const QString& key, bool recording);
    QString displayText() const;

    // Shown dimmed instead of "HotKey" while the field has no hot key and does not record: a
    // suggestion ("e.g. Super+Space"). Empty, the default: "HotKey".
    void setPlaceholderText(const QString& text);
    QString placeholderText() const { return placeholder; }
    // What the field shows now: the hot key, "???" while recording, or the placeholder.
    QString shownText() const;

    // The key text of a virtual key code without modifiers (the keyboard layout's keyString).
    // Replaceable for tests of the logic above the layout; the default asks the layout.
    using KeyStringProvider = std::function<std::optional<QString>(std::uint16_t keyCode)>;
    void setKeyStringProvider(KeyStringProvider provider);

    // Called with true when a recording starts and with false when it ends (the application
    // suspends its global hot keys meanwhile). The default suspends the application's bindings.
    using RecordingHook = std::function<void(bool recording)>;

    // The virtual key code of a key event (from its native scan code), if it has one.
    static std::optional<std::uint16_t> virtualKeyCode(const QKeyEvent& event);

    void resetHotKey();
    // Cancels a running recording as Escape does.
    void cancelRecording();

    QLabel* textField() const { return textFieldValue; }
    QToolButton* resetButton() const { return resetButtonValue; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void didClear();
    void didRecord();
    void didCancel();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void refresh();
    void startRecording();
    void endRecording(bool cancelled);
    void applicationStateChanged(Qt::ApplicationState state);
    void modifierEvent(QKeyEvent* event, bool pressed);

    HVHotKeyFieldDelegate* delegateValue = nullptr;
    bool recording = false;
    quint64 modifiersValue = 0;
    QString keyValue;
    QString placeholder;
    quint64 rememberedModifiers = 0;
    QString rememberedKey;
    QLabel* textFieldValue = nullptr;
    QToolButton* resetButtonValue = nullptr;
    KeyStringProvider keyStringProvider;
    RecordingHook recordingHook;
};
