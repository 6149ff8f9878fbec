/*
 * Runs a real sidebar widget inside a small host window and checks what the user would see and
 * cause there. Tests add records to the script store or start runs in the executor, and the
 * sidebar's model, selection and section state are expected to follow. Other tests send mouse, key
 * and drag events to the list's viewport, or call the sidebar's menu and drop methods directly.
 * Results are read back from the store, the model, the saved library file, the selection
 * notifications and the calls recorded by the host. The fixture is built anew for each test and
 * data row, so no records or runs carry over.
 */
#include "Bookmark.h"
#include "CapturingLogger.h"
#include "HVOutlineView.h"
#include "MainWindowTestEnvironment.h"
#include "NilTargetActions.h"
#include "NotificationCenter.h"
#include "ScriptExecutorManager.h"
#include "ScriptsManager.h"
#include "SidebarHeaderNode.h"
#include "SidebarItemDelegate.h"
#include "SidebarModel.h"
#include "SidebarViewController.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDragMoveEvent>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Collects selection notifications from its construction on, so a test creates it after the setup
// steps whose posts it does not want to count. The two lists grow together: entry i of one belongs
// to entry i of the other.
class SelectionPosts {
public:
    SelectionPosts() {
        // The callback holds this object's address, so the collector has to stay where it was
        // built for as long as it is registered.
        token = NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("SelectionChanged"), [this](const Notification& n) {
                // A null pointer here means that nothing is selected. The pointers are compared
                // for identity and not followed, so an entry may outlive its object.
                objects.append(n.object.data());
                carried.append(n.userInfo.value(QStringLiteral("selection")));
            });
    }
    // Without this the center would keep a callback into a dead stack object and call it on the
    // next selection change.
    ~SelectionPosts() { NotificationCenter::defaultCenter().removeObserver(token); }
    QList<QObject*> objects;
    QList<QVariant> carried;

private:
    NotificationToken token;
};

// Stands where the window controller stands: up the widget chain from the sidebar.
class ActionsHost : public QWidget, public NilTargetActions {
public:
    // The handlers record and do nothing else. A triggered delete leaves the script in the store,
    // so one test can fire several menu items in a row and still use the same records.
    void run(QObject* sender) override { calls << "run:" + describe(sender); }
    void deleteScript(QObject* sender) override { calls << "deleteScript:" + describe(sender); }
    void deleteRunningScript(QObject* sender) override {
        calls << "deleteRunningScript:" + describe(sender);
    }
    void duplicate(QObject* sender) override { calls << "duplicate:" + describe(sender); }
    void deleteSelection(QObject* sender) override { calls << "delete:" + describe(sender); }
    void saveTo(QObject* sender) override { calls << "saveTo:" + describe(sender); }
    QStringList calls;

private:
    // Turns the sender into text that tells which row's object the action carried. An action
    // holding the script Mine gives "Mine", one holding a run of it gives "run Mine", one with
    // neither gives "-", and a sender that is no action gives "?".
    static QString describe(QObject* sender) {
        auto* action = qobject_cast<QAction*>(sender);
        if (!action) {
            return QStringLiteral("?");
        }
        // QVariant yields a default, null pointer when it holds another type, so a running script
        // falls through to the next test.
        if (auto record = action->data().value<ScriptPtr>()) {
            return record->name();
        }
        if (auto running = action->data().value<RunningScriptPtr>()) {
            return "run " + running->name();
        }
        return QStringLiteral("-");
    }
};

QMimeData* fileManagerDrag(const QStringList& paths) {
    // What a file manager puts on an X11 drag: a text/uri-list with CRLF line ends.
    QByteArray list;
    for (const QString& p : paths) {
        list += QUrl::fromLocalFile(p).toEncoded() + "\r\n";
    }
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/uri-list"), list);
    return data;
}

// Builds the payload of a drag that started in the list itself: script ids, one to a line, under
// the private type. An empty list gives that type with no bytes, which the validation test uses.
// The caller owns the result.
QMimeData* reorderDrag(const QStringList& ids) {
    auto* data = new QMimeData;
    data->setData(Script::pasteboardType(), ids.join('\n').toUtf8());
    return data;
}

// A drag as the toolkit delivers it: it enters the view, moves to the point, and drops there
// when asked. Answers whether the view accepted the move (and the drop), and the action.
struct DragOutcome {
    // The drop fields keep these defaults when no drop was asked for, so they tell something only
    // after a call with drop set.
    bool moveAccepted = false;
    Qt::DropAction moveAction = Qt::IgnoreAction;
    bool dropAccepted = false;
    Qt::DropAction dropAction = Qt::IgnoreAction;
};

// The point is in viewport coordinates. Events are sent, not posted, so the view has answered by
// the time each result is read. The payload stays with the caller and can be used for another
// drag.
DragOutcome dragTo(QWidget* viewport, const QPoint& at, const QMimeData* data, bool drop) {
    DragOutcome outcome;
    // Both actions are offered so that the one reported back is the view's own choice: a file drop
    // must come out as a copy although a move was possible.
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, offered, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, offered, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    outcome.moveAccepted = move.isAccepted();
    outcome.moveAction = move.dropAction();
    if (drop) {
        // The drop is sent even when the move was refused. That checks the refusal of the drop
        // itself and not just the refusal of the hover.
        QDropEvent dropEvent(QPointF(at), offered, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &dropEvent);
        outcome.dropAccepted = dropEvent.isAccepted();
        outcome.dropAction = dropEvent.dropAction();
    } else {
        // Ends the hover so that the view is not left in the middle of a drag when the test goes
        // on.
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(viewport, &leave);
    }
    return outcome;
}

} // namespace

