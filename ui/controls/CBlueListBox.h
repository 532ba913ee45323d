// List box with blue items on white.
#pragma once

#include <QListWidget>

class CBlueListBox : public QListWidget {
    Q_OBJECT
public:
    explicit CBlueListBox(QWidget* parent = nullptr);
};
