#include "StartFailure.h"

#include "ExecutorManagerError.h"
#include "RunOutcome.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("StartFailure", text);
}

bool isExecutorError(const AppError& error, ExecutorManagerError code) {
    const AppError expected = makeError(code);
    return error.domain == expected.domain && error.code == expected.code;
}

} // namespace

QString StartFailure::interpreterOf(const QString& content) {
    if (!content.startsWith(QLatin1String("#!"))) {
        return {};
    }
    const QString line = content.mid(2, content.indexOf(QLatin1Char('\n')) - 2).trimmed();
    return line.section(QRegularExpression(QStringLiteral("\\s+")), 0, 0);
}

QString StartFailure::explanation(const QString& content, const AppError& error) {
    if (isExecutorError(error, ExecutorManagerError::scriptIsEmpty)) {
        return tr("The script is empty.");
    }
    if (error.domain != QLatin1String("NSPOSIXErrorDomain")) {
        return RunOutcome::describe(error);
    }
    const QString firstLine = content.left(content.indexOf(QLatin1Char('\n')));
    const QString interpreter = interpreterOf(content);
    if (error.code == ENOEXEC || (interpreter.isEmpty() && error.code == ENOENT)) {
        return tr("This script has no interpreter line, such as #!/bin/sh, so it cannot be run.");
    }
    if (error.code == ENOENT && firstLine.endsWith(QLatin1Char('\r'))) {
        return tr("Its interpreter line ends in a carriage return (Windows line ends).");
    }
    if (!interpreter.isEmpty()) {
        // Only what can be checked here: the same errors also come from the script's own file.
        const QFileInfo program(interpreter);
        if (error.code == ENOENT && !program.exists()) {
            return tr("The interpreter %1 named on the first line does not exist.")
                .arg(interpreter);
        }
        if (error.code == EACCES && program.exists() &&
            (!program.isExecutable() || program.isDir())) {
            return tr("The interpreter %1 named on the first line cannot be executed.")
                .arg(interpreter);
        }
    }
    return RunOutcome::describe(error);
}
