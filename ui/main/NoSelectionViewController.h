#pragma once

#include <QWidget>

// The content pane shown while nothing is selected in the sidebar ("NoSelectionIdentifier").
class NoSelectionViewController : public QWidget {
    Q_OBJECT
public:
    static const char* const identifier; // "NoSelectionIdentifier"

    explicit NoSelectionViewController(QWidget* parent = nullptr);
};
