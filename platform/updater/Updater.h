#pragma once

#include "AppcastItem.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// Looks for a newer release in an appcast fetched over HTTPS or HTTP. It only tells: it never
// downloads or runs anything. Automatic checks run once a day while switched on; a check that
// the user asks for reports every outcome, an automatic one only a newer release (and logs a
// failure once).
class Updater : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultCheckInterval = 24 * 60 * 60; // seconds

    Updater(const QUrl& feedURL, const QString& currentVersion, QObject* parent = nullptr);
    ~Updater() override;

    QUrl feedURL() const { return feed; }
    QString currentVersion() const { return version; }

    // Checking starts only after `start()`.
    void start();
    bool automaticallyChecksForUpdates() const { return automatic; }
    void setAutomaticallyChecksForUpdates(bool enabled);
    // Seconds between automatic checks.
    int updateCheckInterval() const { return interval; }
    void setUpdateCheckInterval(int seconds);
    std::optional<QDateTime> lastUpdateCheckDate() const { return lastCheck; }
    bool isChecking() const { return reply != nullptr; }

public slots:
    // The user's check ("Check Updates…"): every outcome is reported with userInitiated true.
    void checkForUpdates();
    // An automatic check.
    void checkForUpdatesInBackground();

signals:
    void updateFound(const AppcastItem& item, bool userInitiated);
    void noUpdateFound(const QString& currentVersion, bool userInitiated);
    // A feed that could not be fetched or read; `message` is for the user.
    void checkFailed(const QString& message, bool userInitiated);
    // The automatic flag or the last check date changed.
    void stateChanged();

private:
    void startCheck(bool userInitiated);
    void finished(QNetworkReply* finishedReply, bool userInitiated);
    // Moves what the reply holds into `body`, up to the limit of a feed's size.
    void readBody(QNetworkReply* from);
    void abortTooLarge(QNetworkReply* from);
    void fail(const QString& message, bool userInitiated);
    void scheduleNextCheck();

    const QUrl feed;
    const QString version;
    bool started = false;
    bool automatic = false;
    int interval = defaultCheckInterval;
    std::optional<QDateTime> lastCheck;
    std::unique_ptr<QNetworkAccessManager> network;
    QNetworkReply* reply = nullptr;
    // The feed read so far (never more than the limit and one byte).
    QByteArray body;
    bool pendingUserCheck = false;
    QTimer timer;
};
