#pragma once

#include "HotKeyInfos.h"
#include "HotKeyManager.h"
#include "RegisteredHotKey.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The application's bindings of global hot keys to scripts, stored in "HotKeys.json" in the
// data folder and registered with HotKeyManager. Main thread only.
class AppHotKeyManager {
public:
    static constexpr const char* fileName = "HotKeys.json";

    // Created on first use: installs the hot-key handler, then loads the file.
    static AppHotKeyManager& shared();

    // Installs the hot-key handler and loads the file (tests make their own instances).
    AppHotKeyManager();
    // Uninstalls every hot key (HotKeyManager::uninstallAll()).
    ~AppHotKeyManager();
    AppHotKeyManager(const AppHotKeyManager&) = delete;
    AppHotKeyManager& operator=(const AppHotKeyManager&) = delete;

    // Called with the script id when a bound hot key goes down (never on release).
    std::function<void(const QString& scriptId)> onHotKeyPressed;

    const std::vector<RegisteredHotKey>& registeredHotKeys() const { return bindings; }

    // Replaces the list with the file's bindings; a missing or bad file leaves it unchanged.
    // A file that exists but fails to load is set aside before the next save replaces it.
    void load();
    // Writes the list to the file atomically.
    void save();
    // When the last load failed on a file that is there, moves that file aside now (as
    // "HotKeys.json.corrupt-<time>", its new path in `asidePath`). False when it had to be moved
    // but could not: then nothing may be saved over it. A save does this itself first.
    bool setAsideUnreadableFile(QString* asidePath = nullptr);
    // Registers every stored binding whose script id is among these (start-up).
    void registerHotKeys(const QStringList& scriptIds);
    // Registers and stores a new binding; nothing if the id already has one or registration
    // fails. In a session without a hot-key facility the binding is stored all the same.
    void addHotKey(const QString& id, const QString& key, std::uint64_t modifiers);
    // Replaces the binding of a script; absent when the new one could not be registered (the
    // old one is gone then too).
    std::optional<HotKeyInfos> updateHotKey(const QString& id, const QString& key,
                                            std::uint64_t modifiers);
    // Drops every binding of a script and its registrations.
    void removeHotKey(const QString& id);
    // The first binding of a script.
    std::optional<HotKeyInfos> hotKeyInfos(const QString& id) const;

    // While the hot-key recorder field records: every registered hot key is released at the
    // system (so a bound combination reaches the field and starts nothing), then taken back.
    // Calls nest. See HotKeyManager::suspendAll().
    void suspendHotKeys();
    void resumeHotKeys();

    // The file's path, absent without a data folder (logs nothing).
    static std::optional<QString> filePath();

private:
    HotKeyManager::Handler makeHandler();

    std::vector<RegisteredHotKey> bindings;
    bool loadFailed = false;
    std::shared_ptr<AppHotKeyManager*> self = std::make_shared<AppHotKeyManager*>(this);
};
