// Shows the editor pane with the session's hot-key facility set as given and photographs the
// screen with ImageMagick's `import` (for looking at the notice under the hot-key field).
//
// Usage (under tests/support/with-xvfb.sh --wm): hotkey_notice_snapshot no-portal|portal OUT.png
#include "EditScriptViewController.h"
#include "FakeHotKeyBackend.h"
#include "GlobalHotKeysAvailability.h"
#include "HVHotKeyField.h"
#include "HotKeyManager.h"
#include "ScriptsManager.h"
#include "TestEnvironment.h"
#include "UnavailableHotKeyBackend.h"

#include <QApplication>
#include <QProcess>
#include <QtTest>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: hotkey_notice_snapshot no-portal|portal OUTPUT.png\n");
        return 2;
    }
    // Only the exact word "portal" selects the portal variant; every other first argument gives
    // the picture without one.
    const bool portal = qstrcmp(argv[1], "portal") == 0;
    const QString output = QString::fromLocal8Bit(argv[2]);
    TestEnvironment environment;
    using GlobalHotKeysAvailability::Facility;
    if (portal) {
        // Back-end and noted facility go in as a pair, and before the pane is built, so that it
        // finds both in place.
        HotKeyManager::setBackend(std::make_shared<FakeHotKeyBackend>());
        GlobalHotKeysAvailability::noteFacility(Facility::desktopPortal, true);
    } else {
        const QString reason = QStringLiteral("no portal");
        HotKeyManager::setBackend(std::make_shared<UnavailableHotKeyBackend>(reason));
        GlobalHotKeysAvailability::noteFacility(Facility::none, true, reason);
    }

    ScriptsManager manager;
    auto script = Script::create("Back up the notes",
                                 "#!/bin/bash\nrsync -a --delete \"$HOME/Notes/\" "
                                 "/media/backup/notes/\n",
                                 false);
    script->setCategory("Maintenance");
    manager.scripts.set({script});
    EditScriptViewController pane(script);
    pane.setScriptsManager(&manager);
    if (portal) {
        pane.hotkeyView()->setKey("b");
        pane.hotkeyView()->setModifiers(HVHotKeyField::shiftFlag | HVHotKeyField::commandFlag);
    }
    pane.setWindowTitle("Tarnwick — script editor pane");
    pane.resize(820, 420);
    pane.move(40, 40);
    pane.show();
    if (!QTest::qWaitForWindowExposed(&pane)) {
        return 1;
    }
    pane.activateWindow();
    // An exposed window need not be fully painted or raised yet, so the event loop runs a while
    // longer before the screen is taken.
    QTest::qWait(800);
    // The crop holds the whole pane: placed at 40,40 with 820x420 pixels it ends at 860,460, which
    // leaves 40 pixels at the right and the bottom for a window frame. The exit code of `import`
    // becomes the program's own.
    const int rc = QProcess::execute("import", {"-window", "root", "-crop", "900x500+0+0", output});
    // Set through a static call, the back-end does not end with main's locals; it is taken out
    // while the application object still exists.
    HotKeyManager::setBackend(nullptr);
    return rc;
}
