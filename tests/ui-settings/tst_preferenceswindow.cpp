/*
 * Drives the preferences window controller through its toolbar, its panes, its selection and the
 * window it owns. Tests take either the four standard panes from makeStandard() or a list of
 * SizedPane objects with known heights, trigger toolbar actions, and then compare the title, the
 * visible pane and the window's height. Those that compare sizes right after a switch turn the
 * animation off first; one test leaves it on and waits for it to end. init() and cleanup() wrap
 * each test in a private home, so a stored window frame cannot pass from one test to the next.
 */
#include "PreferencesPaneViewController.h"
#include "PreferencesWindow.h"
#include "PreferencesWindowController.h"
#include "SettingsTestEnvironment.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace {

// A pane whose fitting height is the given height; 0 gives a pane without any content.
class SizedPane : public PreferencesPaneViewController {
public:
    // The height sits on a child label, not on the pane itself, so the controller has to work it
    // out from the layout: a height of 150 gives a fitting height of 150. With 0 the pane gets
    // neither layout nor child.
    SizedPane(const QString& identifier, const QString& label, int height)
        : id(identifier), text(label) {
        if (height > 0) {
            auto* layout = new QVBoxLayout(this);
            // The style's own margins would otherwise add to the height, and the tests compare
            // exact pixel counts.
            layout->setContentsMargins(0, 0, 0, 0);
            auto* filler = new QLabel(label, this);
            filler->setFixedHeight(height);
            layout->addWidget(filler);
        }
    }
    QString toolbarItemIdentifier() const override { return id; }
    QString toolbarItemLabel() const override { return text; }

private:
    QString id;
    QString text;
};

// Counts hidden windows as well as shown ones, since topLevelWidgets() lists both. A test can thus
// tell a window that was merely hidden from one that was destroyed or made twice.
int countPreferencesWindows() {
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<PreferencesWindow*>(w)) {
            ++count;
        }
    }
    return count;
}

// Reads the texts in toolbar order. The controller needs at least one pane, because with an empty
// list toolbar() is null.
QStringList labels(const PreferencesWindowController& controller) {
    QStringList out;
    for (QAction* action : controller.toolbar()->actions()) {
        out << action->text();
    }
    return out;
}

} // namespace

// QtTest runs the private slots in the order of their declaration. A slot ending in _data fills
// the table for the slot of the same name, which then runs once for each row.
class TestPreferencesWindow : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and each data row. The previous environment has to be gone by now:
    // plain assignment would build the new one first, and the old destructor would then reset the
    // defaults again.
    void init() { env = std::make_unique<SettingsTestEnvironment>(); }
    // The controllers are locals of the test functions, so they are destroyed before the home they
    // read from goes away.
    void cleanup() { env.reset(); }

    void standardPanesInOrder();
    void basePaneDefaults();
    void selectingAnItemShowsItsPaneAndTitle_data();
    void selectingAnItemShowsItsPaneAndTitle();
    void anItemOfAnotherToolbarChangesNothing();
    void heightFollowsThePane_data();
    void heightFollowsThePane();
    void animatedResizeKeepsTheTopEdge();
    void noSelectionShowsNothing();
    void emptyPaneListGivesNoToolbar();
    void escapeAndCloseHideAndReopenShowsLastPane();
    void showSettingsCreatesOneWindow();
    void frameIsSavedAndRestored();
    void keyboardSelectsPanes();

private:
    std::unique_ptr<SettingsTestEnvironment> env;
};

// The controller selects the first pane by itself when it is built; nothing is triggered or shown
// in this test.
void TestPreferencesWindow::standardPanesInOrder() {
    auto controller = PreferencesWindowController::makeStandard({});
    QVERIFY(controller->toolbar());
    QCOMPARE(labels(*controller),
             QStringList({"General", "Update", "Scripts", "Syntax Highlight"}));
    QCOMPARE(controller->toolbarIdentifers(),
             QStringList({"GeneralPreference", "UpdatePreference", "ScriptsPreference",
                          "SyntaxHighlightPreferences"}));
    for (QAction* action : controller->toolbar()->actions()) {
        QVERIFY2(!action->icon().isNull(), qPrintable(action->text()));
        QVERIFY(action->isCheckable());
        // Each item shows its label under its icon.
        auto* button = qobject_cast<QToolButton*>(controller->toolbar()->widgetForAction(action));
        // A failing QVERIFY returns from the test, so the next line never works on a null button.
        QVERIFY(button);
        QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    }
    QVERIFY(controller->selection());
    QCOMPARE(controller->selection()->paneViewController.data(), controller->panes().front());
    QVERIFY(controller->toolbar()->actions().front()->isChecked());
    QCOMPARE(controller->window()->windowTitle(), QString("General"));
    // The window has not been shown, so isVisible() would be false for every pane. isVisibleTo()
    // answers whether the pane would appear once the window does.
    QVERIFY(controller->panes().front()->isVisibleTo(controller->window()));
    QVERIFY(!controller->panes().back()->isVisibleTo(controller->window()));
    // The toolbar's look-up by identifier answers the first matching item, or none.
    QCOMPARE(controller->toolbarItem("ScriptsPreference"), controller->toolbar()->actions().at(2));
    QCOMPARE(controller->toolbarItem("Nothing"), nullptr);
}