// Qt Test calls the private slots by name: init and cleanup surround each test function and each
// of its data rows, and a slot ending in _data fills the table for the test of the same name.
class TestSidebar : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsWithTwoHeadersScriptsExpanded();
    void rowsAndHeaders();
    void rowFollowsRename();
    void selectionKeptAcrossListChanges();
    void userInputKeepsTheSelectedRow();
    void changeWithoutSelectionPostsNothingSelected();
    void runningScriptsSection();
    void contextMenus();
    void noMenuOverEmptySpace();
    void dragOutOffersTemporaryFileAndId();
    void builtInCannotBeDragged();
    void dropShAndTxtFromFileManager();
    void dropValidation_data();
    void dropValidation();
    void dropBetweenRowsInsertsThere();
    void unreadableDropIsLoggedAndSkipped();
    void reorderFirstToEnd();
    void reorder_data();
    void reorder();
    void reorderWithUnknownIdChangesNothing();
    void withoutStoreNothingIsAccepted();

private:
    ScriptPtr add(const QString& name, bool builtIn = false);
    // Finds the row by the identity of its object, not by its name, so two runs of one script stay
    // distinct. An index is good only until the model changes, which is why tests ask again
    // instead of keeping one.
    QModelIndex indexOf(const QObject* object) const {
        return sidebar->model()->index(sidebar->rootNode()->node(object));
    }
    QModelIndex scriptsIndex() const { return sidebar->model()->index(sidebar->scriptsNode()); }
    QModelIndex runningIndex() const {
        return sidebar->model()->index(sidebar->runningScriptsNode());
    }
    // Reads the store's list and not the rows, so it shows whether the records themselves were
    // moved or added.
    QStringList names() const {
        QStringList out;
        for (const ScriptPtr& s : store->scripts.value()) {
            out << s->name();
        }
        return out;
    }
    QString writeFile(const QString& name, const QByteArray& content);

    // Declared in order of dependence: the environment outlives the store, the executor and the
    // host, both in cleanup and if the fixture is destroyed without it.
    std::unique_ptr<MainWindowTestEnvironment> env;
    std::unique_ptr<ScriptsManager> store;
    std::unique_ptr<ScriptExecutorManager> executor;
    std::unique_ptr<ActionsHost> host;
    // Owned by the host as its child widget. It dangles from cleanup until the next init sets it
    // again.
    SidebarViewController* sidebar = nullptr;
};

// The environment comes first, so the store and the executor are created and used while it exists.
void TestSidebar::init() {
    env = std::make_unique<MainWindowTestEnvironment>();
    store = std::make_unique<ScriptsManager>();
    executor = std::make_unique<ScriptExecutorManager>();
    host = std::make_unique<ActionsHost>();
    auto* layout = new QVBoxLayout(host.get());
    sidebar = new SidebarViewController(host.get());
    layout->addWidget(sidebar);
    sidebar->setScriptsManager(store.get());
    sidebar->setScriptExecutor(executor.get());
    // The height leaves free space under the rows. Two headers of 25 pixels and three records of
    // 20 take about 110, so points a few pixels above the bottom edge fall on no row.
    host->resize(260, 400);
    host->show();
    // Row rectangles and mouse positions mean something only once the window is laid out and on
    // screen.
    QVERIFY(QTest::qWaitForWindowExposed(host.get()));
}

// Stops the runs first, since a test may have started a shell script that sleeps far longer than
// the test lasts.
void TestSidebar::cleanup() {
    for (const RunningScriptPtr& running : executor->runningScripts.value()) {
        executor->stop(running);
    }
    // Deletes the sidebar along with the host while the store and executor it was given still
    // exist. The reverse order would leave it holding dead pointers during its own destruction.
    host.reset();
    executor.reset();
    store.reset();
    env.reset();
}

// Adds a record through the store's own change path, so the sidebar is told as it would be in use.
// The content follows the name: "A" gives a shell script that echoes A.
ScriptPtr TestSidebar::add(const QString& name, bool builtIn) {
    ScriptPtr record = Script::create(name, "#!/bin/sh\necho " + name + "\n", builtIn);
    store->scripts.modify([&](ScriptList& list) {
        // Built-in records stand first.
        if (builtIn) {
            // Skips the leading built-in records and inserts after the last of them. With one
            // built-in and one user record present, a new built-in lands at index 1, between the
            // two.
            int at = 0;
            while (at < list.size() && list.at(at)->builtIn()) {
                ++at;
            }
            list.insert(at, record);
        } else {
            list.append(record);
        }
    });
    return record;
}

