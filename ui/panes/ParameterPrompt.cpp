#include "ParameterPrompt.h"

#include "HistoryTrigger.h"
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

bool ParameterPrompt::start(ScriptExecutorManager& executor, const ScriptPtr& script,
                            RunTrigger trigger, const QString& historyTrigger, Done done,
                            QWidget* parent) {
    const ScriptOptions options = script && executor.optionsStore()
                                      ? executor.optionsStore()->options(script->id())
                                      : ScriptOptions{};
    if (!script || options.parameters.empty()) {
        const HistoryTrigger::Scope scope(historyTrigger);
        const ExecutionResult result = executor.startExecution(script, trigger);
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
    const RunContext base = executor.contextFor(script, trigger);
    const QMap<QString, QString> last =
        memoryValue ? memoryValue->values(id) : QMap<QString, QString>();
    auto* dialog = new ParameterDialog(script->name(), options.parameters, last, base, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    openForms().insert(id, dialog);
    QPointer<ScriptExecutorManager> target(&executor);
    QObject::connect(dialog, &QDialog::accepted, dialog,
                     [dialog, target, script, trigger, historyTrigger, done, options] {
                         if (!target) {
                             return;
                         }
                         if (memoryValue) {
                             memoryValue->setValues(script->id(), dialog->rememberedValues());
                         }
                         const ParameterBinding binding =
                             ParameterBinding::bind(options.parameters, dialog->values());
                         const ExecutionResult result = [&] {
                             if (!binding.ok()) {
                                 AppError error;
                                 error.domain = QStringLiteral("ScriptOptions");
                                 error.description = binding.error;
                                 return ExecutionResult::failure(error);
                             }
                             // The folder and environment as they are now: they may have changed
                             // meanwhile.
                             RunContext context = target->contextFor(script, trigger);
                             context.parameters = binding.values;
                             const HistoryTrigger::Scope scope(historyTrigger);
                             return target->startExecution(script, context);
                         }();
                         if (done) {
                             done(result);
                         }
                     });
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return false;
}