// The base class can be used on its own; a pane that overrides nothing gets these answers and an
// icon.
void TestPreferencesWindow::basePaneDefaults() {
    PreferencesPaneViewController pane;
    QCOMPARE(pane.toolbarItemIdentifier(), QString("General"));
    QCOMPARE(pane.toolbarItemLabel(), QString("General"));
    QVERIFY(!pane.toolbarItemImage().isNull());
}

void TestPreferencesWindow::selectingAnItemShowsItsPaneAndTitle_data() {
    // The index is the position in both panes() and the toolbar's actions, which run in the same
    // order.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("title");
    QTest::newRow("general") << 0 << "General";
    QTest::newRow("update") << 1 << "Update";
    QTest::newRow("scripts") << 2 << "Scripts";
    QTest::newRow("syntax") << 3 << "Syntax Highlight";
}

// Each row first moves to pane (index + 1) % 4, so row 3 starts from pane 0 and row 0 from pane 1.
// The switch itself is a mouse click on the tool button, which covers the whole way from the
// widget through its action to the controller.
void TestPreferencesWindow::selectingAnItemShowsItsPaneAndTitle() {
    QFETCH(int, index);
    QFETCH(QString, title);
    auto controller = PreferencesWindowController::makeStandard({});
    controller->setAnimated(false);
    controller->showWindow();
    // Start from another pane so that each row really switches.
    controller->toolbar()->actions().at((index + 1) % 4)->trigger();
    QAction* item = controller->toolbar()->actions().at(index);
    QTest::mouseClick(controller->toolbar()->widgetForAction(item), Qt::LeftButton);
    QVERIFY(controller->selection());
    QCOMPARE(controller->selection()->toolbarItem.data(), item);
    QCOMPARE(controller->selection()->paneViewController.data(), controller->panes().at(index));
    QCOMPARE(controller->window()->windowTitle(), title);
    QVERIFY(item->isChecked());
    // Looks at all four positions, so a pane or a check mark left over from the previous selection
    // is caught too.
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(controller->panes().at(i)->isVisible(), i == index);
        QCOMPARE(controller->toolbar()->actions().at(i)->isChecked(), i == index);
    }
}

void TestPreferencesWindow::anItemOfAnotherToolbarChangesNothing() {
    auto controller = PreferencesWindowController::makeStandard({});
    controller->toolbar()->actions().at(2)->trigger();
    // It has the same text as the selected item but belongs to no toolbar. It is also connected to
    // nothing, which is why the slot is called directly.
    QAction stranger("Scripts");
    controller->preferenceToolbarItemSelected(&stranger);
    // The selection must still hold the controller's own action, not the stranger with the equal
    // text.
    QCOMPARE(controller->selection()->toolbarItem.data(), controller->toolbar()->actions().at(2));
    QCOMPARE(controller->window()->windowTitle(), QString("Scripts"));
}

void TestPreferencesWindow::heightFollowsThePane_data() {
    QTest::addColumn<int>("paneHeight");
    QTest::addColumn<int>("expected");
    QTest::newRow("tall pane") << 420 << 420;
    QTest::newRow("short pane") << 90 << 90;
    // A pane without content has no height of its own to offer, so the content falls back to 300.
    QTest::newRow("pane of no height") << 0 << 300;
}