// Returns the full path, or an empty string if the file cannot be opened. The file closes when the
// function returns, so the content is on disk before the caller drags the path.
QString TestSidebar::writeFile(const QString& name, const QByteArray& content) {
    const QString path = env->path("files/" + name);
    // Opening a file for writing does not create its directory, so the directory is made first.
    // Repeating this for a second file does no harm.
    QDir().mkpath(env->path("files"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        return {};
    }
    f.write(content);
    return path;
}

// Pins the starting state other tests build on: Running Scripts is row 0 and closed, Scripts is
// row 1 and open, and both headers are there while their lists are empty.
void TestSidebar::startsWithTwoHeadersScriptsExpanded() {
    SidebarModel* model = sidebar->model();
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("Running Scripts"));
    QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("Scripts"));
    QVERIFY(sidebar->rootNode()->child(0) == sidebar->runningScriptsNode());
    QVERIFY(sidebar->runningScriptsNode()->isHeader());
    QVERIFY(sidebar->scriptsNode()->isHeader());
    QCOMPARE(sidebar->scriptsNode()->childCount(), 0);
    QVERIFY(model->hasChildren(scriptsIndex())); // expandable while empty
    QVERIFY(sidebar->sourceListView()->isExpanded(scriptsIndex()));
    QVERIFY(!sidebar->sourceListView()->isExpanded(runningIndex()));
    QCOMPARE(sidebar->sourceListView()->indentation(), 10);
}

void TestSidebar::rowsAndHeaders() {
    const ScriptPtr a = add("Alpha");
    HVOutlineView* view = sidebar->sourceListView();
    QCOMPARE(view->visualRect(scriptsIndex()).height(), SidebarItemDelegate::headerRowHeight);
    QCOMPARE(view->visualRect(indexOf(a.get())).height(), SidebarItemDelegate::rowHeight);
    QCOMPARE(SidebarItemDelegate::headerRowHeight, 25);
    QCOMPARE(SidebarItemDelegate::rowHeight, 20);
    // Headers are kept out of the selection by the model's flags, before the view's own handling
    // of clicks comes in.
    QVERIFY(!(sidebar->model()->flags(scriptsIndex()) & Qt::ItemIsSelectable));
    QVERIFY(sidebar->model()->flags(indexOf(a.get())) & Qt::ItemIsSelectable);

    // Clicking a header selects nothing and posts nothing; it closes or opens the section,
    // once per click, a double click included.
    SelectionPosts posts;
    // One point serves for the whole sequence, because the records open and close below their
    // header and do not move it.
    const QPoint onHeader = view->visualRect(scriptsIndex()).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, onHeader);
    QVERIFY(!sidebar->selectedObject());
    QVERIFY(posts.objects.isEmpty());
    QVERIFY(!view->isExpanded(scriptsIndex()));
    // The section is closed at this point. The double click toggles it twice, open and closed
    // again, so it is still closed afterwards and the single click that follows opens it.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, onHeader);
    QVERIFY(!view->isExpanded(scriptsIndex()));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, onHeader);
    QVERIFY(view->isExpanded(scriptsIndex()));
    QVERIFY(posts.objects.isEmpty());
    // Clicking a record's row selects it and reports it, with the record itself.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(indexOf(a.get())).center());
    QCOMPARE(sidebar->selectedObject().get(), a.get());
    QCOMPARE(posts.objects, (QList<QObject*>{a.get()}));
    // The notification carries the shared pointer beside the plain object, so a receiver can take
    // hold of the record without looking it up.
    QCOMPARE(posts.carried.first().value<ScriptPtr>(), a);
}

// A rename must reach the row as one change signal for that row. A rebuild would also show the new
// name, but by removing rows, which is what the second spy would catch.
void TestSidebar::rowFollowsRename() {
    const ScriptPtr a = add("Before");
    QSignalSpy changed(sidebar->model(), &QAbstractItemModel::dataChanged);
    QSignalSpy removed(sidebar->model(), &QAbstractItemModel::rowsRemoved);
    a->setName(QStringLiteral("After"));
    QCOMPARE(indexOf(a.get()).data().toString(), QStringLiteral("After"));
    QCOMPARE(changed.size(), 1);
    // The first argument of the signal is the top-left index of the changed range, here the
    // renamed row itself.
    QCOMPARE(changed.first().at(0).value<QModelIndex>(), indexOf(a.get()));
    QCOMPARE(removed.size(), 0); // no rebuild
}

void TestSidebar::selectionKeptAcrossListChanges() {
    const ScriptPtr a = add("A");
    const ScriptPtr b = add("B");
    // Selected before the collector exists, so the post for this step is not among those counted
    // below.
    sidebar->select(b.get());
    QCOMPARE(sidebar->selectedObject().get(), b.get());

    SelectionPosts posts;
    add("C");
    QCOMPARE(sidebar->selectedObject().get(), b.get());
    QVERIFY(posts.objects.isEmpty()); // the same record stays selected

    // Removing the selected record is a real change of selection: one post, with a null object.
    // The selection does not jump to a neighbouring row.
    store->scripts.modify([&](ScriptList& list) { list.removeAll(b); });
    QVERIFY(!sidebar->selectedObject());
    QCOMPARE(posts.objects, (QList<QObject*>{nullptr}));
    QCOMPARE(sidebar->scriptsNode()->childCount(), 2);
    // A and C remain, and A still has its own place at the top.
    QCOMPARE(sidebar->rootNode()->node(a.get())->indexInParent(), 0);
}

