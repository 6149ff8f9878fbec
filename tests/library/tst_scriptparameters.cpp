// Parameter declarations in the run options file, the binding of given values to them, and the
// file of the forms' last values.
#include "ParameterMemory.h"
#include "ScriptOptions.h"
#include "ScriptParameter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

namespace {

// Gives an empty array for a missing file too, so a check on its content then fails instead of
// crashing.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file is closed and flushed on return, which the tests need, as they open the same path right
// after.
void writeFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// Leaves the label empty, so a parameter built here is shown under its name unless the test sets a
// label itself.
ScriptParameter parameter(const QString& name, ScriptParameter::Kind kind,
                          const QString& defaultValue = {}, bool required = false,
                          QStringList choices = {}) {
    ScriptParameter p;
    p.name = name;
    p.kind = kind;
    p.defaultValue = defaultValue;
    p.required = required;
    p.choices = std::move(choices);
    return p;
}

} // namespace

// Follows a parameter from its declaration in the options file, through the checks, to the values
// bound for a run and the values remembered for the form. The shared folder serves only the test
// of a healthy values file; the damaged ones each get a fresh folder.
class TestScriptParameters : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    // Decodes declarations of several kinds, encodes them and decodes them again. Comparing the
    // parameter lists at the end catches a field that one direction handles and the other forgets.
    void declarationsRoundTrip() {
        const QByteArray text = R"([{"id": "A", "argumentsFirst": true,
            "parametersAsArguments": true, "parameters": [
            {"name": "target", "label": "Target", "kind": "choice", "choices": ["dev", "prod"],
             "default": "dev", "required": true},
            {"name": "host", "kind": "choice", "command": "cat hosts.txt"},
            {"name": "notes", "kind": "multiline", "later": {"x": 1}},
            {"name": "token", "kind": "secret", "default": "dropped", "keyring": true},
            {"name": "f", "kind": "file"}, {"name": "d", "kind": "folder"}]}])";
        AppError error;
        const auto decoded = ScriptOptions::decode(text, &error);
        QVERIFY2(decoded, qPrintable(error.failureReason));
        const ScriptOptions& options = decoded->front();
        QVERIFY(options.argumentsFirst);
        QVERIFY(options.parametersAsArguments);
        QCOMPARE(options.parameters.size(), size_t(6));
        const ScriptParameter& target = options.parameters[0];
        QCOMPARE(target.name, QStringLiteral("target"));
        QCOMPARE(target.shownLabel(), QStringLiteral("Target"));
        QCOMPARE(target.kind, ScriptParameter::Kind::choice);
        QCOMPARE(target.choices, (QStringList{"dev", "prod"}));
        QVERIFY(target.required);
        // "host" has no list of values but a command that prints them, which is enough for a
        // choice.
        QVERIFY(options.parameters[1].choicesFromCommand());
        // Without a label the name is shown.
        QCOMPARE(options.parameters[2].shownLabel(), QStringLiteral("notes"));
        // A secret never has a stored value, not even as its default.
        QVERIFY(options.parameters[3].defaultValue.isEmpty());
        QVERIFY(options.parameters[3].inKeyring());
        // The "file" parameter does not mention the keyring, and that means off.
        QVERIFY(!options.parameters[4].keyring);
        QCOMPARE(options.summary(), QStringLiteral("6 parameters"));

        const QByteArray encoded = ScriptOptions::encode(*decoded);
        // The default given for the secret is lost at decoding, so saving the file again also
        // clears it from the disk.
        QVERIFY(!encoded.contains("dropped"));
        // Unknown keys are kept inside a parameter as well, not only at the level of the script.
        QVERIFY(encoded.contains("\"later\""));
        // Written only where it is on.
        QCOMPARE(encoded.count("\"keyring\""), 1);
        const auto again = ScriptOptions::decode(encoded, &error);
        QVERIFY2(again, qPrintable(error.failureReason));
        QCOMPARE(again->front().parameters, options.parameters);
        QVERIFY(again->front().argumentsFirst);
    }

    // Each row is just the value of "parameters"; refusedDeclarations() wraps it into a script
    // entry. Parameters are counted from 1 in the messages.
    void refusedDeclarations_data() {
        QTest::addColumn<QByteArray>("parameters");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not a list") << QByteArray("{}") << "\"parameters\" is not a list";
        QTest::newRow("not an object") << QByteArray("[1]") << "parameter 1: not an object";
        QTest::newRow("no name") << QByteArray("[{\"kind\": \"text\"}]") << "parameter 1: \"name\"";
        // This row and the next two set the limits of a name: no blank, no digit at the start, no
        // dash. Environment variable names in a shell follow the same rule.
        QTest::newRow("name with a blank")
            << QByteArray("[{\"name\": \"a b\"}]") << "parameter 1: \"name\" is not a name";
        QTest::newRow("name starts with a digit")
            << QByteArray("[{\"name\": \"1a\"}]") << "parameter 1: \"name\" is not a name";
        QTest::newRow("name with a dash")
            << QByteArray("[{\"name\": \"a-b\"}]") << "parameter 1: \"name\" is not a name";
        // The second declaration is the one reported. Two parameters of one name could not both be
        // given a value by name.
        QTest::newRow("duplicate") << QByteArray("[{\"name\": \"a\"}, {\"name\": \"a\"}]")
                                   << "Parameter 2: \u201Ca\u201D is declared twice.";
        QTest::newRow("unknown kind")
            << QByteArray("[{\"name\": \"a\", \"kind\": \"number\"}]") << "\"kind\" is not one of";
        QTest::newRow("required not boolean")
            << QByteArray("[{\"name\": \"a\", \"required\": \"yes\"}]") << "\"required\"";
        QTest::newRow("keyring not boolean")
            << QByteArray("[{\"name\": \"a\", \"kind\": \"secret\", \"keyring\": 1}]")
            << "parameter 1: \"keyring\" is not true or false";
        QTest::newRow("label not text")
            << QByteArray("[{\"name\": \"a\", \"label\": 3}]") << "\"label\" is not a text";
        QTest::newRow("choices not texts")
            << QByteArray("[{\"name\": \"a\", \"kind\": \"choice\", \"choices\": [1]}]")
            << "\"choices\" is not a list of texts";
        // An empty list without a command leaves nothing to choose from, so it counts as no values
        // at all.
        QTest::newRow("empty choice list")
            << QByteArray("[{\"name\": \"a\", \"kind\": \"choice\", \"choices\": []}]")
            << "a choice needs values";
        // "y" is not in the list that holds only "x", so the form would start with a value that
        // binding refuses.
        QTest::newRow("default not a choice")
            << QByteArray(
                   "[{\"name\": \"a\", \"kind\": \"choice\", \"choices\": [\"x\"], \"default\": "
                   "\"y\"}]")
            << "the default \u201Cy\u201D is not one of the values";
    }
    void refusedDeclarations() {
        QFETCH(QByteArray, parameters);
        QFETCH(QString, reason);
        AppError error;
        const QByteArray text = "[\n {\"id\": \"A\", \"parameters\": " + parameters + "}]";
        QVERIFY(!ScriptOptions::decode(text, &error));
        // Where it is, then what is wrong.
        QVERIFY2(error.failureReason.startsWith("line 2, column 2: "),
                 qPrintable(error.failureReason));
        QVERIFY2(error.failureReason.contains(reason), qPrintable(error.failureReason));
    }

    // The same rules seen from the editor, where declarations are checked as objects and not as
    // JSON. An empty message means that the declaration is accepted.
    void editorChecks_data() {
        QTest::addColumn<QString>("name");
        // Held as an int, so the enum need not be registered as a metatype for the test data;
        // editorChecks() casts it back.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("choices");
        QTest::addColumn<QString>("message");
        QTest::newRow("good") << "ok_1" << int(ScriptParameter::Kind::text) << QStringList()
                              << QString();
        QTest::newRow("empty name") << "" << int(ScriptParameter::Kind::text) << QStringList()
                                    << "Parameter 1: it has no name.";
        // Only the beginning of the message is given, so what follows it is not tied down here.
        QTest::newRow("dollar") << "$x" << int(ScriptParameter::Kind::text) << QStringList()
                                << "Parameter 1: \u201C$x\u201D is not a name";
        QTest::newRow("choice without values")
            << "c" << int(ScriptParameter::Kind::choice) << QStringList()
            << "Parameter 1: a choice needs values, or a command that prints them.";
    }
    void editorChecks() {
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFETCH(QStringList, choices);
        QFETCH(QString, message);
        // The list holds a single declaration, so each message speaks of parameter 1.
        const QStringList errors = ScriptParameter::declarationErrors(
            {parameter(name, ScriptParameter::Kind(kind), {}, false, choices)});
        if (message.isEmpty()) {
            QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        } else {
            // One mistake must give one message and not a chain of them.
            QCOMPARE(errors.size(), 1);
            QVERIFY2(errors.first().startsWith(message), qPrintable(errors.first()));
        }
    }

    // The rows share the three declarations made in binding(): "mode", a required choice of dev or
    // prod with the default dev; "who", a plain text; and "key", a secret.
    void binding_data() {
        QTest::addColumn<QStringList>("given"); // name=value
        QTest::addColumn<QStringList>("bound"); // name=value, in declaration order
        QTest::addColumn<QString>("error");
        // Parameters that were not given are bound all the same: "mode" gets its default, the
        // other two an empty value. A script can therefore count on each declared name being
        // there.
        QTest::newRow("defaults") << QStringList() << QStringList{"mode=dev", "who=", "key="}
                                  << QString();
        // Given in another order than declared; the result follows the declarations.
        QTest::newRow("given") << QStringList{"who=ann", "mode=prod", "key=s3"}
                               << QStringList{"mode=prod", "who=ann", "key=s3"} << QString();
        // A name that is not declared stops the binding instead of being ignored, and the message
        // lists the names that would do.
        QTest::newRow("unknown name")
            << QStringList{"nope=1"} << QStringList()
            << "The script has no parameter \u201Cnope\u201D (its parameters: mode, who, key).";
        // An empty value that was given is not the same as none: it replaces the default "dev" and
        // then fails as required. The label stands in brackets after the name.
        QTest::newRow("required left empty")
            << QStringList{"mode="} << QStringList()
            << "The parameter \u201Cmode\u201D (Mode) needs a value.";
        QTest::newRow("not a choice") << QStringList{"mode=test"} << QStringList()
                                      << "\u201Ctest\u201D is not a value of the parameter "
                                         "\u201Cmode\u201D (one of: dev, prod).";
        // Newlines are a value's own; a NUL cannot be in an environment variable, and the
        // sentence never repeats the value.
        QTest::newRow("newlines kept")
            << QStringList{"key=a\nb\n"} << QStringList{"mode=dev", "who=", "key=a\nb\n"}
            << QString();
        // The NUL is added as a QChar, so the value is "s3", NUL, "x". The message names the
        // parameter but not its value, which matters as "key" is a secret.
        QTest::newRow("NUL refused")
            << QStringList{QStringLiteral("key=s3") + QChar(0) + "x"} << QStringList()
            << "The value of the parameter \u201Ckey\u201D holds a NUL "
               "character, which no environment variable can carry.";
    }
    void binding() {
        QFETCH(QStringList, given);
        QFETCH(QStringList, bound);
        QFETCH(QString, error);
        ScriptParameter mode =
            parameter("mode", ScriptParameter::Kind::choice, "dev", true, {"dev", "prod"});
        // Differs from the name only in its capital, enough to see in the message which of the two
        // is used.
        mode.label = "Mode";
        const std::vector<ScriptParameter> declarations{
            mode, parameter("who", ScriptParameter::Kind::text),
            parameter("key", ScriptParameter::Kind::secret)};
        // A QMap sorts by name, here key, mode, who. The order mode, who, key in the result can
        // thus only come from the declarations.
        QMap<QString, QString> values;
        for (const QString& pair : given) {
            // Splits at the first "=" only, so a value may hold more of them, and "mode=" gives an
            // empty value.
            values.insert(pair.section('=', 0, 0), pair.section('=', 1));
        }
        const ParameterBinding binding = ParameterBinding::bind(declarations, values);
        QCOMPARE(binding.error, error);
        QStringList got;
        for (const ParameterValue& value : binding.values) {
            got << value.name + "=" + value.value;
            // The mark that a value is secret has to travel with it, so that later users of the
            // binding can tell without the declarations.
            QCOMPARE(value.secret, value.name == "key");
        }
        // After an error the list must be empty: a half-finished binding is never handed out.
        QCOMPARE(got, binding.ok() ? bound : QStringList());
    }

    // Uses a wording of its own, since there are no names to list.
    void noDeclarationsRefusesAnyName() {
        const ParameterBinding binding = ParameterBinding::bind({}, {{"x", "1"}});
        QCOMPARE(binding.error,
                 QStringLiteral("The script has no parameter \u201Cx\u201D (it declares none)."));
    }

    // The first block writes and flushes, then a second object reads the same path, so the values
    // really come from the file.
    void lastValuesFileIsPrivateAndReadBack() {
        const QString path = dir.path() + "/ParameterValues.json";
        {
            ParameterMemory memory(path);
            QVERIFY(memory.loadError().isEmpty());
            // The newline inside a value has to survive the file, as multiline parameters need it.
            memory.setValues("A", {{"who", "ann"}, {"notes", "two\nlines"}});
            memory.setValues("B", {{"x", "1"}});
            // Removed before the flush; the values of "A" must stay untouched by it.
            memory.remove("B");
            memory.flush();
        }
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        // Only the owner may read or write the file, since it holds what the user typed.
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        ParameterMemory again(path);
        QCOMPARE(again.values("A"),
                 (QMap<QString, QString>{{"who", "ann"}, {"notes", "two\nlines"}}));
        QVERIFY(again.values("B").isEmpty());
    }

    // Three ways to be damaged: a text that is cut off, a list where an object belongs, and a
    // number where a text belongs. The last two are valid JSON, so parsing alone would not notice
    // them.
    void damagedLastValuesAreSetAsideNotSavedOver_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("not JSON") << QByteArray("{\"A\": ");
        QTest::newRow("a list") << QByteArray("[]");
        QTest::newRow("a number value") << QByteArray("{\"A\": {\"x\": 1}}");
    }
    // Loading fails with a message that names the file, the memory starts empty, and the first
    // save moves the old file aside before it writes.
    void damagedLastValuesAreSetAsideNotSavedOver() {
        QFETCH(QByteArray, text);
        // A new folder for each row, so the search below finds exactly the file set aside in this
        // run.
        QTemporaryDir folder;
        const QString path = folder.path() + "/ParameterValues.json";
        writeFile(path, text);
        ParameterMemory memory(path);
        QVERIFY(!memory.loadError().isEmpty());
        QVERIFY(memory.loadError().contains(path));
        QVERIFY(memory.values("A").isEmpty());
        memory.setValues("C", {{"y", "2"}});
        memory.flush();
        const QStringList aside =
            QDir(folder.path()).entryList({"ParameterValues.json.corrupt-*"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        // The old content is kept unchanged for whoever wants to repair it.
        QCOMPARE(readAll(folder.path() + "/" + aside.first()), text);
        // Also fixes the layout: the file is written with a blank after the colon.
        QVERIFY(readAll(path).contains("\"y\": \"2\""));
    }

    // Qt Test calls this before the test functions, wherever it stands in the class. If the folder
    // could not be made, the failure here skips them all instead of letting them fail one by one.
    void initTestCase() { QVERIFY(dir.isValid()); }
};

QTEST_GUILESS_MAIN(TestScriptParameters)
#include "tst_scriptparameters.moc"
