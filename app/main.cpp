#include "AppLogger.h"
#include "BuildConfig.h"
#include "JournalLogger.h"
#include "TarnwickMain.h"

#include <memory>

int main(int argc, char** argv) {
    // Records go to the journal (standard error where there is none), as the program's own.
    AppLogger::installLogger(std::make_shared<JournalLogger>(
        QString::fromUtf8(BuildConfig::bundleIdentifier), QStringLiteral("default")));
    return TarnwickMain::run(argc, argv);
}
