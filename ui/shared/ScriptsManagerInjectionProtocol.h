#pragma once

class ScriptsManager;

// A pane that can be handed the script store. The main window controller walks its panes and
// assigns the store to every one that adopts this interface (a widget that also derives from it).
class ScriptsManagerInjectionProtocol {
public:
    virtual ~ScriptsManagerInjectionProtocol() = default;

    virtual ScriptsManager* scriptsManager() const = 0;
    virtual void setScriptsManager(ScriptsManager* value) = 0;
};
