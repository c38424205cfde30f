#pragma once
// A drop-down a screen reader hears by its question. Qt's own accessibility interface for a
// drop-down on this desktop reports the chosen entry as the name ("Texas", "REVL"), so the
// question is lost once an answer is chosen; this one keeps the name it was given and reports the
// entry as the value.

#include <QComboBox>

namespace runtime_ui {

class DropDown : public QComboBox {
    Q_OBJECT
public:
    explicit DropDown(QWidget* parent = nullptr);
};

} // namespace runtime_ui
