#include "EditScriptViewController.h"

#include "AppLogger.h"
#include "FileManagerReveal.h"
#include "HVCodeEditorTextView.h"
#include "HVHotKeyField.h"
#include "HVHotKeyFieldDelegate.h"
#include "LastRunsLine.h"
#include "LinkedFileFollower.h"
#include "PaneAlert.h"
#include "PaneHotKeys.h"
#include "PaneNoticeBar.h"
#include "ParameterPrompt.h"
#include "PreferenceKeys.h"
#include "RunOptionsSection.h"
#include "ScriptExecutorManager.h"
#include "ScriptsManager.h"
#include "StartFailureNotice.h"
#include "SyntaxHighlight.h"
#include "URLBookmarkValueTransformer.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString restrictKey = QString::fromLatin1(PreferenceKeys::restrictSyntaxHighlight);
const QString useHighlightingKey = QString::fromLatin1(PreferenceKeys::useSyntaxHighlighting);
const QString themeNameKey = QString::fromLatin1(PreferenceKeys::syntaxHighlightThemeName);

} // namespace

// What the pane keeps besides its widgets: the connections to the record and the preferences,
// and the hot-key field's delegate.
class EditScriptViewController::Private : public HVHotKeyFieldDelegate {
public:
    explicit Private(EditScriptViewController* pane) : pane(pane) {}

    void hotKeyFieldDidClear(HVHotKeyField* field) override;
    // Binds the combination the field shows; a refused one leaves the field empty with a line.
    void bindShownHotKey(HVHotKeyField* field);
    void hotKeyFieldDidRecord(HVHotKeyField* field) override;
    void hotKeyFieldDidCancel(HVHotKeyField* field) override;

    // Shows the binding's refusal under the field, or hides the line (empty `combination`).
    void showRefusal(const QString& combination, const QString& reason);
    // Shows what global hot keys need in this session (and the command to bind where the
    // desktop's settings must start the script), or hides the notice when they just work.
    void showHotKeyNotice();

    // The pane owns this object, so a plain pointer back is enough.
    EditScriptViewController* pane;
    // The bindings between the widgets and the record (removed before the pane goes).
    QList<QMetaObject::Connection> bindings;
    // Set while the pane writes the name or the content to the record, so that the handlers of the
    // resulting change signals leave the field and the editor, with their cursors, alone.
    bool updatingRecord = false;
    // Set while the record's text is put into the editor, so that stringChanged does not send it
    // back to the record.
    bool updatingEditor = false;
    // The binding last read or made for the record; empty after a clear or a refusal.
    std::optional<PaneHotKeyBinding> scriptHotKeyInfos;
    bool saved = false;
    QWidget* hotKeyNotice = nullptr;
    QLabel* hotKeyNoticeText = nullptr;
    QLabel* hotKeyCommand = nullptr;
    QPushButton* copyHotKeyCommand = nullptr;
    // The linked file, followed while the pane is shown.
    PaneNoticeBar* linkedFileNotice = nullptr;
    LinkedFileFollower* linkedFileFollower = nullptr;
};

void EditScriptViewController::Private::showHotKeyNotice() {
    if (!hotKeyNotice) {
        return;
    }
    const PaneHotKeyNotice notice = PaneHotKeys::notice(pane->record->name(), pane->record->id());
    // A message without a command shows the text alone; the whole notice is hidden only when both
    // are empty.
    hotKeyNoticeText->setText(notice.message);
    hotKeyCommand->setText(notice.command);
    hotKeyCommand->setHidden(notice.command.isEmpty());
    copyHotKeyCommand->setHidden(notice.command.isEmpty());
    hotKeyNotice->setHidden(notice.message.isEmpty() && notice.command.isEmpty());
}

void EditScriptViewController::Private::showRefusal(const QString& combination,
                                                    const QString& reason) {
    QLabel* label = pane->hotKeyMessageLabelValue;
    if (!label) {
        return;
    }
    if (combination.isEmpty()) {
        label->clear();
        label->hide();
        return;
    }
    // Both values go in with one arg() call, so a percent sign followed by a digit in the
    // combination is not taken for a placeholder.
    label->setText(EditScriptViewController::tr("%1 could not be set as the hot key: %2")
                       .arg(combination, reason));
    label->show();
}

