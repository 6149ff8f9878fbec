/*
 * A frameless search box that lists matching scripts and runs or opens the chosen one. Typing goes
 * through queryChanged, which filters the model, selects the first row and resizes the list. The
 * field keeps the keyboard throughout; an event filter turns its arrow, page, Enter and Escape
 * keys into moves, activation or hiding. The widget is hidden rather than destroyed, so present
 * has to clear what the last use left behind. Losing the focus hides it as well.
 */
#include "QuickLauncher.h"

#include "GuideKey.h"
#include "GuideNoticeLine.h"
#include "QuickLauncherItemDelegate.h"
#include "QuickLauncherModel.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

namespace {
constexpr int launcherWidth = 560;
// Both the tallest the list gets and the step of Page Up and Page Down.
constexpr int visibleRows = 9;
} // namespace

QuickLauncher::QuickLauncher(ScriptsManager& scriptsManager, const RunStatistics& statistics,
                             std::function<QString(const QString&)> hotKeyText, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      store(scriptsManager) {
    setObjectName(QStringLiteral("quickLauncher"));
    setWindowTitle(tr("Run script"));
    rows = new QuickLauncherModel(statistics, std::move(hotKeyText), this);

    field = new QLineEdit(this);
    field->setObjectName(QStringLiteral("launcherSearchField"));
    field->setPlaceholderText(tr("Run a script…"));
    field->setClearButtonEnabled(false);
    QFont large = field->font();
    large.setPointSizeF(large.pointSizeF() * 1.4);
    field->setFont(large);
    // The filter sees the keys before the line edit does, so it can take those meant for the list.
    field->installEventFilter(this);

    list = new QListView(this);
    list->setObjectName(QStringLiteral("launcherResults"));
    list->setModel(rows);
    list->setItemDelegate(new QuickLauncherItemDelegate(list));
    // Clicking a row must not take the focus from the field, where the keys are handled.
    list->setFocusPolicy(Qt::NoFocus);
    list->setUniformItemSizes(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(list, &QListView::activated, this, [this] { activate(false); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    layout->addWidget(field);
    notice = new GuideNoticeLine(this);
    layout->addWidget(notice);
    layout->addWidget(list);
    new GuideKey(this, [this](const QString& message) {
        notice->tell(message);
        notice->growWindowToFit();
    });

    connect(field, &QLineEdit::textChanged, this, &QuickLauncher::queryChanged);
    librarySubscription = store.scripts.subscribe([this](const ScriptList&) {
        // While hidden, only the flag is set and present loads the library later. A visible
        // launcher reloads at once and returns to the first row.
        libraryChanged = true;
        if (isVisible()) {
            rows->setLibrary(store.scripts.value());
            moveSelection(0);
        }
    });

    setFixedWidth(launcherWidth);
    // Another window of ours taking the focus closes it too (the main window opened meanwhile).
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
        // A null window means the focus left the application; changeEvent deals with losing
        // activation.
        if (focused && isVisible() && focused != windowHandle()) {
            hide();
        }
    });
}

QuickLauncher::~QuickLauncher() = default;

void QuickLauncher::present() {
    if (libraryChanged) {
        libraryChanged = false;
        rows->setLibrary(store.scripts.value());
    }
    field->clear();
    notice->dismiss();
    // Called directly because clearing a field that is already empty emits no textChanged, and the
    // rows, selection and height must be reset in either case.
    queryChanged(QString());
    // The position below is worked out from the width and height, so the size has to be settled
    // first.
    adjustSize();
    // Opens on the screen with the pointer, or on the primary one when the pointer is on none.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen) {
        const QRect area = screen->availableGeometry();
        // A little above the middle, where such boxes sit.
        move(area.left() + (area.width() - width()) / 2,
             area.top() + (area.height() - height()) / 3);
    }
    show();
    raise();
    activateWindow();
    field->setFocus();
}

void QuickLauncher::queryChanged(const QString& text) {
    rows->setQuery(text);
    moveSelection(0);
    // As tall as its rows, up to a screenful of them; it grows downwards from the field.
    const int rowHeight =
        list->sizeHintForRow(0) > 0 ? list->sizeHintForRow(0) : fontMetrics().height() + 12;
    // No match still leaves room for one row: 0 rows give 1, 4 give 4 and 40 give 9.
    const int shown = std::clamp(rows->rowCount(), 1, visibleRows);
    // The frame is drawn inside the fixed height, so its top and bottom edges are added.
    list->setFixedHeight(rowHeight * shown + 2 * list->frameWidth());
    adjustSize();
}

void QuickLauncher::moveSelection(int delta) {
    const int count = rows->rowCount();
    if (count == 0) {
        return;
    }
    // A delta of 0 means back to the first row, not stay in place.
    const int current = delta == 0 ? 0 : list->currentIndex().row();
    // Moves stop at the ends instead of wrapping: with 12 rows, Page Down from row 5 aims at 14
    // and lands on 11.
    const int next = std::clamp(current + delta, 0, count - 1);
    list->setCurrentIndex(rows->index(next));
}

void QuickLauncher::activate(bool openInMainWindow) {
    const ScriptPtr script = rows->script(list->currentIndex().row());
    // With no script to act on, the launcher stays open.
    if (!script) {
        return;
    }
    // Hidden before the handler runs, so whatever window the handler brings up does not compete
    // with this one, which stays on top.
    hide();
    const auto& handler = openInMainWindow ? onOpen : onRun;
    if (handler) {
        handler(script);
    }
}

bool QuickLauncher::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Up:
            moveSelection(-1);
            // Returning true keeps the key from the line edit, which would otherwise act on it
            // too.
            return true;
        case Qt::Key_Down:
            moveSelection(1);
            return true;
        case Qt::Key_PageUp:
            moveSelection(-visibleRows);
            return true;
        case Qt::Key_PageDown:
            moveSelection(visibleRows);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Control with Enter opens the script in the main window; Enter alone runs it.
            activate(key->modifiers() & Qt::ControlModifier);
            return true;
        case Qt::Key_Escape:
            hide();
            return true;
        default:
            // Other keys pass on to the line edit and edit the query.
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QuickLauncher::changeEvent(QEvent* event) {
    // Another window took the focus: the box goes, as a menu does.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) {
        hide();
    }
    QWidget::changeEvent(event);
}
