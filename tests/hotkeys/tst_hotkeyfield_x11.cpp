// The hot-key recorder field under a real X server: modifiers pressed with real key events in any
// order are recorded as the modifiers held (with Shift held, the usual keymaps give the Alt key
// the symbol Meta_L, which must still count as Alt), and the recorded hot key then fires when the
// same keys are pressed again.
#include "AppHotKeyManager.h"
#include "HVHotKeyField.h"
#include "HotKeyManager.h"
#include "HotKeyPlatform.h"
#include "KeyboardLayout.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QProcess>
#include <QVBoxLayout>
#include <QtTest>
#include <algorithm>

namespace {

bool xdotool(const QStringList& arguments) {
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

std::uint64_t flagOf(const QString& modifier) {
    if (modifier == QLatin1String("shift")) {
        return HVHotKeyField::shiftFlag;
    }
    if (modifier == QLatin1String("ctrl")) {
        return HVHotKeyField::controlFlag;
    }
    if (modifier == QLatin1String("alt")) {
        return HVHotKeyField::optionFlag;
    }
    return HVHotKeyField::commandFlag; // super
}

// One xdotool run: the modifiers go down in this order, the key is typed, and they come up in
// the reverse order.
QStringList chord(const QStringList& modifiers, const QString& key) {
    QStringList arguments;
    for (const QString& modifier : modifiers) {
        arguments << "keydown" << modifier;
    }
    arguments << "key" << key;
    for (auto it = modifiers.crbegin(); it != modifiers.crend(); ++it) {
        arguments << "keyup" << *it;
    }
    return arguments;
}

constexpr std::uint64_t shownFlags = HVHotKeyField::shiftFlag | HVHotKeyField::controlFlag |
                                     HVHotKeyField::optionFlag | HVHotKeyField::commandFlag;

} // namespace

class TestHotKeyFieldX11 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyOrderOfModifiersIsRecordedAndFires_data();
    void everyOrderOfModifiersIsRecordedAndFires();

private:
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<QWidget> window;
    HVHotKeyField* field = nullptr;
    QStringList pressed;
};

void TestHotKeyFieldX11::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        QSKIP("needs the X11 platform");
    }
    environment = std::make_unique<TestEnvironment>();
    // The back-ends that the application picks in this X session.
    KeyboardLayout::setSharedBackend(HotKeyPlatform::makeKeymapBackend());
    HotKeyManager::setBackend(HotKeyPlatform::makeHotKeyBackend());
    AppHotKeyManager::shared().onHotKeyPressed = [this](const QString& id) { pressed << id; };
    QVERIFY(HotKeyManager::isAvailable());
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    field = new HVHotKeyField(window.get());
    layout->addWidget(field);
    window->resize(300, 80);
    window->move(50, 50);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    QTRY_VERIFY(window->isActiveWindow());
}

void TestHotKeyFieldX11::everyOrderOfModifiersIsRecordedAndFires_data() {
    QTest::addColumn<QStringList>("modifiers");
    const QStringList all{"shift", "ctrl", "alt", "super"};
    for (const QString& first : all) {
        for (const QString& second : all) {
            if (second == first) {
                continue;
            }
            QTest::addRow("%s+%s", qPrintable(first), qPrintable(second))
                << QStringList{first, second};
            for (const QString& third : all) {
                if (third == first || third == second) {
                    continue;
                }
                QTest::addRow("%s+%s+%s", qPrintable(first), qPrintable(second), qPrintable(third))
                    << QStringList{first, second, third};
            }
        }
    }
}

void TestHotKeyFieldX11::everyOrderOfModifiersIsRecordedAndFires() {
    QFETCH(QStringList, modifiers);
    std::uint64_t expected = 0;
    for (const QString& modifier : modifiers) {
        expected |= flagOf(modifier);
    }
    const QPoint at = field->mapToGlobal(field->rect().center() - QPoint(30, 0));
    QVERIFY(xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"}));
    QTRY_VERIFY(field->isRecording());
    QVERIFY(xdotool(chord(modifiers, "k")));
    QTRY_VERIFY(!field->isRecording());
    QCOMPARE(field->key(), QStringLiteral("k"));
    QCOMPARE(field->modifiers() & shownFlags, expected);

    // Bound as the editor pane binds it, the same keys in the same order start it.
    const QString id = QStringLiteral("SCRIPT-") + modifiers.join('-');
    QVERIFY(AppHotKeyManager::shared().updateHotKey(id, field->key(), field->modifiers()));
    pressed.clear();
    QVERIFY(xdotool(chord(modifiers, "k")));
    QTRY_COMPARE(pressed, QStringList{id});
    AppHotKeyManager::shared().removeHotKey(id);
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestHotKeyFieldX11 test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_hotkeyfield_x11.moc"