void EditScriptViewController::Private::hotKeyFieldDidClear(HVHotKeyField* field) {
    // A recording that starts, or the reset button: the record loses its binding at once.
    (void)field;
    PaneHotKeys::removeHotKey(pane->record->id());
    scriptHotKeyInfos.reset();
    showRefusal({}, {});
}

void EditScriptViewController::Private::bindShownHotKey(HVHotKeyField* field) {
    QString reason;
    scriptHotKeyInfos =
        PaneHotKeys::updateHotKey(pane->record->id(), field->key(), field->modifiers(), &reason);
    // On a refusal the display text is taken before the field is emptied, as it is made from the
    // key and modifiers that are cleared next. scriptHotKeyInfos is empty by then, so the field
    // and the binding agree.
    if (!scriptHotKeyInfos) {
        // The combination is not bound: the field must not show it as if it were.
        const QString combination =
            HVHotKeyField::displayText(field->modifiers(), field->key(), false).trimmed();
        field->setModifiers(0);
        field->setKey(QString());
        showRefusal(combination, reason);
    }
}

void EditScriptViewController::Private::hotKeyFieldDidRecord(HVHotKeyField* field) {
    bindShownHotKey(field);
}

void EditScriptViewController::Private::hotKeyFieldDidCancel(HVHotKeyField* field) {
    // The field shows its previous hot key again: that hot key must work again too.
    if (field->key().isEmpty()) {
        // An empty field had no hot key before the recording, so there is nothing to bind again.
        return;
    }
    // A new binding, not a restored one: hotKeyFieldDidClear() removed the old one, and this
    // attempt can be refused like any other.
    bindShownHotKey(field);
}

// The languages that stay in the list while the restriction preference is on. Only membership
// counts, as reloadLanguages() sorts by display name afterwards; the entries are compared exactly
// with the engine's identifiers. "bash" has to stay here, because it is the fallback for a record
// whose language is not listed.
const QStringList& EditScriptViewController::restrictedLanguages() {
    static const QStringList list{
        QStringLiteral("applescript"), QStringLiteral("javascript"), QStringLiteral("bash"),
        QStringLiteral("c"),           QStringLiteral("php"),        QStringLiteral("python"),
        QStringLiteral("ruby"),        QStringLiteral("rust"),       QStringLiteral("perl"),
        QStringLiteral("typescript"),  QStringLiteral("csharp"),     QStringLiteral("makefile"),
        QStringLiteral("cpp"),         QStringLiteral("plaintext"),  QStringLiteral("java"),
        QStringLiteral("swift"),       QStringLiteral("objectivec"), QStringLiteral("go"),
        QStringLiteral("lua")};
    return list;
}

EditScriptViewController::EditScriptViewController(ScriptPtr script, QWidget* parent)
    : QWidget(parent), d(std::make_unique<Private>(this)), record(std::move(script)) {
    setObjectName(QStringLiteral("EditScriptView"));
    Q_ASSERT(record);
    buildLayout();
    bindNameAndKeepLog();
    bindLanguages();
    bindCodeEditor();
    bindHotKey();
    bindLinkedFile();
    bindCategory();
}

QWidget* EditScriptViewController::buildHotKeyNotice() {
    auto* notice = new QWidget(this);
    notice->setObjectName(QStringLiteral("hotKeyNoticeView"));
    auto* noticeLayout = new QGridLayout(notice);
    noticeLayout->setContentsMargins(0, 0, 0, 0);
    auto* noticeText = new QLabel(notice);
    noticeText->setObjectName(QStringLiteral("hotKeyNoticeLabel"));
    noticeText->setWordWrap(true);
    noticeText->setForegroundRole(QPalette::PlaceholderText);
    auto* command = new QLabel(notice);
    command->setObjectName(QStringLiteral("hotKeyCommandLabel"));
    command->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    command->setTextFormat(Qt::PlainText);
    command->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    command->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* copyCommand = new QPushButton(tr("Copy Command"), notice);
    copyCommand->setObjectName(QStringLiteral("copyHotKeyCommandButton"));
    copyCommand->setToolTip(tr("Copy the command for the desktop's keyboard shortcut settings"));
    connect(copyCommand, &QPushButton::clicked, this, [this] {
        if (d->hotKeyCommand) {
            QApplication::clipboard()->setText(d->hotKeyCommand->text());
        }
    });
    noticeLayout->addWidget(noticeText, 0, 0, 1, 2);
    noticeLayout->addWidget(command, 1, 0);
    noticeLayout->addWidget(copyCommand, 1, 1);
    noticeLayout->setColumnStretch(0, 1);
    notice->hide();
    d->hotKeyNotice = notice;
    d->hotKeyNoticeText = noticeText;
    d->hotKeyCommand = command;
    d->copyHotKeyCommand = copyCommand;
    return notice;
}

