#pragma once

#include "DataFolderLock.h"

#include <QApplication>
#include <memory>

class TarnwickAppDelegate;
class UnixSignalWatcher;

// The application object: creates its delegate, does not quit when its last window closes, and
// ends through one orderly path (the Quit item, the session's end, SIGTERM, SIGINT, SIGHUP) that
// lets the delegate save the library.
class TarnwickApp : public QApplication {
    Q_OBJECT
public:
    TarnwickApp(int& argc, char** argv);
    ~TarnwickApp() override;

    static TarnwickApp* sharedApplication();
    TarnwickAppDelegate* appDelegate() const { return delegate.get(); }

    // Sets the names every Tarnwick process uses (also used by tools and tests).
    static void configureIdentity();

    // The exit status when the data folder cannot be used (EX_CONFIG).
    static constexpr int dataDirectoryUnusable = 78;

    // Runs the start-up sequence once the event loop runs, then the loop; refuses to start
    // (with a message) when the data folder cannot be used.
    int run();

    // Takes the data folder for this instance until the application object goes (after the
    // delegate, so after every save). Without a data folder there is nothing to take (absent).
    const DataFolderLock* lockDataFolder();
    // Lets the data folder go before the application object does, once the last save is done.
    void releaseDataFolder() { dataFolderLock.reset(); }

private:
    // Declared first: released last.
    std::unique_ptr<DataFolderLock> dataFolderLock;
    std::unique_ptr<TarnwickAppDelegate> delegate;
    std::unique_ptr<UnixSignalWatcher> signalWatcher;
};
