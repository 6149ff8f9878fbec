/*
 * Keeps the bindings of scripts to global hot keys in one list, mirrors that list to a file and
 * registers its entries with HotKeyManager. Loading only fills the list; nothing reaches the
 * system until registerHotKeys() is called with the script ids. A later change touches the
 * registration first, then the list, then calls save(), which encodes on the calling thread and
 * leaves the disk to the writer's thread. The loadFailed flag links the two threads: a failed load
 * sets it, and the check before each write reads it so that an unreadable file is moved away
 * rather than overwritten. A key press comes back through the handler of makeHandler() to
 * onHotKeyPressed.
 */
#include "AppHotKeyManager.h"

#include "AppConfig.h"
#include "AppLogger.h"
#include "BackgroundFileWriter.h"
#include "DamagedFile.h"
#include "FileIO.h"
#include "ModifierFlags.h"
#include "PrivateFiles.h"
#include "StoredDataNotices.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace {

// The lines that the records of load() and save() name.
constexpr int loadLine = 113;
constexpr int saveLine = 129;
// Temporary files of an atomic write older than this were left by a process that died.
constexpr int leftoverTemporaryAgeSeconds = 600;

} // namespace

namespace {

// Null until shared() has run, so flushSharedSaves() can tell that there is nothing to wait for
// without creating the instance, which would install the handler and load the file.
std::atomic<AppHotKeyManager*> sharedInstance{nullptr};

} // namespace

AppHotKeyManager& AppHotKeyManager::shared() {
    static AppHotKeyManager instance;
    sharedInstance = &instance;
    return instance;
}

void AppHotKeyManager::flushSharedSaves() {
    if (AppHotKeyManager* instance = sharedInstance.load()) {
        instance->flushSaves();
    }
}

// The writer is given two callbacks: one logs a failed write, the other is asked before a write
// whether the file may be replaced.
AppHotKeyManager::AppHotKeyManager()
    : writer(std::make_unique<BackgroundFileWriter>(
          [](const QString&, const AppError& error) {
              AppLogger::error(error, "save()", saveLine);
          },
          [this](const QString& path) { return prepareWrite(path); })) {
    HotKeyManager::installHandler();
    load();
}

// Waits for the writes first, because the writer's callback uses this object's loadFailed flag.
AppHotKeyManager::~AppHotKeyManager() {
    writer->waitUntilWritten();
    HotKeyManager::uninstallAll();
}

std::optional<QString> AppHotKeyManager::filePath() {
    const auto directory = AppConfig::applicationSupportDirectoryURL();
    if (!directory) {
        return std::nullopt;
    }
    return *directory + QLatin1Char('/') + QLatin1String(fileName);
}

void AppHotKeyManager::load() {
    const auto path = filePath();
    if (!path) {
        AppLogger::error(QStringLiteral("hotkeys file is nil"));
        return;
    }
    // A save cut short by a crash leaves its temporary file; one as old as this is nobody's.
    FileIO::removeLeftoverTemporaries(*path, leftoverTemporaryAgeSeconds);
    AppError error;
    bool refused = false;
    const auto data = PrivateFiles::readFile(*path, &error, &refused);
    // A file that does not exist leaves loadFailed false, so the first save simply creates it. The
    // list keeps what it had in either case.
    if (!data) {
        // A file that is there but cannot be read must survive the next save.
        loadFailed = QFileInfo::exists(*path) || QFileInfo(*path).isSymLink();
        if (refused) {
            error.failureReason += StoredDataNotices::setAside(*path);
        }
        AppLogger::error(error, "load()", loadLine);
        return;
    }
    auto decoded = RegisteredHotKey::decode(*data, &error);
    if (!decoded) {
        loadFailed = true;
        error.failureReason = QStringLiteral("“%1”, %2").arg(*path, error.failureReason);
        AppLogger::error(error, "load()", loadLine);
        return;
    }
    // Reached only after a complete decode, so a file that is bad halfway through never replaces
    // part of the list.
    loadFailed = false;
    bindings = std::move(*decoded);
}

void AppHotKeyManager::save() {
    const auto path = filePath();
    if (!path) {
        AppLogger::error(QStringLiteral("hotkeys file is nil"));
        return;
    }
    AppError error;
    const auto data = RegisteredHotKey::encode(bindings, &error);
    if (!data) {
        AppLogger::error(error, "save()", saveLine);
        return;
    }
    // The writer gets finished bytes, not the list, so the main thread may change the bindings
    // while the write is still under way.
    writer->write(*path, *data);
}

void AppHotKeyManager::flushSaves() {
    writer->waitUntilWritten();
}

std::uint64_t AppHotKeyManager::completedSaves() const {
    return writer->completedWrites();
}

bool AppHotKeyManager::prepareWrite(const QString& path) {
    return setAsideIfUnloaded(path, nullptr);
}

// Without a data folder there is no file to protect, which counts as success.
bool AppHotKeyManager::setAsideUnreadableFile(QString* asidePath) {
    const auto path = filePath();
    return !path || setAsideIfUnloaded(*path, asidePath);
}