void TestPreferencesWindow::heightFollowsThePane() {
    QFETCH(int, paneHeight);
    QFETCH(int, expected);
    PreferencesWindowController controller(
        {new SizedPane("first", "First", 150), new SizedPane("second", "Second", paneHeight)});
    controller.setAnimated(false);
    controller.showWindow();
    PreferencesWindow* window = controller.window();
    // The first pane is selected from the start, so its 150 is the height before the switch.
    QCOMPARE(controller.targetContentHeight(), 150);
    QCOMPARE(window->contentView()->height(), 150);
    // Taken before the switch: a change of height may move the bottom edge only.
    const int top = window->geometry().top();

    controller.toolbar()->actions().at(1)->trigger();
    QCOMPARE(controller.targetContentHeight(), expected);
    // The window's height is its chrome plus the content, so the short pane gives chromeHeight() +
    // 90.
    QCOMPARE(window->geometry().height(), window->chromeHeight() + expected);
    QCOMPARE(window->geometry().top(), top);
    // Retried, because the layout may pass the new size on to the content view only when events
    // are processed.
    QTRY_COMPARE(window->contentView()->height(), expected);
}

void TestPreferencesWindow::animatedResizeKeepsTheTopEdge() {
    PreferencesWindowController controller(
        {new SizedPane("first", "First", 100), new SizedPane("second", "Second", 380)});
    controller.showWindow();
    PreferencesWindow* window = controller.window();
    // The starting frame is read once the window is on screen, so that its first placement is not
    // mistaken for a move made by the animation.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QRect before = window->geometry();
    controller.toolbar()->actions().at(1)->trigger();
    // Must follow the trigger directly. No events run in between, so the animation cannot have
    // ended yet.
    QVERIFY(controller.isAnimating());
    QTRY_VERIFY(!controller.isAnimating());
    const QRect after = window->geometry();
    // Growing from 100 to 380 adds 280 pixels, and all of them have to go below the fixed top
    // edge.
    QCOMPARE(after.top(), before.top());
    QCOMPARE(after.left(), before.left());
    QCOMPARE(after.width(), before.width());
    QCOMPARE(after.height(), window->chromeHeight() + 380);
    QTRY_COMPARE(window->contentView()->height(), 380);
}

void TestPreferencesWindow::noSelectionShowsNothing() {
    PreferencesWindowController controller(
        {new SizedPane("a", "A", 120), new SizedPane("b", "B", 180)});
    controller.setAnimated(false);
    // Selecting B first gives the window a title that can be seen to stay when the selection is
    // cleared.
    controller.toolbar()->actions().at(1)->trigger();
    controller.setSelection(std::nullopt);
    QVERIFY(!controller.selection());
    QVERIFY(!controller.panes().at(0)->isVisibleTo(controller.window()));
    QVERIFY(!controller.panes().at(1)->isVisibleTo(controller.window()));
    // The pane leaves the content layout altogether; hiding it would not be enough.
    QCOMPARE(controller.window()->contentView()->layout()->count(), 0);
    // The same 300 as for a pane without content.
    QCOMPARE(controller.targetContentHeight(), 300);
    QCOMPARE(controller.window()->geometry().height(), controller.window()->chromeHeight() + 300);
    QCOMPARE(controller.window()->windowTitle(), QString("B")); // the title stays
}

void TestPreferencesWindow::emptyPaneListGivesNoToolbar() {
    // Without panes there is nothing to select, so the toolbar is null, the look-ups come back
    // empty and the title is never set.
    PreferencesWindowController controller({});
    QCOMPARE(controller.toolbar(), nullptr);
    QCOMPARE(controller.window()->toolbar(), nullptr);
    QVERIFY(controller.toolbarItems().empty());
    QVERIFY(controller.toolbarIdentifers().isEmpty());
    QVERIFY(!controller.selection());
    QVERIFY(controller.window()->contentView()->findChildren<QWidget*>().isEmpty());
    QVERIFY(controller.window()->windowTitle().isEmpty());
}

void TestPreferencesWindow::escapeAndCloseHideAndReopenShowsLastPane() {
    PreferencesWindowController controller(
        {new SizedPane("a", "A", 120), new SizedPane("b", "B", 160), new SizedPane("c", "C", 0)});
    controller.setAnimated(false);
    controller.showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(controller.window()));
    controller.toolbar()->actions().at(1)->trigger();

    QTest::keyClick(controller.window(), Qt::Key_Escape);
    QVERIFY(!controller.window()->isVisible());
    // Reopening keeps the selection, so B is shown again rather than the first pane.
    controller.showWindow();
    QVERIFY(controller.window()->isVisible());
    QCOMPARE(controller.window()->windowTitle(), QString("B"));
    QVERIFY(controller.panes().at(1)->isVisible());

    // Escape reaches the window from a focused control of the pane too.
    controller.toolbar()->actions().at(2)->trigger();
    controller.showWindow();
    // The field joins the pane after the pane was shown, and Qt does not show such a late child by
    // itself, hence the explicit show().
    auto* field = new QLineEdit(controller.panes().at(2));
    field->show();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(!controller.window()->isVisible());

    // Closing hides the window too; it stays for the next opening.
    controller.showWindow();
    // A QPointer turns null when its object is deleted, so it tells a closed window that still
    // exists from a destroyed one.
    QPointer<PreferencesWindow> window = controller.window();
    controller.window()->close();
    // Lets events posted by close() run before the window is looked at.
    QCoreApplication::processEvents();
    QVERIFY(window);
    QVERIFY(!window->isVisible());
    controller.showWindow();
    QCOMPARE(controller.window()->windowTitle(), QString("C"));
    QCOMPARE(countPreferencesWindows(), 1);
}

