#pragma once

#include "HotKeyInfos.h"
#include "HotKeyManager.h"
#include "RegisteredHotKey.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BackgroundFileWriter;

// The application's bindings of global hot keys to scripts, stored in "HotKeys.json" in the
// data folder and registered with HotKeyManager. Main thread only.
class AppHotKeyManager {
public:
    static constexpr const char* fileName = "HotKeys.json";

    // Created on first use: installs the hot-key handler, then loads the file.
    static AppHotKeyManager& shared();
    // Waits for the shared instance's saves, if it was ever created (the end of the program).
    static void flushSharedSaves();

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
    // Encodes the list now and hands it to the writer thread, which replaces the file
    // atomically at once; the caller never waits for the disk.
    void save();
    // Waits until every save handed over is on disk (the end of the program).
    void flushSaves();
    // How many files the writer has written (or failed to) so far.
    std::uint64_t completedSaves() const;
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
    // The script other than `exceptId` whose registered hot key is this combination, if any
    // (only the modifiers that a hot key is registered with count).
    std::optional<QString> holderOf(const QString& key, std::uint64_t modifiers,
                                    const QString& exceptId) const;

    // While the hot-key recorder field records: every registered hot key is released at the
    // system (so a bound combination reaches the field and starts nothing), then taken back.
    // Calls nest. See HotKeyManager::suspendAll().
    void suspendHotKeys();
    void resumeHotKeys();

    // The file's path, absent without a data folder (logs nothing).
    static std::optional<QString> filePath();

private:
    HotKeyManager::Handler makeHandler();

    // On the writer's thread, before each write of the file.
    bool prepareWrite(const QString& path);
    // Moves the file at `path` aside when the last load failed on it (see setAsideUnreadableFile).
    bool setAsideIfUnloaded(const QString& path, QString* asidePath);

    std::vector<RegisteredHotKey> bindings;
    // Set aside before a save replaces it (read on the writer's thread).
    std::atomic<bool> loadFailed{false};
    std::shared_ptr<AppHotKeyManager*> self = std::make_shared<AppHotKeyManager*>(this);
    // Last, so that it goes first and its thread ends while the rest still exists.
    std::unique_ptr<BackgroundFileWriter> writer;
};
