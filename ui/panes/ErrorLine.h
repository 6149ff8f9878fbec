#pragma once

class QLabel;
class QString;
class QWidget;

// The red line under a field that says what is wrong with it: wrapped, hidden until it has
// something to say.
namespace ErrorLine {

QLabel* create(QWidget* parent);
// Shows the line with this text, growing its window so that the line and the fields around it
// keep their room (for a message that comes after the window is shown).
void tell(QLabel* line, const QString& text);

} // namespace ErrorLine
