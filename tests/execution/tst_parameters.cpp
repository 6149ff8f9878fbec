// What a script receives of its parameters (printed by the script itself), the choice command
// that produces a choice's values, and what the history keeps of the values.
#include "ChoiceCommand.h"
#include "RunHistory.h"
#include "RunningScript.h"
#include "ScriptExecutorManager.h"
#include "ScriptOptionsStore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Prints "$1", each argument on a line of its own and the parameters' variables.
const QString showParameters = QStringLiteral("#!/bin/sh\n"
                                              "echo \"first=$1\"\n"
                                              "echo \"count=$#\"\n"
                                              "for a in \"$@\"; do echo \"arg=$a\"; done\n"
                                              "echo \"who=${TARNWICK_PARAM_who-unset}\"\n"
                                              "echo \"Mixed=${TARNWICK_PARAM_Mixed_Case-unset}\"\n"
                                              "echo \"upper=${TARNWICK_PARAM_WHO-unset}\"\n"
                                              "echo \"key=${TARNWICK_PARAM_key-unset}\"\n");

// Splitting drops empty parts, so the newline at the end of the output does not add an empty last
// line.
QStringList lines(const RunningScriptPtr& running) {
    return running->logs.value().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Collects the script's arguments in the order it printed them; 4 is the length of "arg=", so
// "arg=y z" gives "y z".
QStringList arguments(const QStringList& output) {
    QStringList found;
    for (const QString& line : output) {
        if (line.startsWith("arg=")) {
            found << line.mid(4);
        }
    }
    return found;
}

// Returns the text after "key=" from the first line that begins with it, so "first=x" gives "x"
// for "first". The "=" is part of the match, which keeps a key from matching a longer name. The
// fallback tells a line that was never printed from one printed with "unset".
QString valueOf(const QStringList& output, const QString& key) {
    for (const QString& line : output) {
        if (line.startsWith(key + QLatin1Char('='))) {
            return line.mid(key.size() + 1);
        }
    }
    return QStringLiteral("<missing>");
}

ScriptParameter declared(const QString& name, ScriptParameter::Kind kind) {
    ScriptParameter parameter;
    parameter.name = name;
    parameter.kind = kind;
    return parameter;
}

// Searches the raw bytes of each file, hidden ones and subfolders included, and stops at the first
// hit. A file that cannot be opened is passed over.
bool containsInFolder(const QString& folder, const QByteArray& needle) {
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle)) {
            return true;
        }
    }
    return false;
}

} // namespace

