// Shows the parameter form with secrets from the keyring (its fake) on the X display and
// photographs it with ImageMagick's `import`: one secret filled from the keyring (the key icon,
// "Forget saved secret"), one the keyring did not have (its line says why).
//
// Usage (under tests/support/with-xvfb.sh --wm): keyring_snapshot OUTPUT.png [large|dark]
#include "FakeSecretStore.h"
#include "LayoutCheck.h"
#include "ParameterDialog.h"
#include "ParameterPrompt.h"
#include "ScriptExecutorManager.h"
#include "ScriptOptionsStore.h"
#include "TestEnvironment.h"
#include "WaitUntil.h"

#include <QApplication>
#include <QProcess>
#include <QtTest>

// Exits with 2 for a missing argument and with 1 when the form does not get ready in time.
// Otherwise the exit code is whatever running `import` returned, so a failed photograph shows too.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: keyring_snapshot OUTPUT.png [large|dark]\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    const QString look = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (look == QLatin1String("large")) {
        QFont font = QApplication::font();
        // Scales the current size, so a 10-point font becomes 16 points. This comes before any
        // widget exists, so the form is laid out with the larger font from the start.
        font.setPointSizeF(font.pointSizeF() * 1.6);
        QApplication::setFont(font);
    } else if (look == QLatin1String("dark")) {
        QApplication::setPalette(LayoutCheck::darkPalette());
    }
    TestEnvironment environment;
    ScriptOptionsStore store(environment.path("ScriptOptions.json"));
    ScriptExecutorManager executor;
    executor.setOptionsStore(&store);
    FakeSecretStore keyring;
    ParameterPrompt::setSecretStore(&keyring);
    const ScriptPtr script = Script::create("Publish release", "#!/bin/sh\n", false);
    ScriptOptions options;
    options.id = script->id();
    ScriptParameter version;
    version.name = "version";
    version.label = "Version";
    version.required = true;
    ScriptParameter token;
    token.name = "token";
    token.label = "API token";
    token.kind = ScriptParameter::Kind::secret;
    token.required = true;
    token.keyring = true;
    // The copy takes over the kind, `required` and `keyring` of `token`; only the name and the
    // label change.
    ScriptParameter signing = token;
    signing.name = "signing";
    signing.label = "Signing key passphrase";
    options.parameters = {version, token, signing};
    store.setOptions(options);
    // Only `token` gets an entry under the script's id. The lookup for `signing` finds nothing,
    // which gives the second state to photograph.
    keyring.items.insert({script->id(), "token"}, "from-the-keyring");
    ParameterPrompt::start(executor, StartRequest{script, RunOrigin::window, {}, {}, {}}, {});
    ParameterDialog* dialog = nullptr;
    // The form may not exist on the first tries, so `dialog` is fetched anew each time and stays
    // set for the code below.
    if (!waitUntil([&] {
            dialog = ParameterPrompt::openForm(script->id());
            return dialog && dialog->isVisible() && !dialog->keyringNote("token")->isHidden();
        })) {
        return 1;
    }
    dialog->move(40, 40);
    QTest::qWait(800);
    const QRect frame = dialog->frameGeometry();
    // Adds a margin of 10 pixels on each side: a 500x400 frame at 40,40 gives 520x420+30+30. The
    // offsets stop at 0 for a frame near the screen's edge.
    const QString crop = QStringLiteral("%1x%2+%3+%4")
                             .arg(frame.width() + 20)
                             .arg(frame.height() + 20)
                             .arg(qMax(0, frame.x() - 10))
                             .arg(qMax(0, frame.y() - 10));
    const int rc = QProcess::execute("import", {"-window", "root", "-crop", crop, output});
    // The prompt was given the address of a local object, so it has to let go before `keyring` is
    // destroyed.
    ParameterPrompt::setSecretStore(nullptr);
    return rc;
}