QWidget* EditScriptViewController::buildLinkedFileRow() {
    auto* linkedRow = new QWidget(this);
    linkedRow->setObjectName(QStringLiteral("linkedToStackView"));
    auto* linkedLayout = new QHBoxLayout(linkedRow);
    linkedLayout->setContentsMargins(0, 0, 0, 0);
    auto* linkedTitle = new QLabel(tr("Linked to:"), linkedRow);
    auto* linkedPath = new QLabel(linkedRow);
    linkedPath->setObjectName(QStringLiteral("linkedToLabel"));
    linkedPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    linkedPath->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* show = new QPushButton(tr("Show"), linkedRow);
    show->setObjectName(QStringLiteral("showLinkedFileButton"));
    show->setToolTip(tr("Show the linked file in the file manager"));
    auto* unlink = new QPushButton(tr("Remove link"), linkedRow);
    unlink->setObjectName(QStringLiteral("removeLinkButton"));
    unlink->setToolTip(tr("Keep the script but stop saving its changes to the file"));
    linkedLayout->addWidget(linkedTitle);
    linkedLayout->addWidget(linkedPath, 1);
    linkedLayout->addWidget(show);
    linkedLayout->addWidget(unlink);
    connect(show, &QPushButton::clicked, this, &EditScriptViewController::showLinkedFileInFinder);
    connect(unlink, &QPushButton::clicked, this, &EditScriptViewController::removeLinkToFile);
    linkedToStackViewValue = linkedRow;
    linkedToLabelValue = linkedPath;
    return linkedRow;
}