// Starts with a click on A and expects a single notification through to the end, the one for B.
// Each input in between would clear or move the selection in a plain item view.
void TestSidebar::userInputKeepsTheSelectedRow() {
    // The pane beside the list shows the selected row: clicks on a header or on empty space,
    // walking over a header with the keys and a right click never leave the list without it.
    const ScriptPtr a = add("A");
    const ScriptPtr b = add("B");
    HVOutlineView* view = sidebar->sourceListView();
    view->setFocus();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(indexOf(a.get())).center());
    QCOMPARE(sidebar->selectedObject().get(), a.get());

    SelectionPosts posts;
    // The header closes and opens again.
    for (int click = 0; click < 2; ++click) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(scriptsIndex()).center());
        QCOMPARE(sidebar->selectedObject().get(), a.get());
    }
    QVERIFY(view->isExpanded(scriptsIndex()));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      QPoint(10, view->viewport()->height() - 5));
    // In Qt's item views a click with Control held on the selected row takes the selection away.
    // Here the row has to stay selected.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      view->visualRect(indexOf(a.get())).center());
    QCOMPARE(sidebar->selectedObject().get(), a.get());

    // Up from the first record onto its header, then down twice: A stays until B is reached.
    view->setCurrentIndex(indexOf(a.get()));
    QTest::keyClick(view, Qt::Key_Up);
    // Current row and selected row part here: the keys stand on the header while A stays selected.
    QCOMPARE(view->currentIndex(), scriptsIndex());
    QCOMPARE(sidebar->selectedObject().get(), a.get());
    // The first step goes from the header back to A, which is selected already and so posts
    // nothing. The second reaches B and posts once.
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(sidebar->selectedObject().get(), b.get());
    QCOMPARE(posts.objects, (QList<QObject*>{b.get()}));

    // A right click opens the row's menu, outlines the row while it is open, selects nothing.
    bool outlinedWhileOpen = false;
    // Armed before the menu is opened, because the menu runs its own event loop inside the
    // sendEvent call below. The timer fires in that loop, reads the outlined row and closes the
    // popup. Without it the call would wait for a user.
    QTimer::singleShot(0, this, [&] {
        outlinedWhileOpen = view->menuRow() == indexOf(a.get());
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
    });
    const QPoint onA = view->visualRect(indexOf(a.get())).center();
    QTest::mousePress(view->viewport(), Qt::RightButton, {}, onA);
    // QTest sends the widget a bare mouse press, so the context menu event that a platform adds to
    // a right click is sent by hand, between press and release.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, onA, view->viewport()->mapToGlobal(onA));
    QCoreApplication::sendEvent(view->viewport(), &menuEvent);
    QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, onA);
    QVERIFY(outlinedWhileOpen);
    QVERIFY(!view->menuRow().isValid());
    QCOMPARE(sidebar->selectedObject().get(), b.get());
    // The single post is still the one for B: opening and closing the menu over A added none.
    QCOMPARE(posts.objects.size(), 1);
}

// With nothing selected, a change of either list posts once with a null object. This is the
// counterpart of the case where a selected record survives the change and no post is made.
void TestSidebar::changeWithoutSelectionPostsNothingSelected() {
    add("A");
    SelectionPosts posts;
    add("B");
    QCOMPARE(posts.objects, (QList<QObject*>{nullptr}));
    const ScriptPtr script = add("Runner");
    // Drops the post caused by adding Runner, so the next check counts the start of the run alone.
    posts.objects.clear();
    const RunningScriptPtr running = executor->startExecution(script).runningScript();
    QVERIFY(running);
    QCOMPARE(posts.objects, (QList<QObject*>{nullptr}));
}

void TestSidebar::runningScriptsSection() {
    const ScriptPtr script = add("Looper");
    // The sleep keeps the runs going while their rows are examined. Cleanup stops those that are
    // left.
    script->setContent("#!/bin/sh\nsleep 20\n");
    const RunningScriptPtr first = executor->startExecution(script).runningScript();
    const RunningScriptPtr second = executor->startExecution(script).runningScript();
    QVERIFY(first && second);
    QCOMPARE(sidebar->runningScriptsNode()->childCount(), 2);
    QCOMPARE(sidebar->runningScriptsNode()->child(0)->runningScript(), first);
    QCOMPARE(sidebar->runningScriptsNode()->child(1)->runningScript(), second);
    // Both rows bear the script's name, so they can be told apart only by the running object
    // behind them.
    QCOMPARE(indexOf(second.get()).data().toString(), QStringLiteral("Looper"));
    QCOMPARE(sidebar->rootNode()->node(second.get())->name, QStringLiteral("Looper"));

    // The first run opened the section; closed by the user, it stays closed for more runs,
    // and opens again for the first run after the list was empty.
    HVOutlineView* view = sidebar->sourceListView();
    QVERIFY(view->isExpanded(runningIndex()));
    // Stands for the user closing the section. The third run arrives while two are listed, so the
    // list was not empty and the section must not open by itself.
    view->collapse(runningIndex());
    const RunningScriptPtr third = executor->startExecution(script).runningScript();
    QVERIFY(!view->isExpanded(runningIndex()));
    executor->remove(third);
    QCOMPARE(sidebar->runningScriptsNode()->childCount(), 2);

    // A selected running script stays selected while the other section changes.
    sidebar->select(second.get());
    // Selecting a run by code opens its closed section, since the selected row would otherwise be
    // out of sight.
    QVERIFY(sidebar->sourceListView()->isExpanded(runningIndex()));
    add("Another");
    QCOMPARE(sidebar->selectedObject().get(), second.get());
    executor->remove(first);
    QCOMPARE(sidebar->runningScriptsNode()->childCount(), 1);
    QCOMPARE(sidebar->selectedObject().get(), second.get());

    view->collapse(runningIndex());
    // The first and third runs are already gone, so this empties the list. The next start is again
    // a first run and opens the section, although it was closed by hand before.
    executor->remove(second);
    QVERIFY(!view->isExpanded(runningIndex()));
    const RunningScriptPtr again = executor->startExecution(script).runningScript();
    QVERIFY(again);
    QVERIFY(view->isExpanded(runningIndex()));
}

