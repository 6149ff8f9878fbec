#include "TarnwickApp.h"

#include "AppLogger.h"
#include "BuildConfig.h"
#include "TarnwickAppDelegate.h"
#include "UnixSignalWatcher.h"
#include "WindowPinning.h"
#include "X11WindowPinning.h"

#include <QIcon>
#include <QSessionManager>
#include <QTimer>
#include <csignal>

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
    // A desktop that ends the session asks for the data first; the library is saved then too.
    connect(this, &QGuiApplication::commitDataRequest, delegate.get(),
            [this](QSessionManager&) { delegate->scriptsManager().saveScripts(); });
    signalWatcher = std::make_unique<UnixSignalWatcher>(std::vector<int>{SIGTERM, SIGINT, SIGHUP});
    signalWatcher->setReportOnceOnly(true);
    connect(signalWatcher.get(), &UnixSignalWatcher::signalReceived, this,
            [](int) { QCoreApplication::quit(); });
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
    QTimer::singleShot(0, delegate.get(), &TarnwickAppDelegate::applicationDidFinishLaunching);
    return exec();
}
