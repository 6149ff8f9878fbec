#pragma once

#include <QMap>
#include <QString>
#include <atomic>
#include <memory>

class BackgroundFileWriter;

// The values last used in each script's parameter form, so that the next form starts from
// them: "ParameterValues.json" beside the library, an object of script ids to objects of
// parameter names to values. A secret's value is never given to it. Saves are atomic, private
// (0600) and made off the calling thread; a file that fails to load is set aside before the
// first save replaces it, never saved over.
class ParameterMemory {
public:
    static constexpr const char* fileName = "ParameterValues.json";

    // `path`: the file; empty means the application's data folder.
    explicit ParameterMemory(QString path = {});
    ~ParameterMemory();
    ParameterMemory(const ParameterMemory&) = delete;
    ParameterMemory& operator=(const ParameterMemory&) = delete;

    QString filePath() const { return path; }
    bool load();
    QString loadError() const { return lastLoadError; }
    bool setAsideUnreadableFile(QString* asidePath = nullptr);

    QMap<QString, QString> values(const QString& scriptId) const;
    // Replaces the script's values (only what is not secret is ever handed over) and saves.
    void setValues(const QString& scriptId, const QMap<QString, QString>& values);
    void remove(const QString& scriptId);

    void flush();

private:
    void save();
    bool setAside(const QString& target, QString* asidePath);

    QString path;
    QMap<QString, QMap<QString, QString>> entries;
    QString lastLoadError;
    std::atomic<bool> loadFailed{false};
    std::unique_ptr<BackgroundFileWriter> writer;
};
