/*
 * Keeps one script's run options in `current`, shows them in fields and stores them as they are
 * edited. `setStore` loads them and `showOptions` fills the fields; edits come back through
 * `store`, `storeParameters` or `storeTriggers`, which update their part of `current` and hand the
 * whole of it to the store. Filling some fields emits the same signals as typing does, so
 * `showing` is set meanwhile to keep the display from being stored. Environment lines with a
 * mistake go into a session-wide draft map instead, while `current` keeps the last good lines.
 */
#include "RunOptionsSection.h"

#include "ErrorLine.h"
#include "ParameterListEditor.h"
#include "ScriptOptionsStore.h"
#include "TriggersEditor.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Environment lines with a mistake, by script id: not stored, but kept for the session, so that
// selecting another script does not throw them away; shown again, marked, with the script.
QHash<QString, QString>& unsavedEnvironments() {
    // Shared by all sections in the process, so a draft outlives the widget it was typed in and is
    // found again by a new section for the same script.
    static QHash<QString, QString> drafts;
    return drafts;
}

} // namespace

// Builds the fields first, then connects them, and loads options last: `setStore` ends in
// `showOptions`, which uses the fields, the parameter editor and the triggers editor.
RunOptionsSection::RunOptionsSection(QString scriptId, QWidget* parent)
    : QWidget(parent), id(std::move(scriptId)) {
    current.id = id;
    headerButton = new QToolButton(this);
    headerButton->setObjectName(QStringLiteral("runOptionsHeader"));
    headerButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    headerButton->setAutoRaise(true);
    headerButton->setCheckable(true);
    headerButton->setArrowType(Qt::RightArrow);

    // The options scroll when the pane is too short for all of them (parameters and triggers
    // open together), so that they never squash each other or the code editor.
    bodyScroll = new QScrollArea(this);
    bodyScroll->setObjectName(QStringLiteral("runOptionsScrollArea"));
    bodyScroll->setFrameShape(QFrame::NoFrame);
    bodyScroll->setWidgetResizable(true);
    bodyScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body = new QWidget(bodyScroll);
    folder = new QLineEdit(body);
    folder->setPlaceholderText(tr("The linked file's folder, else your home folder"));
    auto* choose = new QPushButton(tr("Choose…"), body);
    auto* folderRow = new QHBoxLayout;
    folderRow->setContentsMargins(0, 0, 0, 0);
    folderRow->addWidget(folder, 1);
    folderRow->addWidget(choose);
    folderError = ErrorLine::create(body);

    environment = new QPlainTextEdit(body);
    environment->setTabChangesFocus(true);
    environment->setPlaceholderText(
        tr("NAME=VALUE or unset NAME, one a line; $NAME and ${NAME} take inherited values"));
    // Room for four lines and a little for the frame and margins: at a line spacing of 17 that is
    // 4 * 17 + 12 = 80 pixels. Longer text scrolls inside the field.
    environment->setFixedHeight(environment->fontMetrics().lineSpacing() * 4 + 12);
    environmentError = ErrorLine::create(body);

    timeLimit = new QSpinBox(body);
    // From 0 to 604800 seconds, which is seven days. The special text stands in for the lowest
    // value, so 0 reads "No limit".
    timeLimit->setRange(0, 7 * 24 * 3600);
    timeLimit->setSpecialValueText(tr("No limit"));
    timeLimit->setSuffix(tr(" s"));
    timeLimit->setAccelerated(true);

    policy = new QComboBox(body);
    // The order of these items must match the values of ScriptOptions::Policy: the index is cast
    // to the enum in `store` and back in `showOptions`. An item put in the middle would change
    // what the stored policies mean.
    policy->addItem(tr("Allow another run"));
    policy->addItem(tr("Ignore the new start"));
    policy->addItem(tr("Stop the running one first"));
    policy->addItem(tr("Queue"));

    auto* form = new QFormLayout(body);
    form->setContentsMargins(22, 0, 0, 0);
    // In a narrow pane (or with a large font) a field goes under its label rather than past
    // the pane's edge.
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    form->addRow(tr("Working folder:"), folderRow);
    form->addRow(QString(), folderError);
    form->addRow(tr("Environment:"), environment);
    form->addRow(QString(), environmentError);
    form->addRow(tr("Time limit:"), timeLimit);
    form->addRow(tr("While it runs, a new start:"), policy);
    // Called here because form rows appear in the order they are added: parameters after the
    // policy, triggers last.
    addParameterEditor(form);
    triggers = new TriggersEditor(id, body);
    // The two lists take the section's whole width, under their titles.
    form->addRow(new QLabel(tr("Triggers:"), body));
    form->addRow(triggers);
    bodyScroll->setWidget(body);
    bodyScroll->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(headerButton, 0, Qt::AlignLeft);
    layout->addWidget(bodyScroll);

    connect(headerButton, &QToolButton::toggled, this, &RunOptionsSection::setOpen);
    // `textEdited` fires for typing only, not for `setText`. The other fields' signals also fire
    // when the code sets a value, which is why `store` looks at `showing`.
    connect(folder, &QLineEdit::textEdited, this, &RunOptionsSection::store);
    connect(environment, &QPlainTextEdit::textChanged, this, &RunOptionsSection::store);
    connect(timeLimit, &QSpinBox::valueChanged, this, &RunOptionsSection::store);
    connect(policy, &QComboBox::currentIndexChanged, this, &RunOptionsSection::store);
    connect(triggers, &TriggersEditor::triggersChanged, this, &RunOptionsSection::storeTriggers);
    // The section starts closed, so it may take no more than its header's height; `setOpen` lifts
    // the limit.
    setMaximumHeight(headerButton->sizeHint().height());
    connect(choose, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getExistingDirectory(
            this, tr("Working Folder"),
            folder->text().isEmpty() ? QDir::homePath() : folder->text());
        if (!chosen.isEmpty()) {
            // `setText` does not emit `textEdited`, so the chosen folder has to be stored by hand.
            // A cancelled dialog gives an empty string and changes nothing.
            folder->setText(chosen);
            store();
        }
    });
    // Until a store is set, the section is disabled and shows default options.
    setStore(nullptr);
}