// Checks the items offered for each kind of row, then fires them and compares what reached the
// host. The menus are built but not shown, so no event loop is involved.
void TestSidebar::contextMenus() {
    const ScriptPtr builtIn = add("Shipped", true);
    const ScriptPtr own = add("Mine");
    const RunningScriptPtr running = executor->startExecution(own).runningScript();
    QVERIFY(running);

    // Flattens a menu into text, with "-" for a separator. An item with a shortcut would add an
    // extra entry and so fail the comparison with the expected titles.
    auto titles = [](QMenu* menu) {
        QStringList out;
        for (QAction* a : menu->actions()) {
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
            if (!a->shortcut().isEmpty()) {
                out << QStringLiteral("(has a key equivalent)");
            }
        }
        return out;
    };
    std::unique_ptr<QMenu> mine = sidebar->menu(indexOf(own.get()));
    QVERIFY(mine);
    QCOMPARE(titles(mine.get()), (QStringList{"Run", "-", "Save script to…", "-", "Delete script",
                                              "Duplicate script"}));
    std::unique_ptr<QMenu> shipped = sidebar->menu(indexOf(builtIn.get()));
    // A built-in script can be run and duplicated, but neither saved elsewhere nor deleted.
    QCOMPARE(titles(shipped.get()), (QStringList{"Run", "-", "Duplicate script"}));
    std::unique_ptr<QMenu> run = sidebar->menu(indexOf(running.get()));
    QCOMPARE(titles(run.get()), QStringList{"Delete log"});
    QVERIFY(!sidebar->menu(scriptsIndex()));

    // The items have no target of their own: they reach the first answerer up the chain,
    // carrying their row's object; the row is not selected by the menu.
    for (QAction* a : mine->actions()) {
        a->trigger();
    }
    shipped->actions().last()->trigger();
    run->actions().first()->trigger();
    QCOMPARE(host->calls,
             (QStringList{"run:Mine", "saveTo:Mine", "deleteScript:Mine", "duplicate:Mine",
                          "duplicate:Shipped", "deleteRunningScript:run Mine"}));
    QVERIFY(!sidebar->selectedObject());
}

// A menu needs a record under the pointer. Empty space and a section header both give none.
void TestSidebar::noMenuOverEmptySpace() {
    const ScriptPtr own = add("Only");
    HVOutlineView* view = sidebar->sourceListView();
    const QPoint below(10, view->viewport()->height() - 5);
    // Makes sure the point really lies below the last row. Otherwise the next check would test the
    // wrong thing.
    QVERIFY(!view->indexAt(below).isValid());
    QVERIFY(!view->menuForEvent(below));
    QVERIFY(view->menuForEvent(view->visualRect(indexOf(own.get())).center()));
    QVERIFY(!view->menuForEvent(view->visualRect(scriptsIndex()).center()));
}

// A dragged record carries two forms at once: its id, by which the list recognises a reorder, and
// the address of a file holding its content, which other programs can take.
void TestSidebar::dragOutOffersTemporaryFileAndId() {
    const ScriptPtr own = add("  Export Me \n");
    own->setContent("#!/bin/sh\necho exported\n");
    std::unique_ptr<QMimeData> data = sidebar->pasteboardWriter(indexOf(own.get()));
    QVERIFY(data);
    QCOMPARE(data->data(Script::pasteboardType()), own->id().toUtf8());
    QCOMPARE(data->urls().size(), 1);
    const QUrl url = data->urls().first();
    QVERIFY(url.isLocalFile());
    // White space around the name, the line break included, is trimmed before the suffix is added.
    // The space inside the name stays.
    QCOMPARE(QFileInfo(url.toLocalFile()).fileName(), QStringLiteral("Export Me.sh"));
    QCOMPARE(MainWindowTestEnvironment::read(url.toLocalFile()),
             QByteArray("#!/bin/sh\necho exported\n"));
    QVERIFY(sidebar->model()->flags(indexOf(own.get())) & Qt::ItemIsDragEnabled);
}