// Answers whether the file at the path may be replaced. After one successful move the flag is
// clear, and later writes pass at the first test.
bool AppHotKeyManager::setAsideIfUnloaded(const QString& path, QString* asidePath) {
    if (!loadFailed.load()) {
        return true;
    }
    if (!QFileInfo::exists(path)) {
        loadFailed = false;
        return true;
    }
    const std::optional<QString> aside = DamagedFile::setAside(
        path, QStringLiteral("hotkeys file could not be loaded; it was set aside as "),
        QStringLiteral("hotkeys file could not be loaded and cannot be set aside; not saving "
                       "over "));
    // loadFailed stays set here, so the next write tries the move again instead of replacing the
    // file.
    if (!aside) {
        return false;
    }
    loadFailed = false;
    if (asidePath) {
        *asidePath = *aside;
    }
    return true;
}

// The handler holds only a weak reference to the shared cell with this object's address. The cell
// dies with the manager, so a handler that outlives it finds nothing and returns.
HotKeyManager::Handler AppHotKeyManager::makeHandler() {
    std::weak_ptr<AppHotKeyManager*> weakSelf = self;
    return [weakSelf](const QString& identifier, HotKeyManager::State state) {
        if (state != HotKeyManager::State::down) {
            return;
        }
        const auto manager = weakSelf.lock();
        if (!manager) {
            return;
        }
        // A copy: the callback may replace itself.
        const auto callback = (*manager)->onHotKeyPressed;
        if (callback) {
            callback(identifier);
        }
    };
}

void AppHotKeyManager::registerHotKeys(const QStringList& scriptIds) {
    QSet<QString> stored;
    for (const auto& binding : bindings) {
        stored.insert(binding.id);
    }
    // With bindings for a and b and the ids b and c, only b remains: a has no script in the list,
    // c has no binding.
    const QSet<QString> wanted = QSet<QString>(scriptIds.begin(), scriptIds.end()) & stored;
    if (wanted.isEmpty()) {
        return;
    }
    // A copy: a registration never changes the list, but a handler run meanwhile could.
    const auto list = bindings;
    // The result of a registration is not looked at, so a binding whose keys are refused stays in
    // the list and in the file.
    for (const auto& binding : list) {
        if (wanted.contains(binding.id)) {
            HotKeyManager::registerHotKey(binding.id, binding.key, binding.modifiers,
                                          makeHandler());
        }
    }
}

void AppHotKeyManager::addHotKey(const QString& id, const QString& key, std::uint64_t modifiers) {
    if (std::any_of(bindings.begin(), bindings.end(),
                    [&](const RegisteredHotKey& binding) { return binding.id == id; })) {
        return;
    }
    if (HotKeyManager::isRegistered(id)) {
        return;
    }
    // Registers before storing, so a combination that is refused while the facility works never
    // enters the list or the file.
    if (!HotKeyManager::registerHotKey(id, key, modifiers, makeHandler())) {
        // Without any hot-key facility in this session the binding is kept all the same, so
        // that it stays editable and works in a session that has one.
        if (HotKeyManager::isAvailable()) {
            return;
        }
    }
    bindings.push_back(RegisteredHotKey{id, key, modifiers});
    save();
}

// The old binding has to go first, since addHotKey() returns early for an id that is still stored
// or registered. The removal is saved at once; if the new keys are refused, the lookup at the end
// finds nothing and the answer is absent.
std::optional<HotKeyInfos> AppHotKeyManager::updateHotKey(const QString& id, const QString& key,
                                                          std::uint64_t modifiers) {
    HotKeyManager::unregisterHotKey(id);
    std::erase_if(bindings, [&](const RegisteredHotKey& binding) { return binding.id == id; });
    save();
    addHotKey(id, key, modifiers);
    return hotKeyInfos(id);
}

void AppHotKeyManager::removeHotKey(const QString& id) {
    HotKeyManager::unregisterHotKey(id);
    std::erase_if(bindings, [&](const RegisteredHotKey& binding) { return binding.id == id; });
    save();
}

std::optional<HotKeyInfos> AppHotKeyManager::hotKeyInfos(const QString& id) const {
    const auto found =
        std::find_if(bindings.begin(), bindings.end(),
                     [&](const RegisteredHotKey& binding) { return binding.id == id; });
    if (found == bindings.end()) {
        return std::nullopt;
    }
    return HotKeyInfos::from(*found);
}

// Searches the live registrations, not the stored list, so a binding that was stored but never
// registered holds nothing. Both sides are reduced to the hot-key mask before comparing: two sets
// that each come to 0x300 (cmdKey 0x100 with shiftKey 0x200) are equal even if their other bits
// differ. The key text must match exactly.
std::optional<QString> AppHotKeyManager::holderOf(const QString& key, std::uint64_t modifiers,
                                                  const QString& exceptId) const {
    const std::uint32_t mask = ModifierFlags::hotKeyModifierMask(modifiers);
    for (const auto& data : HotKeyManager::registeredHotKeys()) {
        if (data.identifier != exceptId && data.key == key &&
            ModifierFlags::hotKeyModifierMask(data.modifiers) == mask) {
            return data.identifier;
        }
    }
    return std::nullopt;
}

void AppHotKeyManager::suspendHotKeys() {
    HotKeyManager::suspendAll();
}

void AppHotKeyManager::resumeHotKeys() {
    HotKeyManager::resumeAll();
}