void RunOptionsSection::setStore(ScriptOptionsStore* value) {
    optionsStore = value;
    setEnabled(optionsStore != nullptr);
    current = optionsStore ? optionsStore->options(id) : ScriptOptions{};
    // The assignment above replaced the whole struct, the id with it; the store needs the id to
    // know whose options it is given.
    current.id = id;
    showOptions();
}

bool RunOptionsSection::isOpen() const {
    // Asks for the widget's own hidden flag rather than isVisible(), which is false as long as a
    // parent is not shown, even for an open section.
    return !bodyScroll->isHidden();
}

void RunOptionsSection::setOpen(bool open) {
    // Must be read before the visibility changes, since `isOpen` goes by it.
    const bool changed = open != isOpen();
    bodyScroll->setVisible(open);
    headerButton->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    if (headerButton->isChecked() != open) {
        // This emits `toggled`, which calls `setOpen` again with the same value. That inner call
        // finds nothing changed, so `openChanged` is emitted once, by the outer one.
        headerButton->setChecked(open);
    }
    // Closed, the section is its header: a splitter beside it gives the rest to the editor.
    setMaximumHeight(open ? QWIDGETSIZE_MAX : headerButton->sizeHint().height());
    if (changed) {
        emit openChanged(open);
    }
}

// Counts the body's full size hint, not the scroll area's: with a header of 24, a spacing of 4, a
// body of 300 and no frame the answer is 328.
int RunOptionsSection::neededHeight() const {
    const int header = headerButton->sizeHint().height();
    if (!isOpen()) {
        return header;
    }
    const int spacing = layout() ? layout()->spacing() : 0;
    return header + spacing + body->sizeHint().height() + 2 * bodyScroll->frameWidth();
}

void RunOptionsSection::showOptions() {
    showing = true;
    folder->setText(current.workingFolder);
    environment->setPlainText(current.environment.join(QLatin1Char('\n')));
    timeLimit->setValue(current.timeLimitSeconds);
    policy->setCurrentIndex(static_cast<int>(current.policy));
    parameters->display(current);
    triggers->setTriggers(current.triggers);
    showing = false;
    // A folder that went away since it was set is told as soon as the options are shown.
    checkFolder(current.workingFolder);
    // Lines from the store are shown without a check; an error left from an earlier display has to
    // go.
    environmentError->hide();
    if (const auto draft = unsavedEnvironments().constFind(id);
        draft != unsavedEnvironments().cend()) {
        // Without the guard, setting the text would run `store`, which changes the map that
        // `draft` points into. `checkEnvironment` may change it as well, so it comes after the
        // last use of `draft`.
        showing = true;
        environment->setPlainText(*draft);
        showing = false;
        checkEnvironment();
        // Opened so that the mistake can be seen, even if the section was closed.
        setOpen(true);
    }
    updateHeader();
}