// Follows parameter values from their binding through a real run to the script's own output, then
// into the recorded history, and tests ChoiceCommand on its own. The tests share one temporary
// folder, so each uses its own names inside it and none reads what another left. Scripts print
// what they received, and the helpers above take that output apart again.
class TestParameters : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    // Two switches give four rows. With asArguments the values of "who" and "Mixed_Case" come
    // before the run's own arguments "x" and "y z". With argumentsFirst "$1" is the first of
    // these, and without it "$1" is "/bin/sh".
    void valuesReachTheScript_data() {
        QTest::addColumn<bool>("asArguments");
        QTest::addColumn<bool>("argumentsFirst");
        QTest::addColumn<QStringList>("expected"); // the script's arguments, after the file
        QTest::addColumn<QString>("first");
        // The stored behaviour: the three that start every script come first.
        QTest::newRow("environment only") << false << false << QStringList{"x", "y z"} << "/bin/sh";
        // A secret never: every local user can read a process's arguments.
        QTest::newRow("as arguments too")
            << true << false << QStringList{"ann", "M", "x", "y z"} << "/bin/sh";
        QTest::newRow("arguments first") << false << true << QStringList{"x", "y z"} << "x";
        QTest::newRow("as arguments, first")
            << true << true << QStringList{"ann", "M", "x", "y z"} << "ann";
    }
    void valuesReachTheScript() {
        QFETCH(bool, asArguments);
        QFETCH(bool, argumentsFirst);
        QFETCH(QStringList, expected);
        QFETCH(QString, first);
        // The file is named after the data row, so no row starts with options stored by the one
        // before. The store is declared before the executor that points to it and so outlives it.
        ScriptOptionsStore store(dir.path() + "/options-" + QTest::currentDataTag() + ".json");
        ScriptExecutorManager executor;
        executor.setOptionsStore(&store);
        const ScriptPtr script = Script::create("Params", showParameters, false);
        script->setKeepLog(true);
        ScriptOptions options;
        // The id ties the stored options to this script; the executor is given no other link
        // between the two.
        options.id = script->id();
        options.parameters = {declared("who", ScriptParameter::Kind::text),
                              declared("Mixed_Case", ScriptParameter::Kind::choice),
                              declared("key", ScriptParameter::Kind::secret)};
        options.parameters[1].choices = {"M", "N"};
        options.parametersAsArguments = asArguments;
        options.argumentsFirst = argumentsFirst;
        // Both switches reach the run only through the store, so they must be stored before the
        // context is made and the run started.
        store.setOptions(options);

        RunContext context = executor.contextFor(script, RunOrigin::window, {"x", "y z"});
        // Binding pairs the declared parameters with values by name. The result has to be put into
        // the context by hand, since contextFor() was given only the run's arguments.
        const ParameterBinding binding = ParameterBinding::bind(
            options.parameters, {{"who", "ann"}, {"Mixed_Case", "M"}, {"key", "s3cr3t"}});
        QVERIFY2(binding.ok(), qPrintable(binding.error));
        context.parameters = binding.values;
        const ExecutionResult result = executor.startExecution(script, context);
        QVERIFY(result.ok());
        const RunningScriptPtr running = result.runningScript();
        QVERIFY(QTest::qWaitFor([&] { return running->hasEnded(); }, 20000));
        const QStringList output = lines(running);
        QStringList got = arguments(output);
        if (!argumentsFirst) {
            // The parentheses around the list keep its commas from being read as further arguments
            // of the macro.
            QCOMPARE(got.mid(0, 2), (QStringList{"/bin/sh", "-c"}));
            QVERIFY(got.value(2).endsWith(".sh"));
            // Drops "/bin/sh", "-c" and the script file, so one expected list serves both orders.
            // In the row "as arguments too", seven arguments become "ann", "M", "x" and "y z".
            got = got.mid(3);
        }
        QCOMPARE(got, expected);
        QCOMPARE(valueOf(output, "first"), first);
        // The names exactly as declared, not upper-cased.
        QCOMPARE(valueOf(output, "who"), QStringLiteral("ann"));
        QCOMPARE(valueOf(output, "Mixed"), QStringLiteral("M"));
        // The script prints "unset" only for a variable that does not exist, so this proves that
        // there is no TARNWICK_PARAM_WHO beside TARNWICK_PARAM_who.
        QCOMPARE(valueOf(output, "upper"), QStringLiteral("unset"));
        // The secret is left out of the arguments in each row but must still arrive through its
        // variable.
        QCOMPARE(valueOf(output, "key"), QStringLiteral("s3cr3t"));
        // What the run keeps for the history leaves the secret out.
        QCOMPARE(running->parameters().size(), size_t(2));
        QCOMPARE(running->parameters().front().value, QStringLiteral("ann"));
        // Only the run's own arguments are kept here, even in the rows where parameter values were
        // passed as arguments too.
        QCOMPARE(running->arguments(), (QStringList{"x", "y z"}));
    }

    void historyRecordsValuesButNeverASecret() {
        const QString folder = dir.path() + "/history";
        ScriptExecutorManager executor;
        RunHistory history(RunHistoryStore::Limits{}, folder);
        // Attached before the run is started, so that the history can follow it from its
        // beginning.
        history.attach(executor);
        const ScriptPtr script = Script::create("Recorded", showParameters, false);
        RunContext context;
        // The third field marks a secret. The values are put in directly, without a store or a
        // binding, so this test depends on that mark alone.
        context.parameters = {{"who", "recorded-value", false}, {"key", "hidden-42-value", true}};
        context.arguments = {"an-argument"};
        const ExecutionResult result = executor.startExecution(script, context);
        QVERIFY(result.ok());
        const RunningScriptPtr running = result.runningScript();
        // The spy is set up before hasEnded() is asked: a run that is already over passes at once,
        // and one that ends later is caught by the signal.
        QSignalSpy ended(running.get(), &RunningScript::ended);
        QVERIFY(running->hasEnded() || ended.wait(20000));
        // The end of the run does not mean its files are complete, so the test waits for the
        // history before it reads the folder.
        history.waitUntilWritten();
        // The script printed the secret itself: that is its output, recorded as such.
        QVERIFY(containsInFolder(folder, "key=hidden-42-value"));
        const QByteArray index = [&] {
            QFile file(folder + "/index.jsonl");
            // A file that cannot be opened gives empty text, which fails the next check instead of
            // passing unnoticed.
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        // The closing bracket is part of the text looked for, so a second entry fails the check,
        // even one that gave only the secret's name.
        QVERIFY2(index.contains("\"parameters\":[{\"name\":\"who\",\"value\":\"recorded-value\"}]"),
                 index.constData());
        QVERIFY(index.contains("\"arguments\":[\"an-argument\"]"));
        // Nowhere but in the output: no "value" entry holds it.
        QVERIFY(!index.contains("hidden-42-value"));
        // One run was recorded, so the whole file is a single JSON line once the newline at its
        // end is trimmed.
        const std::optional<RunSummary> summary = RunSummary::fromJson(index.trimmed());
        QVERIFY(summary);
        QCOMPARE(summary->parameters.size(), size_t(1));
        QCOMPARE(summary->parameters.front().second, QStringLiteral("recorded-value"));
        QCOMPARE(summary->arguments, QStringList{"an-argument"});
    }

    void choiceCommandGivesLines() {
        const QString folder = dir.path() + "/choices";
        QVERIFY(QDir().mkpath(folder));
        QFile hosts(folder + "/hosts.txt");
        QVERIFY(hosts.open(QIODevice::WriteOnly));
        // The text covers a Windows line end, a blank line, a value with a space and a repeat. Of
        // its four lines "alpha" and "beta gamma" remain, in the order first printed and without
        // the carriage return.
        hosts.write("alpha\r\n\nbeta gamma\nalpha\n");
        hosts.close();
        RunContext context;
        context.workingFolder = folder;
        context.environment = {"EXTRA=from-options"};
        // The relative name is found only if the command starts in the working folder, and the
        // last value appears only if the context's environment reaches it.
        const ChoiceCommand::Result result =
            ChoiceCommand::run("cat hosts.txt; echo \"$EXTRA\"", context);
        QCOMPARE(result.error, QString());
        // One value a line, blank lines and repeats left out.
        QCOMPARE(result.values, (QStringList{"alpha", "beta gamma", "from-options"}));
    }

    void choiceCommandFailures_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("error");
        QTest::newRow("fails") << "echo nope >&2; exit 3" << QString()
                               << "The command ended with status 3. nope";
        // The command succeeds with status 0, yet an empty list of values is reported as an error.
        QTest::newRow("prints nothing") << "true" << QString() << "The command printed no values.";
        // The command would work in any folder, so the error can come only from the missing one.
        QTest::newRow("missing folder") << "echo a"
                                        << "/nonexistent/folder"
                                        << "The working folder \u201C/nonexistent/folder\u201D "
                                           "does not exist.";
    }
    void choiceCommandFailures() {
        QFETCH(QString, command);
        QFETCH(QString, folder);
        QFETCH(QString, error);
        RunContext context;
        context.workingFolder = folder;
        const ChoiceCommand::Result result = ChoiceCommand::run(command, context);
        QCOMPARE(result.error, error);
        QVERIFY(result.values.isEmpty());
    }

    void choiceCommandIsStoppedAtItsLimit() {
        // A short limit keeps the test short; the group goes, the child "sleep" included, so
        // the pipe closes and the call returns.
        const QString marker = dir.path() + "/still-running";
        RunContext context;
        // The limit is 300 ms, which the message gives as 1 s. "early" is printed before the
        // limit, but a stopped command must give no values at all, not the part it had printed.
        const ChoiceCommand::Result result = ChoiceCommand::run(
            QStringLiteral("echo early; sleep 30; touch '%1'").arg(marker), context, 300);
        QCOMPARE(result.error, QStringLiteral("The command did not end within 1 s."));
        QVERIFY(result.values.isEmpty());
        // If only the "sleep" were ended, the shell would go on to create this file.
        QVERIFY(!QFileInfo::exists(marker));
    }

    void choiceCommandAnswersOnTheCallersThread() {
        RunContext context;
        QObject receiver;
        ChoiceCommand::Result got;
        bool answered = false;
        const Qt::HANDLE caller = QThread::currentThreadId();
        // Starts as null, so the comparison at the end cannot succeed unless the callback has run.
        Qt::HANDLE answeredOn = nullptr;
        ChoiceCommand::start("printf 'one\\ntwo\\n'", context, &receiver,
                             [&](const ChoiceCommand::Result& result) {
                                 got = result;
                                 answered = true;
                                 answeredOn = QThread::currentThreadId();
                             });
        // Waiting here runs this thread's event loop, which lets the answer be delivered. The
        // callback writes to local variables by reference, so the test must not go on before it
        // was called.
        QVERIFY(QTest::qWaitFor([&] { return answered; }, 20000));
        QCOMPARE(got.values, (QStringList{"one", "two"}));
        QCOMPARE(answeredOn, caller);
    }
};

// Starts the tests with a QCoreApplication, which provides the event loop the waits need but no
// display.
QTEST_GUILESS_MAIN(TestParameters)
#include "tst_parameters.moc"