void TestPreferencesWindow::showSettingsCreatesOneWindow() {
    std::unique_ptr<PreferencesWindowController> holder;
    // The holder owns the controller: the first call fills it and a later call reuses what it
    // finds there. The reference is valid only as long as the holder keeps the controller.
    PreferencesWindowController& first = PreferencesWindowController::showSettings(holder, {});
    QVERIFY(first.window()->isVisible());
    // The fourth pane serves as a mark: its title after the second call shows that the selection
    // survived.
    first.toolbar()->actions().at(3)->trigger();
    QTest::keyClick(first.window(), Qt::Key_Escape);
    QVERIFY(!first.window()->isVisible());

    PreferencesWindowController& second = PreferencesWindowController::showSettings(holder, {});
    QCOMPARE(&second, &first);
    QCOMPARE(holder.get(), &first);
    QVERIFY(second.window()->isVisible());
    QCOMPARE(second.window()->windowTitle(), QString("Syntax Highlight"));
    QCOMPARE(countPreferencesWindows(), 1);
    holder.reset();
    // The count drops with no event processing in between, so the window has to be deleted
    // together with its controller, not later.
    QCOMPARE(countPreferencesWindows(), 0);
}

void TestPreferencesWindow::frameIsSavedAndRestored() {
    // The home is new, so no frame is stored yet.
    QVERIFY(!PreferencesWindow::savedFrame());
    QRect saved;
    {
        PreferencesWindowController controller({new SizedPane("a", "A", 200)});
        controller.setAnimated(false);
        controller.showWindow();
        // Position and width are changed but the height is kept, since that belongs to the pane.
        controller.window()->setGeometry(137, 91, 440, controller.window()->height());
        // The window system may apply a move with a delay, so the position is polled.
        QTRY_COMPARE(controller.window()->geometry().topLeft(), QPoint(137, 91));
        controller.window()->hide();
        saved = controller.window()->geometry();
    }
    const auto frame = PreferencesWindow::savedFrame();
    QVERIFY(frame);
    QCOMPARE(*frame, saved);
    // The frame is stored as text, the numbers separated by spaces: x and y first, then width and
    // height.
    QVERIFY(UserDefaults::standard().stringValue("PreferencesWindow").contains("137 91"));

    // The position is restored when the controller is built, before the window is ever shown.
    PreferencesWindowController again({new SizedPane("a", "A", 200)});
    QCOMPARE(again.window()->geometry().topLeft(), QPoint(137, 91));

    // A frame that no screen shows any more is not restored.
    UserDefaults::standard().setValue("PreferencesWindow", "-90000 -90000 420 300");
    PreferencesWindowController offScreen({new SizedPane("a", "A", 200)});
    // Where the window goes instead is left open; it just may not use the stored position.
    QVERIFY(offScreen.window()->geometry().left() > -90000);
    // Nor is text that is not a frame.
    UserDefaults::standard().setValue("PreferencesWindow", "garbage");
    QVERIFY(!PreferencesWindow::savedFrame());
}

void TestPreferencesWindow::keyboardSelectsPanes() {
    auto controller = PreferencesWindowController::makeStandard({});
    controller->setAnimated(false);
    controller->showWindow();
    // Key shortcuts work in the active window only, so being exposed is not enough here.
    QVERIFY(QTest::qWaitForWindowActive(controller->window()));
    // The digits count from one, so Ctrl+3 selects the action at index 2.
    QTest::keyClick(controller->window(), Qt::Key_3, Qt::ControlModifier);
    QCOMPARE(controller->window()->windowTitle(), QString("Scripts"));
    QTest::keyClick(controller->window(), Qt::Key_2, Qt::ControlModifier);
    QCOMPARE(controller->window()->windowTitle(), QString("Update"));
}

// QTEST_MAIN builds a QApplication, as widgets need one. The moc file is included below because
// the class with Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestPreferencesWindow)
#include "tst_preferenceswindow.moc"