// Tells the mistakes of the environment lines; the lines when there is none.
std::optional<QStringList> RunOptionsSection::checkEnvironment() {
    // Splitting "A=1" followed by two line breaks gives "A=1" and two empty strings; the loop
    // drops the empty ones at the end, and an empty field ends up as no lines at all. Blank lines
    // in between stay.
    QStringList lines = environment->toPlainText().split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) {
        lines.removeLast();
    }
    const QStringList errors = ScriptOptions::environmentErrors(lines);
    environmentError->setText(errors.join(QLatin1Char('\n')) +
                              (errors.isEmpty() ? QString() : tr("\nNot saved until mended.")));
    environmentError->setVisible(!errors.isEmpty());
    if (!errors.isEmpty()) {
        // The raw text is kept, not the trimmed lines, so the user gets back just what was typed.
        unsavedEnvironments().insert(id, environment->toPlainText());
        return std::nullopt;
    }
    // Good lines end the draft; left in the map, it would cover the stored lines at the next
    // display.
    unsavedEnvironments().remove(id);
    return lines;
}

bool RunOptionsSection::hasUnsavedEnvironment() const {
    return unsavedEnvironments().contains(id);
}

void RunOptionsSection::checkFolder(const QString& folderText) {
    // "~/work" becomes the home folder followed by "/work". The expanded path serves this check
    // only; the text is stored as typed, apart from blanks around it.
    const QString expanded =
        folderText.startsWith(QLatin1Char('~')) ? QDir::homePath() + folderText.mid(1) : folderText;
    // An empty field means the default folder and is no mistake. A path that names a file counts
    // as missing too.
    const bool folderMissing = !folderText.isEmpty() && !QFileInfo(expanded).isDir();
    folderError->setText(tr("This folder does not exist; the script will not start until it "
                            "does."));
    folderError->setVisible(folderMissing);
}

void RunOptionsSection::store() {
    if (showing) {
        return;
    }
    const QString folderText = folder->text().trimmed();
    // Kept all the same: it may exist by the time the script starts, which fails otherwise.
    checkFolder(folderText);
    current.workingFolder = folderText;

    // With a mistake in the lines, `current.environment` stays as it was, and the other fields are
    // stored all the same.
    if (const std::optional<QStringList> lines = checkEnvironment()) {
        current.environment = *lines;
    }
    current.timeLimitSeconds = timeLimit->value();
    // A combo box without a selection has the index -1, which is no policy; it is taken as the
    // first one.
    current.policy = static_cast<ScriptOptions::Policy>(qMax(0, policy->currentIndex()));
    if (optionsStore) {
        optionsStore->setOptions(current);
    }
    updateHeader();
}

void RunOptionsSection::storeTriggers(const std::vector<Trigger>& value) {
    current.triggers = value;
    if (optionsStore) {
        optionsStore->setOptions(current);
    }
    updateHeader();
}

void RunOptionsSection::addParameterEditor(QFormLayout* form) {
    parameters = new ParameterListEditor(body);
    form->addRow(new QLabel(tr("Parameters:"), body));
    form->addRow(parameters);
    connect(parameters, &ParameterListEditor::changed, this, &RunOptionsSection::storeParameters);
}

void RunOptionsSection::storeParameters() {
    // `showing` is tested first, so that rows only half filled by `display` are not read back into
    // `current`. A bad row leaves the parameters in `current` as they were.
    if (showing || !parameters->applyTo(current)) {
        return;
    }
    if (optionsStore) {
        optionsStore->setOptions(current);
    }
    updateHeader();
}

void RunOptionsSection::updateHeader() {
    // With nothing set and a draft waiting, the header reads "Run options (an environment line not
    // saved)"; with other options set, the note follows their summary after a comma.
    QString summary = current.summary();
    if (hasUnsavedEnvironment()) {
        const QString unsaved = tr("an environment line not saved");
        summary = summary.isEmpty() ? unsaved : summary + QStringLiteral(", ") + unsaved;
    }
    headerButton->setText(summary.isEmpty() ? tr("Run options")
                                            : tr("Run options (%1)").arg(summary));
}