void EditScriptViewController::buildLayout() {
    auto* nameLabel = new QLabel(tr("Name:"), this);
    auto* name = new QLineEdit(this);
    name->setObjectName(QStringLiteral("nameTextField"));
    name->setPlaceholderText(tr("Script name"));
    nameLabel->setBuddy(name);
    nameTextFieldValue = name;

    auto* keepLog = new QCheckBox(tr("Keep log"), this);
    keepLog->setObjectName(QStringLiteral("keepLogButton"));
    keepLog->setToolTip(tr("Keep the run and its log listed after the script ends"));
    keepLogButtonValue = keepLog;

    auto* start = new QPushButton(tr("Start"), this);
    start->setObjectName(QStringLiteral("startButton"));
    connect(start, &QPushButton::clicked, this, &EditScriptViewController::executeScript);
    start->hide();
    startButtonValue = start;

    auto* languageLabel = new QLabel(tr("Language:"), this);
    auto* languages = new QComboBox(this);
    languages->setObjectName(QStringLiteral("languagesPopUpButton"));
    languages->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    languageLabel->setBuddy(languages);
    languagesPopUpButtonValue = languages;

    auto* categoryLabel = new QLabel(tr("Category:"), this);
    categoryLabel->setObjectName(QStringLiteral("categoryLabel"));
    auto* category = new QComboBox(this);
    category->setObjectName(QStringLiteral("categoryComboBox"));
    category->setEditable(true);
    category->setInsertPolicy(QComboBox::NoInsert);
    category->setMinimumContentsLength(12);
    category->completer()->setCompletionMode(QCompleter::InlineCompletion);
    category->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    categoryLabel->setBuddy(category);
    categoryLabelValue = categoryLabel;
    categoryComboBoxValue = category;

    auto* hotKeyLabel = new QLabel(tr("Hot key:"), this);
    auto* hotKey = new HVHotKeyField(this);
    hotKeyLabel->setBuddy(hotKey);
    hotkeyViewValue = hotKey;
    auto* hotKeyMessage = new QLabel(this);
    hotKeyMessage->setObjectName(QStringLiteral("hotKeyMessageLabel"));
    hotKeyMessage->setWordWrap(true);
    hotKeyMessage->hide();
    hotKeyMessageLabelValue = hotKeyMessage;
    // What global hot keys need in this session, under the field.
    QWidget* notice = buildHotKeyNotice();
    QWidget* linkedRow = buildLinkedFileRow();

    auto* editor = new HVCodeEditorTextView(this);
    codeEditorValue = editor;

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->addWidget(nameLabel, 0, 0, Qt::AlignRight);
    grid->addWidget(name, 0, 1, 1, 3);
    grid->addWidget(keepLog, 0, 4);
    grid->addWidget(start, 0, 5);
    grid->addWidget(languageLabel, 1, 0, Qt::AlignRight);
    grid->addWidget(languages, 1, 1);
    grid->addWidget(categoryLabel, 1, 2, Qt::AlignRight);
    grid->addWidget(category, 1, 3);
    grid->addWidget(hotKeyLabel, 2, 0, Qt::AlignRight);
    grid->addWidget(hotKey, 2, 1);
    // The lines about the hot key go under the field.
    grid->addWidget(hotKeyMessage, 3, 1, 1, 5);
    grid->addWidget(notice, 4, 1, 1, 5);
    grid->addWidget(lastRunsValue = new LastRunsLine(record->id(), this), 5, 1, 1, 5);
    grid->setColumnStretch(3, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    layout->addLayout(grid);
    layout->addWidget(linkedRow);
    // The linked file's news go in a bar over the editor.
    d->linkedFileNotice = new PaneNoticeBar(this);
    d->linkedFileNotice->setObjectName(QStringLiteral("linkedFileNoticeBar"));
    layout->addWidget(d->linkedFileNotice);
    runOptionsValue = new RunOptionsSection(record->id(), this);
    // Open, the options take the height they need, up to three quarters of the pane; the
    // splitter's handle gives either side more.
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("editorOptionsSplitter"));
    split->setChildrenCollapsible(false);
    split->addWidget(editor);
    split->addWidget(runOptionsValue);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    layout->addWidget(split, 1);
    connect(runOptionsValue, &RunOptionsSection::openChanged, this,
            [this, split] { shareHeight(split); });
    setTabOrder(name, keepLog);
    setTabOrder(keepLog, languages);
    setTabOrder(languages, category);
    setTabOrder(category, hotKey);
    setTabOrder(hotKey, d->copyHotKeyCommand);
    setTabOrder(d->copyHotKeyCommand, editor);
}

void EditScriptViewController::shareHeight(QSplitter* split) {
    const QList<int> sizes = split->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    if (total <= 0) {
        return;
    }
    const int options = runOptionsValue->isOpen()
                            ? std::min(runOptionsValue->neededHeight(), total - total / 4)
                            : runOptionsValue->neededHeight();
    split->setSizes({total - options, options});
}

void EditScriptViewController::bindNameAndKeepLog() {
    // The name and the keep-log flag follow the record both ways (the store saves every change
    // of a record by itself, within a second).
    nameTextFieldValue->setText(record->name());
    d->bindings << connect(nameTextFieldValue, &QLineEdit::textEdited, this,
                           [this](const QString& text) {
                               d->updatingRecord = true;
                               record->setName(text);
                               d->updatingRecord = false;
                           });
    d->bindings << connect(record.get(), &Script::nameChanged, this, [this] {
        if (!d->updatingRecord && nameTextFieldValue &&
            nameTextFieldValue->text() != record->name()) {
            nameTextFieldValue->setText(record->name());
        }
    });
    keepLogButtonValue->setChecked(record->keepLog());
    d->bindings << connect(keepLogButtonValue, &QCheckBox::toggled, this,
                           [this](bool value) { record->setKeepLog(value); });
    d->bindings << connect(record.get(), &Script::keepLogChanged, this, [this] {
        if (keepLogButtonValue && keepLogButtonValue->isChecked() != record->keepLog()) {
            keepLogButtonValue->setChecked(record->keepLog());
        }
    });
}

