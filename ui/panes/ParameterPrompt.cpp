#include "ParameterPrompt.h"

#include "ParameterDialog.h"
#include "ParameterMemory.h"
#include "ScriptExecutorManager.h"
#include "ScriptOptionsStore.h"

#include <QMap>
#include <QPointer>

namespace {

ParameterMemory* memoryValue = nullptr;

QMap<QString, QPointer<ParameterDialog>>& openForms() {
    static QMap<QString, QPointer<ParameterDialog>> forms;
    return forms;
}

} // namespace

void ParameterPrompt::setMemory(ParameterMemory* memory) {
    memoryValue = memory;
}

ParameterMemory* ParameterPrompt::memory() {
    return memoryValue;
}

ParameterDialog* ParameterPrompt::openForm(const QString& scriptId) {
    return openForms().value(scriptId).data();
}

bool ParameterPrompt::start(ScriptExecutorManager& executor, const StartRequest& request, Done done,
                            QWidget* parent) {
    const ScriptPtr& script = request.script;
    const ScriptOptions options = script && executor.optionsStore()
                                      ? executor.optionsStore()->options(script->id())
                                      : ScriptOptions{};
    if (!script || options.parameters.empty()) {
        const ExecutionResult result = executor.start(request);
        if (done) {
            done(result);
        }
        return true;
    }
    const QString id = script->id();
    if (ParameterDialog* open = openForm(id)) {
        open->raise();
        open->activateWindow();
        return false;
    }
    const RunContext base = executor.contextFor(script, request.origin, request.arguments);
    const QMap<QString, QString> last =
        memoryValue ? memoryValue->values(id) : QMap<QString, QString>();
    auto* dialog = new ParameterDialog(script->name(), options.parameters, last, base, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    openForms().insert(id, dialog);
    QPointer<ScriptExecutorManager> target(&executor);
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, target, request, done] {
        if (!target) {
            return;
        }
        if (memoryValue) {
            memoryValue->setValues(request.script->id(), dialog->rememberedValues());
        }
        // The folder and environment as they are now: they may have changed meanwhile.
        StartRequest filled = request;
        filled.parameters = dialog->values();
        const ExecutionResult result = target->start(filled);
        if (done) {
            done(result);
        }
    });
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return false;
}
