/*
 * Shows one trigger as a form and turns the fields back into a Trigger. The kind box selects the
 * page of fields in the stack, and edits to the kind or to its fields run update(), which builds a
 * Trigger through trigger() and asks it for its problem. That answer sets the message line and
 * decides whether OK can be pressed. The trigger passed in is never changed: `original` is a const
 * copy that supplies what the fields cannot show, and the caller reads trigger() once the dialog
 * is accepted.
 */
#include "TriggerDialog.h"

#include "ErrorLine.h"
#include "GuideKey.h"
#include "GuideNoticeLine.h"
#include "WindowFit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

TriggerDialog::TriggerDialog(const Trigger& initial, const QString& outsideReason, QWidget* parent)
    : QDialog(parent), original(initial) {
    setWindowTitle(tr("Trigger"));
    kind = new QComboBox(this);
    kind->addItem(tr("Every"));
    kind->addItem(tr("Daily at"));
    kind->addItem(tr("At login"));
    kind->addItem(tr("On wake"));
    kind->addItem(tr("When a path changes"));
    // The row number is the value of Trigger::Kind, cast here and cast back in trigger(). The
    // entries above, the enum and the pages below must therefore keep one order, or a trigger
    // would open as another kind.
    kind->setCurrentIndex(static_cast<int>(initial.kind));

    pages = new QStackedWidget(this);
    auto* everyPage = new QWidget(pages);
    interval = new QSpinBox(everyPage);
    // Set before the value, because a QSpinBox starts with a maximum of 99 and would cut a larger
    // interval down to it.
    interval->setRange(0, 100000);
    interval->setValue(initial.kind == Trigger::Kind::every ? initial.interval : 15);
    unit = new QComboBox(everyPage);
    unit->addItem(tr("minutes"));
    unit->addItem(tr("hours"));
    // Seconds are for tests and stored files only; such a trigger shows its own text.
    unit->setCurrentIndex(initial.unit == Trigger::Unit::hours ? 1 : 0);
    auto* everyRow = new QHBoxLayout(everyPage);
    everyRow->setContentsMargins(0, 0, 0, 0);
    everyRow->addWidget(interval);
    everyRow->addWidget(unit);
    everyRow->addStretch();

    auto* dailyPage = new QWidget(pages);
    time = new QLineEdit(dailyPage);
    time->setPlaceholderText(tr("HH:MM"));
    time->setMaxLength(5);
    // A valid time is shown whatever the kind, and 09:00 stands in otherwise, so switching to the
    // daily page starts from a usable time.
    time->setText(initial.time.isValid() ? initial.time.toString(QStringLiteral("HH:mm"))
                                         : QStringLiteral("09:00"));
    auto* dayRow = new QHBoxLayout;
    dayRow->setContentsMargins(0, 0, 0, 0);
    // For the other kinds all days start checked, so choosing "Daily at" does not begin with an
    // empty week.
    const int weekdays =
        initial.kind == Trigger::Kind::daily ? initial.weekdays : int(Trigger::everyDay);
    // Qt counts days from 1 (Monday) to 7 (Sunday), and bit day - 1 stands for the day: Monday is
    // 1, Wednesday is 4, so a mask of 5 checks these two. trigger() packs the boxes the same way.
    for (int day = 1; day <= 7; ++day) {
        days[day - 1] = new QCheckBox(QLocale().dayName(day, QLocale::ShortFormat), dailyPage);
        days[day - 1]->setChecked((weekdays & (1 << (day - 1))) != 0);
        dayRow->addWidget(days[day - 1]);
    }
    auto* dailyForm = new QFormLayout(dailyPage);
    dailyForm->setContentsMargins(0, 0, 0, 0);
    dailyForm->addRow(tr("Time:"), time);
    dailyForm->addRow(tr("On:"), dayRow);

    auto* loginPage =
        new QLabel(tr("When Tarnwick starts (at login, or when you start it)."), pages);
    auto* wakePage = new QLabel(tr("When the computer wakes from sleep."), pages);
    auto* pathPage = new QWidget(pages);
    path = new QLineEdit(initial.path, pathPage);
    path->setPlaceholderText(tr("A file or folder, such as ~/Downloads"));
    auto* choose = new QPushButton(tr("Choose…"), pathPage);
    auto* pathRow = new QHBoxLayout(pathPage);
    pathRow->setContentsMargins(0, 0, 0, 0);
    pathRow->addWidget(path, 1);
    pathRow->addWidget(choose);
    // Added in the order of the kind entries, since update() uses the kind's row as the page
    // number.
    for (QWidget* page : {everyPage, dailyPage, static_cast<QWidget*>(loginPage),
                          static_cast<QWidget*>(wakePage), pathPage}) {
        pages->addWidget(page);
    }

    catchUp = new QCheckBox(tr("Catch up if missed"), this);
    catchUp->setChecked(initial.catchUp);
    catchUp->setToolTip(tr("A time missed while the computer slept or Tarnwick was closed runs "
                           "once when noticed."));
    outside = new QCheckBox(tr("Also when Tarnwick is not running"), this);
    // With a reason given the box is unchecked as well as disabled, so an accepted dialog then
    // returns a trigger without this option, even when the initial one had it.
    outside->setChecked(initial.alsoWhenNotRunning && outsideReason.isEmpty());
    outside->setEnabled(outsideReason.isEmpty());
    outside->setToolTip(outsideReason.isEmpty()
                            ? tr("A systemd user timer runs the script while Tarnwick is closed.")
                            : outsideReason);

    problem = ErrorLine::create(this);

    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    auto* guideNotice = new GuideNoticeLine(this);
    layout->addWidget(guideNotice);
    new GuideKey(this, [guideNotice](const QString& text) {
        guideNotice->tell(text);
        guideNotice->growWindowToFit();
    });
    layout->addWidget(kind);
    layout->addWidget(pages);
    layout->addWidget(catchUp);
    layout->addWidget(outside);
    layout->addWidget(problem);
    layout->addWidget(buttonBox);

    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected after the fields have their first values, so filling them does not run update() on
    // a half-built form; the call at the end of the constructor sets the first state. The two
    // option boxes are left out, as they are read when trigger() is called.
    connect(kind, &QComboBox::currentIndexChanged, this, &TriggerDialog::update);
    connect(interval, &QSpinBox::valueChanged, this, &TriggerDialog::update);
    connect(unit, &QComboBox::currentIndexChanged, this, &TriggerDialog::update);
    connect(time, &QLineEdit::textChanged, this, &TriggerDialog::update);
    connect(path, &QLineEdit::textChanged, this, &TriggerDialog::update);
    for (QCheckBox* day : days) {
        connect(day, &QCheckBox::toggled, this, &TriggerDialog::update);
    }
    // This picks folders; a single file is typed into the field. A cancelled dialog returns an
    // empty string and leaves the path alone, while a chosen one reaches update() through
    // textChanged.
    connect(choose, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getExistingDirectory(
            this, tr("Watched Folder"), path->text().isEmpty() ? QDir::homePath() : path->text());
        if (!chosen.isEmpty()) {
            path->setText(chosen);
        }
    });
    update();
}