void EditScriptViewController::bindLanguages() {
    // The language list follows "RestrictSyntaxHighlight"; the editor follows the other two
    // highlighting preferences.
    d->bindings << connect(
        &UserDefaults::standard(), &UserDefaults::changed, this, [this](const QString& key) {
            if (key == restrictKey) {
                reloadLanguages();
            } else if (key == useHighlightingKey && codeEditorValue) {
                codeEditorValue->setSyntaxHighlightEnabled(
                    UserDefaults::standard().boolValue(useHighlightingKey));
            } else if (key == themeNameKey && codeEditorValue) {
                codeEditorValue->setThemeName(UserDefaults::standard().stringValue(themeNameKey));
            }
        });
    reloadLanguages();
    d->bindings << connect(
        languagesPopUpButtonValue, &QComboBox::currentIndexChanged, this, [this](int index) {
            if (isLanguageSelectionEnabled && index >= 0 && index < languageObjects.size()) {
                applyLanguage(languageObjects[index]);
            }
        });
    languagesPopUpButtonValue->setEnabled(!record->builtIn());
}

void EditScriptViewController::bindCodeEditor() {
    // Highlighting on with the record's language, then the bindings.
    HVCodeEditorTextView* editor = codeEditorValue;
    editor->setSyntaxHighlightEnabled(true);
    editor->setLanguage(record->language());
    editor->setString(record->content());
    d->bindings << connect(editor, &HVCodeEditorTextView::stringChanged, this, [this] {
        if (d->updatingEditor) {
            return;
        }
        // The exact text: line ends and every character as they were.
        const QString text = codeEditorValue->exactString();
        if (text == record->internalContent()) {
            return; // the record's own text coming back: nothing to write
        }
        d->updatingRecord = true;
        record->setContent(text);
        d->updatingRecord = false;
    });
    const auto showRecordText = [this] {
        if (d->updatingRecord || !codeEditorValue) {
            return;
        }
        const QString content = record->content();
        if (content != codeEditorValue->exactString()) {
            d->updatingEditor = true;
            codeEditorValue->replaceStringKeepingView(content);
            d->updatingEditor = false;
        }
    };
    d->bindings << connect(record.get(), &Script::contentChanged, this, showRecordText);
    // A read of the linked file (a save of the library, a run) that found a new text.
    d->bindings << connect(record.get(), &Script::linkedFileTextTaken, this, showRecordText);
    d->bindings << connect(record.get(), &Script::languageChanged, this, [this] {
        if (codeEditorValue && codeEditorValue->language() != record->language()) {
            codeEditorValue->setLanguage(record->language());
        }
    });
    editor->setSyntaxHighlightEnabled(UserDefaults::standard().boolValue(useHighlightingKey));
    editor->setThemeName(UserDefaults::standard().stringValue(themeNameKey));
    editor->setReadOnly(record->builtIn());
    d->bindings << connect(record.get(), &Script::builtInChanged, this, [this] {
        const bool builtIn = record->builtIn();
        if (codeEditorValue) {
            codeEditorValue->setReadOnly(builtIn);
        }
        if (categoryComboBoxValue) {
            categoryComboBoxValue->setHidden(builtIn);
        }
        if (categoryLabelValue) {
            categoryLabelValue->setHidden(builtIn);
        }
    });
    d->bindings << connect(editor, &HVCodeEditorTextView::textDidEndEditing, this, [this] {
        if (manager) {
            manager->saveScripts();
        }
    });
}

void EditScriptViewController::bindHotKey() {
    // The record's first binding.
    if (const auto infos = PaneHotKeys::binding(record->id())) {
        hotkeyViewValue->setKey(infos->key);
        hotkeyViewValue->setModifiers(infos->modifiers);
        d->scriptHotKeyInfos = infos;
    }
    hotkeyViewValue->setDelegate(d.get());
    d->showHotKeyNotice();
    // The command names the script.
    d->bindings << connect(record.get(), &Script::nameChanged, this,
                           [this] { d->showHotKeyNotice(); });
    d->bindings << PaneHotKeys::onNoticesChanged(this, [this] { d->showHotKeyNotice(); });
}

void EditScriptViewController::bindLinkedFile() {
    const auto updateLink = [this] {
        if (linkedToStackViewValue) {
            linkedToStackViewValue->setHidden(record->bookmark().isEmpty());
        }
        if (linkedToLabelValue) {
            const QString path =
                URLBookmarkValueTransformer::transformedValue(QVariant(record->bookmark()));
            linkedToLabelValue->setText(path);
            linkedToLabelValue->setToolTip(path);
        }
    };
    updateLink();
    d->bindings << connect(record.get(), &Script::bookmarkChanged, this, updateLink);
    // The file is followed while the pane exists.
    d->linkedFileFollower = new LinkedFileFollower(record, d->linkedFileNotice, this);
}

