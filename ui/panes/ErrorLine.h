#pragma once

class QLabel;
class QWidget;

// The red line under a field that says what is wrong with it: wrapped, hidden until it has
// something to say.
namespace ErrorLine {

QLabel* create(QWidget* parent);

} // namespace ErrorLine
