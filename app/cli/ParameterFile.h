#pragma once

#include <QString>
#include <optional>

// The value of `--param-file NAME=PATH`: the file's content as text, its final newline dropped
// (other newlines kept), so that a secret never stands in this program's own arguments. "-" is
// standard input; on a terminal it is one line read without echo, as `read -s` does. A pipe or
// FIFO that gives nothing for `idleTimeoutMs` is given up on, so that a writer that never comes
// cannot hang a cron job.
class ParameterFile {
public:
    ParameterFile() = delete;

    struct Result {
        std::optional<QString> value;
        QString error; // a sentence naming the parameter and the path, never the content
    };

    static constexpr int defaultIdleTimeoutMs = 10000;
    static constexpr qsizetype maximumBytes = 1 << 20;

    static Result read(const QString& name, const QString& path,
                       int idleTimeoutMs = defaultIdleTimeoutMs);
};
