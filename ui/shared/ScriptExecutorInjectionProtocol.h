#pragma once

class ScriptExecutorManager;

// A pane that can be handed the executor. The main window controller walks its panes and
// assigns the executor to every one that adopts this interface (a widget that also derives from
// it).
class ScriptExecutorInjectionProtocol {
public:
    virtual ~ScriptExecutorInjectionProtocol() = default;

    virtual ScriptExecutorManager* scriptExecutor() const = 0;
    virtual void setScriptExecutor(ScriptExecutorManager* value) = 0;
};
