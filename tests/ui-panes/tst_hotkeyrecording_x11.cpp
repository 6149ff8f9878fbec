// Under a real X server: a hot key recorded with real key presses into the editor pane's field
// is bound at once and starts its script when pressed; while the field records, the bound
// combination goes to the field and starts nothing; another application taking the focus
// cancels a recording.
#include "AppHotKeyManager.h"
#include "EditScriptViewController.h"
#include "HVHotKeyField.h"
#include "HotKeyManager.h"
#include "HotKeyPlatform.h"
#include "HotKeyStartup.h"
#include "KeyboardLayout.h"
#include "ScriptExecutorManager.h"
#include "ScriptsManager.h"
#include "TestEnvironment.h"

#include <QLabel>
#include <QProcess>
#include <QtTest>

namespace {

bool xdotool(const QStringList& arguments) {
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// Run as `tst_hotkeyrecording_x11 --other-application`: a second program with a window.
constexpr const char* otherApplicationFlag = "--other-application";
const QString otherWindowTitle = QStringLiteral("Another application");

// The X window id of a visible window with this title, or empty.
QString windowNamed(const QString& title) {
    QProcess search;
    search.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", title});
    search.waitForFinished(5000);
    return QString::fromLatin1(search.readAllStandardOutput()).split('\n').first().trimmed();
}

} // namespace

class TestHotKeyRecordingX11 : public QObject {
    Q_OBJECT
private slots:
    void recordedHotKeyStartsTheScript();
};

void TestHotKeyRecordingX11::recordedHotKeyStartsTheScript() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        QSKIP("needs the X11 platform");
    }
    TestEnvironment environment;
    ScriptsManager manager;
    ScriptExecutorManager executor;
    auto script = Script::create("Hot", "#!/bin/sh\necho pressed\n", false);
    script->setKeepLog(true);
    manager.scripts.set({script});
    KeyboardLayout::setSharedBackend(HotKeyPlatform::makeKeymapBackend());
    HotKeyManager::setBackend(HotKeyPlatform::makeHotKeyBackend());
    prepareHotKeysManager(manager, [&executor](const ScriptPtr& record) -> std::optional<AppError> {
        const ExecutionResult result = executor.startExecution(record);
        return result ? std::nullopt : std::optional<AppError>(result.error());
    });
    QVERIFY(HotKeyManager::isAvailable());

    EditScriptViewController pane(script);
    pane.setScriptsManager(&manager);
    pane.setScriptExecutor(&executor);
    pane.resize(800, 500);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    pane.activateWindow();
    QTRY_VERIFY(pane.isActiveWindow());

    HVHotKeyField* field = pane.hotkeyView();
    const auto clickField = [field] {
        const QPoint at = field->mapToGlobal(field->rect().center() - QPoint(20, 0));
        return xdotool(
            {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
    };
    QVERIFY(clickField());
    QTRY_VERIFY(field->isRecording());
    QVERIFY(HotKeyManager::isSuspended());
    QVERIFY(xdotool({"key", "super+shift+k"}));
    QTRY_VERIFY(!field->isRecording());
    QCOMPARE(field->key(), QStringLiteral("k"));
    QCOMPARE(field->modifiers(), HVHotKeyField::shiftFlag | HVHotKeyField::commandFlag);
    QCOMPARE(field->textField()->text(), QStringLiteral("⇧⌘ K"));
    QVERIFY(HotKeyManager::isRegistered(script->id()));
    QVERIFY(!HotKeyManager::isSuspended());
    QVERIFY(pane.hotKeyMessageLabel()->isHidden());

    // The hot key, pressed anywhere, starts the script once.
    QVERIFY(xdotool({"key", "super+shift+k"}));
    QTRY_COMPARE(executor.runningScripts.value().size(), 1);
    const RunningScriptPtr run = executor.runningScripts.value().first();
    QTRY_VERIFY(run->logs.value().contains("pressed"));
    QTRY_VERIFY(!run->isRunning());
    // And again: every press starts it.
    QVERIFY(xdotool({"key", "super+shift+k"}));
    QTRY_COMPARE(executor.runningScripts.value().size(), 2);

    // Recording again: the bound combination reaches the field and starts nothing.
    QVERIFY(clickField());
    QTRY_VERIFY(field->isRecording());
    QVERIFY(xdotool({"key", "super+shift+k"}));
    QTRY_VERIFY(!field->isRecording());
    QTest::qWait(300);
    QCOMPARE(executor.runningScripts.value().size(), 2);
    QCOMPARE(field->textField()->text(), QStringLiteral("⇧⌘ K"));

    // Another application taking the focus cancels the recording and keeps the binding.
    QProcess other;
    other.start(QCoreApplication::applicationFilePath(), {otherApplicationFlag});
    QVERIFY(other.waitForStarted());
    QString otherWindow;
    QTRY_VERIFY((otherWindow = windowNamed(otherWindowTitle)) != QString());
    pane.activateWindow();
    QTRY_VERIFY(pane.isActiveWindow());
    QVERIFY(clickField());
    QTRY_VERIFY(field->isRecording());
    QVERIFY(xdotool({"windowactivate", otherWindow}));
    QTRY_VERIFY(!field->isRecording());
    QCOMPARE(field->textField()->text(), QStringLiteral("⇧⌘ K"));
    QVERIFY(HotKeyManager::isRegistered(script->id()));
    QVERIFY(!HotKeyManager::isSuspended());
    other.kill();
    other.waitForFinished();
    pane.activateWindow();
    QTRY_VERIFY(pane.isActiveWindow());

    // Escape cancels and the hot key works again.
    QVERIFY(clickField());
    QTRY_VERIFY(field->isRecording());
    QVERIFY(xdotool({"key", "Escape"}));
    QTRY_VERIFY(!field->isRecording());
    QCOMPARE(field->textField()->text(), QStringLiteral("⇧⌘ K"));
    QVERIFY(xdotool({"key", "super+shift+k"}));
    QTRY_COMPARE(executor.runningScripts.value().size(), 3);
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (app.arguments().contains(QLatin1String(otherApplicationFlag))) {
        QWidget window;
        window.setWindowTitle(otherWindowTitle);
        window.setGeometry(600, 450, 300, 120);
        window.show();
        return QApplication::exec();
    }
    TestHotKeyRecordingX11 test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_hotkeyrecording_x11.moc"