// Starts from a default Trigger, so fields that belong to a kind not chosen are not carried over
// from `original`. What is in `unknown` is copied, as no field here shows it and it would be lost
// on saving.
Trigger TriggerDialog::trigger() const {
    Trigger result;
    result.unknown = original.unknown;
    // A combo box without a selection reports -1, which becomes the first kind instead of a value
    // outside the enum.
    result.kind = static_cast<Trigger::Kind>(qMax(0, kind->currentIndex()));
    switch (result.kind) {
    case Trigger::Kind::every:
        // A stored 30 seconds comes back as 30 seconds while the box reads 30; at 31 the unit box
        // decides, and for such a trigger it starts on minutes.
        result.interval = interval->value();
        // A stored seconds interval stays so while it is not changed here.
        result.unit =
            original.unit == Trigger::Unit::seconds && original.kind == Trigger::Kind::every &&
                    interval->value() == original.interval
                ? Trigger::Unit::seconds
                : (unit->currentIndex() == 1 ? Trigger::Unit::hours : Trigger::Unit::minutes);
        break;
    case Trigger::Kind::daily: {
        const QString text = time->text().trimmed();
        // The length is checked so that both parts need two digits: "09:00" is parsed, while
        // "9:00" has four characters and gives an invalid time.
        result.time = text.size() == 5 ? QTime::fromString(text, QStringLiteral("HH:mm")) : QTime();
        for (int day = 1; day <= 7; ++day) {
            if (days[day - 1]->isChecked()) {
                // Bits are only added, which counts on a default Trigger having none set. Saturday
                // and Sunday give 32 + 64 = 96.
                result.weekdays |= 1 << (day - 1);
            }
        }
        break;
    }
    case Trigger::Kind::path:
        result.path = path->text().trimmed();
        break;
    case Trigger::Kind::login:
    case Trigger::Kind::wake:
        break;
    }
    // The option boxes are hidden for the other kinds but keep their check marks, so they are read
    // just for a timed trigger. Switching the kind away and back brings the earlier choice into
    // effect again.
    if (result.isTimed()) {
        result.catchUp = catchUp->isChecked();
        result.alsoWhenNotRunning = outside->isChecked();
    }
    return result;
}

// Hides QWidget::update(), so a plain update() in this class checks the form and does not ask for
// a repaint.
void TriggerDialog::update() {
    pages->setCurrentIndex(qMax(0, kind->currentIndex()));
    const Trigger current = trigger();
    catchUp->setVisible(current.isTimed());
    outside->setVisible(current.isTimed());
    const QString text = current.problem();
    // Not an error: the path is waited for and watched when it appears.
    const QString note = text.isEmpty() && current.kind == Trigger::Kind::path &&
                                 !QFileInfo::exists(current.expandedPath())
                             ? tr("This path does not exist yet; it will be watched when it "
                                  "appears.")
                             : QString();
    problem->setText(text.isEmpty() ? note : text);
    const bool shown = !problem->text().isEmpty();
    // isVisibleTo() answers as if the dialog were on screen, which matters for the call from the
    // constructor, when isVisible() would be false in any case. The window is resized when the
    // line appears or goes, not at each key typed.
    if (shown != problem->isVisibleTo(this)) {
        problem->setVisible(shown);
        if (shown) {
            WindowFit::growToFit(problem);
        } else {
            WindowFit::shrinkToFit(this);
        }
    }
    // Looks at the trigger's own problem and not at the label, so the note about a path that does
    // not exist yet leaves OK enabled.
    buttonBox->button(QDialogButtonBox::Ok)->setEnabled(text.isEmpty());
}
