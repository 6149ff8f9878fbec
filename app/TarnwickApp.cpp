#include "TarnwickApp.h"

#include "AppConfig.h"
#include "AppLogger.h"
#include "BuildConfig.h"
#include "TarnwickAppDelegate.h"
#include "UnixSignalWatcher.h"
#include "WindowPinning.h"
#include "X11WindowPinning.h"

#include <QIcon>
#include <QMessageBox>
#include <QSessionManager>
#include <QTimer>
#include <csignal>
#include <cstdio>

TarnwickApp::TarnwickApp(int& argc, char** argv) : QApplication(argc, argv) {
    configureIdentity();
    setQuitOnLastWindowClosed(false);
    // The window system's back-ends, chosen here: pinning the main window (X11 only).
    WindowPinning::install(X11WindowPinning::create());
    delegate = std::make_unique<TarnwickAppDelegate>();
    setWindowIcon(
        QIcon(QStringLiteral(":/icons/tarnwick.svg"))); // after the delegate registered it
    // Every way out (the Quit item, the session's end, a signal) passes here before the loop ends.
    connect(this, &QCoreApplication::aboutToQuit, delegate.get(),
            &TarnwickAppDelegate::applicationWillTerminate);
    // A desktop that ends the session asks for the data first; the library is saved then too,
    // and on disk before the answer.
    connect(this, &QGuiApplication::commitDataRequest, delegate.get(), [this](QSessionManager&) {
        delegate->scriptsManager().saveScripts();
        delegate->scriptsManager().flushSaves();
    });
    signalWatcher = std::make_unique<UnixSignalWatcher>(std::vector<int>{SIGTERM, SIGINT, SIGHUP});
    signalWatcher->setReportOnceOnly(true);
    connect(signalWatcher.get(), &UnixSignalWatcher::signalReceived, delegate.get(),
            &TarnwickAppDelegate::terminateOnSignal);
}

TarnwickApp::~TarnwickApp() {
    signalWatcher.reset();
    delegate.reset();
}

TarnwickApp* TarnwickApp::sharedApplication() {
    return qobject_cast<TarnwickApp*>(QCoreApplication::instance());
}

void TarnwickApp::configureIdentity() {
    QCoreApplication::setOrganizationName(QStringLiteral("Tarnwick"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("tarnwick.io"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QCoreApplication::setApplicationVersion(QString::fromUtf8(BuildConfig::version));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tarnwick"));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(BuildConfig::bundleIdentifier));
}

int TarnwickApp::run() {
    if (const auto problem = AppConfig::dataDirectoryProblem()) {
        // Running without the data folder would lose every edit, and another folder would show
        // a library the user did not choose: refuse, and say why.
        const QString message = tr("Tarnwick cannot start: %1.").arg(*problem);
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        const QString platform = QGuiApplication::platformName();
        if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")) {
            QMessageBox::critical(nullptr, QStringLiteral("Tarnwick"), message);
        }
        return dataDirectoryUnusable;
    }
    QTimer::singleShot(0, delegate.get(), &TarnwickAppDelegate::applicationDidFinishLaunching);
    return exec();
}

const DataFolderLock* TarnwickApp::lockDataFolder() {
    if (!dataFolderLock) {
        const auto folder = AppConfig::applicationSupportDirectoryURL();
        if (!folder) {
            return nullptr;
        }
        dataFolderLock = std::make_unique<DataFolderLock>(*folder);
        if (dataFolderLock->outcome() == DataFolderLock::Outcome::unavailable) {
            // Nothing else can hold it either: going on is better than refusing to start.
            AppLogger::error(QStringLiteral("the data folder cannot be locked (") +
                             dataFolderLock->lockFilePath() + QStringLiteral(": ") +
                             dataFolderLock->errorText() +
                             QStringLiteral("); another instance on another bus would not be "
                                            "noticed"));
        }
    }
    return dataFolderLock.get();
}