// Built-in records, runs and headers give no drag payload.
void TestSidebar::builtInCannotBeDragged() {
    const ScriptPtr builtIn = add("Shipped", true);
    const RunningScriptPtr running = executor->startExecution(builtIn).runningScript();
    QVERIFY(running);
    QVERIFY(!sidebar->pasteboardWriter(indexOf(builtIn.get())));
    QVERIFY(!sidebar->pasteboardWriter(indexOf(running.get())));
    QVERIFY(!sidebar->pasteboardWriter(scriptsIndex()));
    // The model says the same through its flags, so the view does not begin a drag that would have
    // nothing to offer.
    QVERIFY(!(sidebar->model()->flags(indexOf(builtIn.get())) & Qt::ItemIsDragEnabled));
}

// Of the two files dragged, the shell script becomes a record and the text file is passed over
// without spoiling the drop. The new record goes to the end and takes the file name without its
// suffix.
void TestSidebar::dropShAndTxtFromFileManager() {
    add("Existing");
    const QString sh = writeFile("deploy.sh", "#!/bin/sh\necho deploy\n");
    const QString txt = writeFile("notes.txt", "just text\n");
    std::unique_ptr<QMimeData> data(fileManagerDrag({sh, txt}));

    // Through the real view: over the "Scripts" header (a drop on the section).
    HVOutlineView* view = sidebar->sourceListView();
    const QPoint at = view->visualRect(scriptsIndex()).center();
    const DragOutcome outcome = dragTo(view->viewport(), at, data.get(), true);
    QVERIFY(outcome.moveAccepted);
    // Files are taken as a copy. Answering with a move could lead the program they came from to
    // remove its originals.
    QCOMPARE(outcome.moveAction, Qt::CopyAction);
    QVERIFY(outcome.dropAccepted);
    QCOMPARE(outcome.dropAction, Qt::CopyAction);

    QCOMPARE(names(), (QStringList{"Existing", "deploy"}));
    const ScriptPtr imported = store->scripts.value().last();
    QCOMPARE(imported->language(), QStringLiteral("bash"));
    QCOMPARE(imported->category(), QString());
    QVERIFY(!imported->keepLog());
    QVERIFY(!imported->builtIn());
    QVERIFY(imported->isLinked());
    // The record keeps a link to the dropped file, and resolving the link gives back the same
    // path.
    QCOMPARE(imported->resolveBookmarkAndUpdateIfNeeded(), std::optional<QString>(sh));
    QCOMPARE(imported->content(), QStringLiteral("#!/bin/sh\necho deploy\n"));
    // Imports are saved at once.
    store->flushSaves();
    QVERIFY(MainWindowTestEnvironment::read(env->libraryFile()).contains(imported->id().toUtf8()));
    QCOMPARE(sidebar->scriptsNode()->childCount(), 2);
}

// Each row names a kind of payload and a place to drop it. The test turns the place into the pair
// of parent row and child index that the sidebar is asked about.
void TestSidebar::dropValidation_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("expected");
    // The actions are held as plain numbers to fit the int column, and the test converts the
    // sidebar's answer in the same way.
    const int copy = Qt::CopyAction;
    const int move = Qt::MoveAction;
    const int none = Qt::IgnoreAction;
    QTest::newRow("file on the Scripts header") << "file"
                                                << "scriptsHeader" << copy;
    QTest::newRow("file at the end") << "file"
                                     << "end" << copy;
    QTest::newRow("file before a user record") << "file"
                                               << "beforeUser" << copy;
    QTest::newRow("file before a built-in record") << "file"
                                                   << "beforeBuiltIn" << none;
    QTest::newRow("file on the Running Scripts header") << "file"
                                                        << "runningHeader" << none;
    QTest::newRow("file inside Running Scripts") << "file"
                                                 << "insideRunning" << none;
    QTest::newRow("file on the root") << "file"
                                      << "root" << none;
    QTest::newRow("text without a file") << "text"
                                         << "end" << none;
    QTest::newRow("reorder to the end") << "reorder"
                                        << "end" << move;
    QTest::newRow("reorder before a built-in record") << "reorder"
                                                      << "beforeBuiltIn" << none;
    QTest::newRow("reorder of two script items") << "reorderTwo"
                                                 << "end" << none;
    QTest::newRow("reorder without a script item") << "reorderNone"
                                                   << "end" << none;
}

