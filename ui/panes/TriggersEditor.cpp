/*
 * Lists the triggers of one script and edits a copy of them held in `current`. A row number in the
 * list is an index into that vector, so a change made here alters the vector, rebuilds the rows
 * with refresh() and then sends the whole vector with triggersChanged. setTriggers() replaces the
 * vector without sending anything. Next times, the paused state and systemd failures come from the
 * shared TriggerStatus, which may be null and whose changed signal runs refresh() again.
 */
#include "TriggersEditor.h"

#include "ErrorLine.h"
#include "TriggerDialog.h"
#include "TriggerSchedule.h"
#include "TriggerStatus.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

TriggersEditor::TriggersEditor(QString scriptId, QWidget* parent)
    : QWidget(parent), id(std::move(scriptId)) {
    listWidget = new QListWidget(this);
    listWidget->setObjectName(QStringLiteral("triggerList"));
    add = new QPushButton(tr("Add…"), this);
    edit = new QPushButton(tr("Edit…"), this);
    remove = new QPushButton(tr("Remove"), this);
    problem = ErrorLine::create(this);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(add);
    buttons->addWidget(edit);
    buttons->addWidget(remove);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(listWidget);
    layout->addLayout(buttons);
    layout->addWidget(problem);

    connect(add, &QPushButton::clicked, this, [this] { openEditor(-1); });
    connect(edit, &QPushButton::clicked, this, [this] { openEditor(listWidget->currentRow()); });
    connect(listWidget, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { openEditor(listWidget->row(item)); });
    listWidget->installEventFilter(this);
    connect(remove, &QPushButton::clicked, this, [this] {
        const int row = listWidget->currentRow();
        // An empty list still has one row, the placeholder text, so the row is checked against the
        // vector and not against the list.
        if (row < 0 || size_t(row) >= current.size()) {
            return;
        }
        current.erase(current.begin() + row);
        // The rows are rebuilt before the signal goes out, so a receiver that looks at the list
        // finds it in agreement with the vector it is given.
        refresh();
        emit triggersChanged(current);
    });
    connect(listWidget, &QListWidget::currentRowChanged, this, [this](int row) {
        edit->setEnabled(row >= 0);
        remove->setEnabled(row >= 0);
    });
    if (TriggerStatus* status = TriggerStatus::shared()) {
        connect(status, &TriggerStatus::changed, this, &TriggersEditor::refresh);
    }
    refresh();
}

