#pragma once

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

private:
    std::unique_ptr<TarnwickAppDelegate> delegate;
    std::unique_ptr<UnixSignalWatcher> signalWatcher;
};