void TestSidebar::dropValidation() {
    QFETCH(QString, kind);
    QFETCH(QString, target);
    QFETCH(int, expected);

    // Gives the section one built-in record at 0 and two user records at 1 and 2. The child
    // indexes chosen below refer to this order.
    const ScriptPtr shipped = add("Shipped", true);
    const ScriptPtr first = add("First");
    const ScriptPtr second = add("Second");
    std::unique_ptr<QMimeData> data;
    bool fromOutline = false;
    if (kind == "file") {
        data.reset(fileManagerDrag({writeFile("a.sh", "#!/bin/sh\n")}));
    } else if (kind == "text") {
        data = std::make_unique<QMimeData>();
        data->setText(QStringLiteral("echo hi"));
    } else {
        // Tells the sidebar that the drag began in its own list. Files and plain text come from
        // outside and leave this false.
        fromOutline = true;
        QStringList ids{first->id()};
        if (kind == "reorderTwo") {
            ids << second->id();
        } else if (kind == "reorderNone") {
            ids.clear();
        }
        data.reset(reorderDrag(ids));
    }
    QModelIndex item = scriptsIndex();
    // An index of -1 means on the parent row itself, not between its children. Together with the
    // Scripts header this is the default place.
    int childIndex = -1;
    if (target == "end") {
        // One past the last of three records, which is the end. Index 2 lies between First and
        // Second, and 0 lies before the built-in record, where nothing may be put.
        childIndex = 3;
    } else if (target == "beforeUser") {
        childIndex = 2;
    } else if (target == "beforeBuiltIn") {
        childIndex = 0;
    } else if (target == "runningHeader") {
        item = runningIndex();
    } else if (target == "insideRunning") {
        item = runningIndex();
        childIndex = 0;
    } else if (target == "root") {
        item = QModelIndex();
        // The root has the two headers as children, so index 1 is the gap between them.
        childIndex = 1;
    }
    // Has to stand before the call, since it gathers the messages that the call writes.
    ScopedLogCapture capture(LogLevel::all);
    QCOMPARE(int(sidebar->validateDrop(data.get(), fromOutline, item, childIndex)), expected);
    if (fromOutline) {
        // A drag from the list itself logs the proposed place first, whether or not it is then
        // refused. For the end target the message closes with ", index:3".
        QVERIFY(capture->messages("debug").first().startsWith("reorder, proposedItem:"));
        QVERIFY(
            capture->messages("debug").first().endsWith(", index:" + QString::number(childIndex)));
    }
    if (kind == "reorderTwo") {
        // More than one script in a reorder is refused with a second message of its own.
        QCOMPARE(capture->messages("debug").size(), 2);
    }
}

void TestSidebar::dropBetweenRowsInsertsThere() {
    const ScriptPtr a = add("A");
    const ScriptPtr b = add("B");
    const QString sh = writeFile("middle.command", "#!/bin/sh\necho middle\n");
    std::unique_ptr<QMimeData> data(fileManagerDrag({sh}));
    HVOutlineView* view = sidebar->sourceListView();
    // The upper half of B's row: before B.
    const QRect row = view->visualRect(indexOf(b.get()));
    // Three pixels below the top edge of a 20-pixel row is well inside its upper half. B is child
    // 1, so the target is index 1 and the file lands between A and B.
    const QPoint at(row.center().x(), row.top() + 3);
    const auto [item, childIndex] = view->dropTarget(at);
    QCOMPARE(item, scriptsIndex());
    QCOMPARE(childIndex, 1);
    QVERIFY(dragTo(view->viewport(), at, data.get(), true).dropAccepted);
    QCOMPARE(names(), (QStringList{"A", "middle", "B"}));

    // Below the last row: the end of the Scripts section.
    const auto [endItem, endIndex] = view->dropTarget(QPoint(10, view->viewport()->height() - 3));
    QCOMPARE(endItem, scriptsIndex());
    // Three records now stand at 0 to 2, so the end is index 3.
    QCOMPARE(endIndex, 3);
    // Over the running scripts' section header: on it, which is refused, and nothing drops.
    const DragOutcome onRunning =
        dragTo(view->viewport(), view->visualRect(runningIndex()).center(), data.get(), true);
    QVERIFY(!onRunning.moveAccepted);
    QVERIFY(!onRunning.dropAccepted);
    QCOMPARE(names(), (QStringList{"A", "middle", "B"}));
    // The same file below the rows is taken at the end.
    QVERIFY(dragTo(view->viewport(), QPoint(10, view->viewport()->height() - 3), data.get(), true)
                .dropAccepted);
    // Dropping the same file again adds a second record of the same name. Imports are not matched
    // against those already in the list.
    QCOMPARE(names(), (QStringList{"A", "middle", "B", "middle"}));
}

// One bad entry must not stop the others. The drag lists a missing file, a web address, a file
// that is not text and a good script, and just the last one is imported.
void TestSidebar::unreadableDropIsLoggedAndSkipped() {
    const QString good = writeFile("good.sh", "#!/bin/sh\necho good\n");
    // The length is given because the content holds zero bytes. Without it the literal would end
    // at the first of them.
    const QString binary =
        writeFile("binary.sh", QByteArray("\xff\xfe\x00\x01\x80\x81", 6) + QByteArray(200, '\0'));
    const QString missing = env->path("files/missing.sh");
    auto data = std::make_unique<QMimeData>();
    data->setData("text/uri-list", QUrl::fromLocalFile(missing).toEncoded() + "\r\n" +
                                       "https://example.org/remote.sh\r\n" +
                                       QUrl::fromLocalFile(binary).toEncoded() + "\r\n" +
                                       QUrl::fromLocalFile(good).toEncoded() + "\r\n");
    ScopedLogCapture capture(LogLevel::error);
    // The answer is yes as soon as one entry was taken, whatever happened to the others.
    QVERIFY(sidebar->acceptDrop(data.get(), false, scriptsIndex(), -1));
    QCOMPARE(names(), QStringList{"good"});
    const QStringList errors = capture->errors();
    // Four entries give two errors: the web address is passed over without one.
    QCOMPARE(errors.size(), 2); // the missing file and the one that is not text
    for (const QString& e : errors) {
        QVERIFY2(e.startsWith("outlineView(_:acceptDrop:item:childIndex:)"), qPrintable(e));
    }
    // Only skipped items: nothing changes and the answer is no.
    std::unique_ptr<QMimeData> onlyText(fileManagerDrag({writeFile("x.txt", "x")}));
    // A text file alone is passed over, so nothing was imported and the drop is answered with no.
    QVERIFY(!sidebar->acceptDrop(onlyText.get(), false, scriptsIndex(), -1));
    QCOMPARE(names(), QStringList{"good"});
}

