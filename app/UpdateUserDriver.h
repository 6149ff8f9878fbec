#pragma once

#include "AppcastItem.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QMessageBox;
class Updater;

// Tells the user what the updater found: up to date, a new version with its release notes and a
// button that opens the download page, or why the check failed (user checks only).
class UpdateUserDriver : public QObject {
    Q_OBJECT
public:
    explicit UpdateUserDriver(Updater& updater, QObject* parent = nullptr);
    ~UpdateUserDriver() override;

    // The dialog currently shown, if any (tests read and close it).
    QMessageBox* currentDialog() const { return dialog; }

    // The texts of the dialogs.
    static QString upToDateText(const QString& version);
    static QString updateText(const AppcastItem& item, const QString& currentVersion);
    // The release notes as plain text, list items marked with a bullet.
    static QString releaseNotesText(const AppcastItem& item);
    static constexpr int maximumNotesLines = 15;
    static constexpr int maximumNotesLength = 1200;

private:
    void show(QMessageBox* box, bool userInitiated);
    void updateFound(const AppcastItem& item, bool userInitiated);

    Updater& updater;
    QPointer<QMessageBox> dialog;
};