void EditScriptViewController::bindCategory() {
    QComboBox* category = categoryComboBoxValue;
    category->setCurrentText(record->category());
    const auto commitCategory = [this] {
        if (categoryComboBoxValue && categoryComboBoxValue->currentText() != record->category()) {
            record->setCategory(categoryComboBoxValue->currentText());
        }
    };
    d->bindings << connect(category->lineEdit(), &QLineEdit::editingFinished, this, commitCategory);
    d->bindings << connect(category, &QComboBox::activated, this, commitCategory);
    d->bindings << connect(record.get(), &Script::categoryChanged, this, [this] {
        if (categoryComboBoxValue && categoryComboBoxValue->currentText() != record->category()) {
            categoryComboBoxValue->setCurrentText(record->category());
        }
    });
    category->setHidden(record->builtIn());
    categoryLabelValue->setHidden(record->builtIn());
}

PaneNoticeBar* EditScriptViewController::linkedFileNoticeBar() const {
    return d->linkedFileNotice;
}

void EditScriptViewController::setRunHistory(RunHistory* history) {
    lastRunsValue->setHistory(history);
}

// Hands the options store on to the run options section, which was made with the record's id;
// without an executor the section gets a null store.
void EditScriptViewController::setScriptExecutor(ScriptExecutorManager* value) {
    executor = value;
    runOptionsValue->setStore(value ? value->optionsStore() : nullptr);
}

// The order matters: the stored connections end first, the hot key is settled while its delegate
// is still in place, and the linked file is written before the library is saved.
EditScriptViewController::~EditScriptViewController() {
    // The bindings go first, so that the widgets' teardown does not reach the record.
    for (const auto& connection : std::as_const(d->bindings)) {
        disconnect(connection);
    }
    d->bindings.clear();
    if (hotkeyViewValue) {
        // A recording that the pane's end interrupts is cancelled: the shown hot key is bound
        // again, as after Escape.
        if (hotkeyViewValue->isRecording()) {
            // Ends in hotKeyFieldDidCancel(), so the delegate must still be set here.
            hotkeyViewValue->cancelRecording();
        }
        // The field is a child widget, deleted by the QWidget destructor after the Private object
        // has gone; without this line it would be left with a dangling delegate.
        hotkeyViewValue->setDelegate(nullptr);
    }
    // The linked file gets the last edits now, not at the next coalesced write.
    record->writeLinkedFileNow();
    if (manager) {
        manager->saveScripts();
    }
}

// Refills the category list. clear() empties the edit text and the first item added becomes
// current, so the record's category is put back at the end; it need not be in the list. None of
// this reaches the record, because only editingFinished and activated commit a category. A null
// manager leaves an empty list with the record's category still shown.
void EditScriptViewController::setScriptsManager(ScriptsManager* value) {
    manager = value;
    if (!categoryComboBoxValue) {
        return;
    }
    const QString current = record->category();
    categoryComboBoxValue->clear();
    if (manager) {
        categoryComboBoxValue->addItems(manager->categories());
    }
    categoryComboBoxValue->setCurrentText(current);
}

void EditScriptViewController::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, as when the window is minimised, and writes
    // nothing. A hide by the program, such as a switch to another pane, writes the linked file and
    // then saves the library.
    if (!event->spontaneous()) {
        record->writeLinkedFileNow();
    }
    if (!event->spontaneous() && manager) {
        manager->saveScripts();
    }
}