void TestSidebar::reorderFirstToEnd() {
    add("First");
    add("Second");
    add("Third");
    store->saveScripts();
    store->flushSaves();
    // The library as it stands before the move, kept to show that the drop itself does not write
    // at once.
    const QByteArray saved = MainWindowTestEnvironment::read(env->libraryFile());
    const QString id = store->scripts.value().first()->id();
    std::unique_ptr<QMimeData> data(reorderDrag({id}));
    // Index 3 counts the list as it is before the move, with the dragged record still in it. Once
    // First is taken out of place 0, the end is place 2, where it is found below.
    QCOMPARE(sidebar->validateDrop(data.get(), true, scriptsIndex(), 3), Qt::MoveAction);
    QVERIFY(sidebar->acceptDrop(data.get(), true, scriptsIndex(), 3));
    QCOMPARE(names(), (QStringList{"Second", "Third", "First"}));
    QCOMPARE(sidebar->scriptsNode()->child(2)->script()->name(), QStringLiteral("First"));
    // The new order is saved within a second, with no call to save it.
    QCOMPARE(MainWindowTestEnvironment::read(env->libraryFile()), saved);
    QVERIFY(store->isSaveScheduled());
    // Keeps the event loop turning so that the delayed save can start. A plain check would look
    // before its timer had a chance to fire.
    QTRY_VERIFY(!store->isSaveScheduled());
    // A save that is no longer scheduled may still be writing, so the file is read after the
    // flush.
    store->flushSaves();
    const QByteArray after = MainWindowTestEnvironment::read(env->libraryFile());
    QVERIFY(after.indexOf("\"Third\"") < after.indexOf("\"First\""));
}

// Targets count the places before the dragged record is taken out. Moving A from 0 to 2 in A, B, C
// first leaves B, C. The target then shifts down to 1, which gives B, A, C. A move towards the
// front, such as 2 to 0, needs no shift.
void TestSidebar::reorder_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("target");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("last to the front") << 2 << 0 << QStringList{"C", "A", "B"};
    QTest::newRow("first before the last") << 0 << 2 << QStringList{"B", "A", "C"};
    QTest::newRow("onto its own place") << 1 << 1 << QStringList{"A", "B", "C"};
    // Taking B out of place 1 turns target 2 into 1, its old place, so the order stays as it was.
    QTest::newRow("just after itself") << 1 << 2 << QStringList{"A", "B", "C"};
    QTest::newRow("on the header: the end") << 0 << -1 << QStringList{"B", "C", "A"};
}

void TestSidebar::reorder() {
    QFETCH(int, from);
    QFETCH(int, target);
    QFETCH(QStringList, expected);
    add("A");
    add("B");
    add("C");
    std::unique_ptr<QMimeData> data(reorderDrag({store->scripts.value().at(from)->id()}));
    // The drop is accepted even for the rows that leave the order unchanged. A no is kept for
    // payloads that cannot be used.
    QVERIFY(sidebar->acceptDrop(data.get(), true, scriptsIndex(), target));
    QCOMPARE(names(), expected);
}

// An id that belongs to no record is answered with no, and the rows are not even rebuilt.
void TestSidebar::reorderWithUnknownIdChangesNothing() {
    add("A");
    add("B");
    std::unique_ptr<QMimeData> data(reorderDrag({Script::newIdentifier()}));
    // Set up after the records are added, so it sees the effect of the drop alone.
    QSignalSpy removed(sidebar->model(), &QAbstractItemModel::rowsRemoved);
    QVERIFY(!sidebar->acceptDrop(data.get(), true, scriptsIndex(), 0));
    QCOMPARE(names(), (QStringList{"A", "B"}));
    QCOMPARE(removed.size(), 0);
}

// Uses a file that is accepted on the same header when a store is set, so the refusal here comes
// from the lack of one.
void TestSidebar::withoutStoreNothingIsAccepted() {
    sidebar->setScriptsManager(nullptr);
    QCOMPARE(sidebar->scriptsNode()->childCount(), 0);
    std::unique_ptr<QMimeData> data(fileManagerDrag({writeFile("a.sh", "#!/bin/sh\n")}));
    QCOMPARE(sidebar->validateDrop(data.get(), false, scriptsIndex(), -1), Qt::IgnoreAction);
    QVERIFY(!sidebar->acceptDrop(data.get(), false, scriptsIndex(), -1));
    // The fixture still owns the detached store, and nothing may reach it through the sidebar any
    // more.
    QVERIFY(store->scripts.value().isEmpty());
}

// Supplies a main function with the application object that widgets need. The generated include
// after it is required because the test class, with its Q_OBJECT macro, is declared in a source
// file and not in a header.
QTEST_MAIN(TestSidebar)
#include "tst_sidebar.moc"