bool TriggersEditor::eventFilter(QObject* watched, QEvent* event) {
    // Delete in the list removes the trigger chosen, as the button does.
    if (watched == listWidget && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && remove->isEnabled()) {
        // The enabled test above leaves the key to the list when there is nothing to remove;
        // otherwise the key is used up here and the list does not see it.
        remove->click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Sends no triggersChanged, so a receiver of that signal may call this without starting a loop.
// Taking the value by copy also lets it hand back the very vector the signal refers to, which is
// `current` itself.
void TriggersEditor::setTriggers(std::vector<Trigger> value) {
    current = std::move(value);
    refresh();
}

QString TriggersEditor::rowText(size_t index) const {
    if (index >= current.size()) {
        return {};
    }
    const Trigger& trigger = current[index];
    QString text = trigger.describe();
    if (trigger.isTimed()) {
        const QTimeZone zone = QTimeZone::systemTimeZone();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        TriggerStatus* status = TriggerStatus::shared();
        // Without the application's scheduler (or before it has them) the next time is
        // counted from now.
        QDateTime next = status ? status->nextTime(id, index) : QDateTime();
        // No time is worked out while the scheduler is paused, since the row then says "paused"
        // instead. If no valid time comes out of either source, the row has no "next" part.
        if (!next.isValid() && !(status && status->isPaused())) {
            next = TriggerSchedule::next(trigger, now, zone);
        }
        if (status && status->isPaused()) {
            text += tr(" · paused");
        } else if (next.isValid()) {
            text += tr(" · next: %1").arg(TriggerSchedule::describeNext(next, now, zone));
        }
        if (trigger.catchUp) {
            text += tr(" · catch up");
        }
        if (trigger.alsoWhenNotRunning) {
            text += tr(" · also when closed");
        }
    }
    return text;
}

// As tall as its rows, from three to eight; more scroll.
void TriggersEditor::fitHeight() {
    constexpr int fewest = 3;
    constexpr int most = 8;
    const int rows = std::clamp(listWidget->count(), fewest, most);
    // The first row stands for all of them, and the font height is the lower limit. With rows 20
    // high and a frame of 1, five triggers give 20 * 5 + 2 + 4 = 106; one trigger still gets the
    // height of three rows.
    const int rowHeight =
        std::max(listWidget->sizeHintForRow(0), listWidget->fontMetrics().height());
    listWidget->setFixedHeight(rowHeight * rows + 2 * listWidget->frameWidth() + 4);
}

void TriggersEditor::refresh() {
    // Read before clear(), which resets the current row to -1. The same row is chosen again below
    // if it still exists: after the last of three is removed, row 2 is gone and is not restored.
    const int row = listWidget->currentRow();
    listWidget->clear();
    for (size_t i = 0; i < current.size(); ++i) {
        auto* item = new QListWidgetItem(rowText(i), listWidget);
        item->setToolTip(current[i].kind == Trigger::Kind::path ? current[i].expandedPath()
                                                                : QString());
    }
    if (current.empty()) {
        auto* none =
            new QListWidgetItem(tr("No triggers: the script runs when you start it."), listWidget);
        // Without flags the placeholder can be neither selected nor activated, so it is not taken
        // for a trigger.
        none->setFlags(Qt::NoItemFlags);
    } else if (row >= 0 && row < listWidget->count()) {
        listWidget->setCurrentRow(row);
    }
    fitHeight();
    // Set here as well as on currentRowChanged, because that signal stays silent when the current
    // row is the same as before, as in the first build.
    edit->setEnabled(!current.empty() && listWidget->currentRow() >= 0);
    remove->setEnabled(!current.empty() && listWidget->currentRow() >= 0);
    const QString failure =
        TriggerStatus::shared() ? TriggerStatus::shared()->outsideProblem(id) : QString();
    problem->setText(failure.isEmpty()
                         ? QString()
                         : tr("The systemd timer could not be set up, so these triggers run "
                              "only while Tarnwick runs: %1")
                               .arg(failure));
    problem->setVisible(!failure.isEmpty());
}

// A negative row asks for a new trigger, any other for an edit of that one. A second dialog is
// refused while one is open.
void TriggersEditor::openEditor(int row) {
    if (openDialog || (row >= 0 && size_t(row) >= current.size())) {
        return;
    }
    Trigger initial;
    if (row >= 0) {
        initial = current[size_t(row)];
    } else {
        initial.kind = Trigger::Kind::daily;
        initial.time = QTime(9, 0);
        initial.weekdays = Trigger::everyDay;
    }
    QString reason;
    TriggerStatus* status = TriggerStatus::shared();
    // The dialog offers the systemd option just when the reason is empty. An unavailable systemd
    // must therefore end with some text, its own or the general one, and an available one must end
    // with none, whatever the first call wrote.
    if (!status) {
        reason = tr("Only the running application can set up systemd timers.");
    } else if (!status->outsideAvailable(&reason) && reason.isEmpty()) {
        reason = tr("systemd's user instance cannot be used.");
    } else if (status->outsideAvailable(nullptr)) {
        reason.clear();
    }
    auto* dialog = new TriggerDialog(initial, reason, this);
    dialog->setWindowTitle(row >= 0 ? tr("Edit Trigger") : tr("New Trigger"));
    openDialog = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Cleared as soon as the dialog finishes, as deletion on close happens later from the event
    // loop and would hold back the next dialog until then.
    connect(dialog, &QDialog::finished, this, [this] { openDialog = nullptr; });
    connect(dialog, &QDialog::accepted, this, [this, row, dialog] {
        const Trigger edited = dialog->trigger();
        // The dialog does not block, so setTriggers() may have shortened the list since it opened.
        // An edit whose row is gone is appended and not lost.
        if (row >= 0 && size_t(row) < current.size()) {
            current[size_t(row)] = edited;
        } else {
            current.push_back(edited);
        }
        refresh();
        listWidget->setCurrentRow(row >= 0 ? row : int(current.size()) - 1);
        emit triggersChanged(current);
    });
    dialog->open();
}