// Fills the language list and selects the record's language, in the constructor and again when the
// restriction preference changes. Without a match it falls back to bash and changes the record
// too: a script in a language outside restrictedLanguages() becomes bash when the restriction is
// turned on. If bash is missing as well, as with an empty list from a failed engine, nothing is
// selected and the record stays as it is.
void EditScriptViewController::reloadLanguages() {
    // The bundle is part of the program, so a fresh engine always lists the same languages:
    // asked once, not at every selection (loading highlight.js takes most of a pane's set-up).
    // An engine that failed is asked again next time.
    static QList<SyntaxHighlight::Language> bundleLanguages;
    if (bundleLanguages.isEmpty()) {
        SyntaxHighlight engine;
        bundleLanguages = engine.languages();
    }
    QList<LanguageObject> objects;
    for (const auto& language : bundleLanguages) {
        objects.append(LanguageObject(language.identifier, language.displayName));
    }
    if (UserDefaults::standard().boolValue(restrictKey)) {
        const QStringList& kept = restrictedLanguages();
        objects.erase(std::remove_if(objects.begin(), objects.end(),
                                     [&kept](const LanguageObject& object) {
                                         return !kept.contains(object.identifier);
                                     }),
                      objects.end());
    }
    // Sorted by name without regard to case, so "bash" comes before "C"; equal names keep the
    // bundle's order.
    std::stable_sort(objects.begin(), objects.end(),
                     [](const LanguageObject& a, const LanguageObject& b) {
                         return a.name.toLower() < b.name.toLower();
                     });

    QComboBox* popUp = languagesPopUpButtonValue;
    // Adding the first item to an empty combo box makes index 0 current. With the flag off, that
    // does not set the record to the first language in the list.
    isLanguageSelectionEnabled = false;
    languageObjects = objects;
    if (popUp) {
        popUp->clear();
        for (const auto& object : std::as_const(languageObjects)) {
            popUp->addItem(object.name, object.identifier);
        }
        popUp->setCurrentIndex(-1);
    }
    isLanguageSelectionEnabled = true;

    const auto indexOf = [this](const QString& identifier) {
        for (qsizetype i = 0; i < languageObjects.size(); ++i) {
            if (languageObjects[i].identifier == identifier) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    const int current = indexOf(record->language());
    if (current >= 0) {
        if (popUp) {
            popUp->setCurrentIndex(current);
        }
        return;
    }
    const int bash = indexOf(QStringLiteral("bash"));
    if (bash >= 0) {
        if (popUp) {
            // Blocked, because applyLanguage() is called directly below: that also works in the
            // constructor, where the index signal is not connected yet, and keeps a later fallback
            // from being applied twice.
            const QSignalBlocker blocker(popUp);
            popUp->setCurrentIndex(bash);
        }
        applyLanguage(languageObjects[bash]);
    }
}

// Sets the editor directly and not only through languageChanged, whose handler is not connected
// yet when the constructor's first fill falls back to bash.
void EditScriptViewController::applyLanguage(const LanguageObject& language) {
    record->setLanguage(language.identifier);
    if (codeEditorValue) {
        codeEditorValue->setLanguage(language.identifier);
    }
}

void EditScriptViewController::executeScript() {
    if (!executor) {
        return;
    }
    ParameterPrompt::start(
        *executor, StartRequest{record, RunOrigin::window, {}, {}, {}},
        [script = record](const ExecutionResult& result) {
            if (!result) {
                AppLogger::error(result.error(), "executeScript(_:)", __LINE__);
                StartFailureNotice::tell(script, result);
            }
        },
        window());
}

// Asks first only if the link still leads to a location: a bookmark that cannot be resolved is
// removed without a question, since there is no path to name in it.
void EditScriptViewController::removeLinkToFile() {
    std::optional<QString> location;
    if (record->isLinked()) {
        location = record->resolveBookmarkAndUpdateIfNeeded();
    }
    if (location) {
        PaneAlert alert;
        alert.style = PaneAlert::Style::informational;
        alert.messageText = tr("Remove link to file ") + *location + QStringLiteral(" ?");
        alert.informativeText = tr("The script will be kept in Tarnwick but all new changes will "
                                   "not be saved to the file.");
        alert.buttons = {tr("Cancel"), QStringLiteral("OK")};
        // Cancel is at index 0 and OK at index 1; a result other than 1 keeps the link.
        if (alert.runModal(this) != 1) {
            return;
        }
    }
    record->setBookmark(QByteArray());
    if (manager) {
        manager->saveScripts();
    }
}

void EditScriptViewController::showLinkedFileInFinder() {
    if (!record->isLinked()) {
        return;
    }
    if (const auto location = record->resolveBookmarkAndUpdateIfNeeded()) {
        // Without a file manager, said in the pane rather than only in the journal.
        QPointer<PaneNoticeBar> notice = d->linkedFileNotice;
        FileManagerReveal::reveal(*location, [notice](const QString& problem) {
            if (notice) {
                notice->showNotice(problem);
            }
        });
    }
}
