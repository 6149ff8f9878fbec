/*
 * Fetches the appcast, at the user's request or by a single-shot timer, and reports the outcome by
 * signals. Both kinds of check meet in startCheck(), which keeps at most one request in `reply`
 * and gathers its data in `body`. When the reply ends, finished() stores the time, arms the timer
 * again and then parses and compares. Failures leave through fail().
 */
#include "Updater.h"

#include "AppLogger.h"
#include "Appcast.h"
#include "UserDefaults.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <algorithm>
#include <limits>

namespace {

const QString lastCheckKey = QStringLiteral("SULastCheckTime");
constexpr qint64 maximumFeedSize = 4 * 1024 * 1024;
constexpr qint64 readBufferSize = 64 * 1024;
constexpr int transferTimeout = 30000; // ms

bool isWebLocation(const QUrl& url) {
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

} // namespace

// The stored date makes the interval span restarts. Without a readable one, the first automatic
// check waits a full interval.
Updater::Updater(const QUrl& feedURL, const QString& currentVersion, QObject* parent)
    : QObject(parent), feed(feedURL), version(currentVersion) {
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, &Updater::checkForUpdatesInBackground);
    const QDateTime stored = QDateTime::fromString(
        UserDefaults::standard().stringValue(lastCheckKey), Qt::ISODateWithMs);
    if (stored.isValid()) {
        lastCheck = stored;
    }
}

Updater::~Updater() {
    if (reply) {
        // abort() emits finished at once, so the handlers must be disconnected first or they would
        // run on an object being destroyed.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
        reply = nullptr;
    }
}

void Updater::start() {
    started = true;
    scheduleNextCheck();
}

void Updater::setAutomaticallyChecksForUpdates(bool enabled) {
    if (automatic == enabled) {
        return;
    }
    automatic = enabled;
    scheduleNextCheck();
    emit stateChanged();
}

void Updater::setUpdateCheckInterval(int seconds) {
    interval = std::max(1, seconds);
    scheduleNextCheck();
}

// Safe to call in any state, as it stops the timer first. With a daily interval and a last check
// 20 hours ago, it waits 4 hours.
void Updater::scheduleNextCheck() {
    timer.stop();
    if (!started || !automatic) {
        return;
    }
    qint64 wait = qint64(interval) * 1000;
    if (lastCheck) {
        const qint64 since = lastCheck->msecsTo(QDateTime::currentDateTimeUtc());
        // An overdue check gives 0; a last check that lies in the future, after the clock was set
        // back, waits one interval at most.
        wait = std::clamp<qint64>(qint64(interval) * 1000 - since, 0, qint64(interval) * 1000);
    }
    // Never at the very moment of start-up: the application comes first.
    timer.start(
        int(std::min<qint64>(std::max<qint64>(wait, 1000), std::numeric_limits<int>::max())));
}

void Updater::checkForUpdates() {
    startCheck(true);
}

void Updater::checkForUpdatesInBackground() {
    startCheck(false);
}

void Updater::startCheck(bool userInitiated) {
    if (reply) {
        // One check at a time; a user's check asked for during an automatic one reports its end.
        pendingUserCheck = pendingUserCheck || userInitiated;
        return;
    }
    if (!feed.isValid()) {
        // The text given cannot be shown back: it did not even parse as a location.
        fail(QStringLiteral("The update feed address is not an HTTPS or HTTP location (%1).")
                 .arg(feed.errorString()),
             userInitiated);
        return;
    }
    if (!isWebLocation(feed)) {
        fail(QStringLiteral("The update feed address \"%1\" is not an HTTPS or HTTP location.")
                 .arg(feed.toString()),
             userInitiated);
        return;
    }
    if (!network) {
        network = std::make_unique<QNetworkAccessManager>();
    }
    QNetworkRequest request(feed);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(transferTimeout);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Tarnwick/") + version);
    pendingUserCheck = userInitiated;
    reply = network->get(request);
    // The reply holds no more than this between reads, so that a feed without end (or one much
    // larger than an appcast) is cut off at the limit instead of being buffered whole.
    reply->setReadBufferSize(readBufferSize);
    body.clear();
    // The handlers keep the reply they were made for, so a late signal can be told from one of the
    // current request.
    QNetworkReply* started = reply;
    // A declared length over the limit ends the transfer before the body is read; a feed without
    // that header is caught in readBody().
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, started] {
        const QVariant length = started->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maximumFeedSize) {
            abortTooLarge(started);
        }
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, started] { readBody(started); });
    connect(reply, &QNetworkReply::finished, this, [this, started] {
        if (started != reply) {
            return;
        }
        // The last bytes are read while `reply` still points here, since readBody() ignores other
        // replies. It is cleared before the outcome is reported, so that isChecking() is false by
        // then.
        readBody(started);
        reply = nullptr;
        finished(started, pendingUserCheck);
        started->deleteLater();
        body.clear();
    });
}

void Updater::readBody(QNetworkReply* from) {
    if (from != reply || from->property("tooLarge").toBool()) {
        return;
    }
    // One byte more than the limit tells a feed that is too large from one that fits exactly.
    const QByteArray chunk = from->read(maximumFeedSize + 1 - body.size());
    body += chunk;
    // Exactly 4194304 bytes pass; the next byte ends the transfer.
    if (body.size() > maximumFeedSize) {
        abortTooLarge(from);
    }
}

// The mark is set before abort(), because the finished handler runs inside that call and reads it.
// It also stops a second abort.
void Updater::abortTooLarge(QNetworkReply* from) {
    if (from->property("tooLarge").toBool()) {
        return;
    }
    from->setProperty("tooLarge", true);
    body.clear();
    body.squeeze();
    // Emits finished at once (which reports the failure).
    from->abort();
}

void Updater::finished(QNetworkReply* done, bool userInitiated) {
    // A failed fetch counts as a check too, so a server that is down is asked again only after the
    // interval.
    lastCheck = QDateTime::currentDateTimeUtc();
    UserDefaults::standard().setValue(lastCheckKey, lastCheck->toString(Qt::ISODateWithMs));
    emit stateChanged();
    scheduleNextCheck();

    // Tested before error(), because the abort itself leaves a cancellation error that would hide
    // the real reason.
    if (done->property("tooLarge").toBool()) {
        fail(QStringLiteral("The update feed is too large to be an appcast."), userInitiated);
        return;
    }
    if (done->error() != QNetworkReply::NoError) {
        fail(QStringLiteral("The update feed could not be fetched: %1").arg(done->errorString()),
             userInitiated);
        return;
    }
    const int status = done->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Zero means that the reply carried no HTTP status; it is let through to the parser.
    if (status != 0 && (status < 200 || status >= 300)) {
        fail(QStringLiteral("The update feed could not be fetched: the server answered %1.")
                 .arg(status),
             userInitiated);
        return;
    }
    QString error;
    const auto items = Appcast::parse(body, &error);
    if (!items) {
        fail(QStringLiteral("The update feed could not be read: %1.").arg(error), userInitiated);
        return;
    }
    if (auto update = Appcast::bestUpdate(*items, version)) {
        emit updateFound(*update, userInitiated);
    } else {
        emit noUpdateFound(version, userInitiated);
    }
}

void Updater::fail(const QString& message, bool userInitiated) {
    if (!userInitiated) {
        AppLogger::error(QStringLiteral("checkForUpdatesInBackground(): ") + message);
    }
    emit checkFailed(message, userInitiated);
}
