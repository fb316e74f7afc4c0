// The row at the top of a page that shows one of several like records (a
// sensor of two): a label and a box numbering them from 1. Choosing calls
// the page back; showing the page's choice again does not.
#pragma once

#include <QString>

#include <functional>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QWidget;

namespace dm::app {

class RecordChoice {
public:
    RecordChoice(QWidget* owner, const QString& objectName, int count, std::function<void(int)> select);

    // The label, the box and a stretch, for the top of the page.
    QHBoxLayout* row() const { return row_; }
    QComboBox* box() const { return box_; }
    void retranslate(const QString& label);
    void show(int k);

private:
    int count_;
    QLabel* label_;
    QComboBox* box_;
    QHBoxLayout* row_;
};

} // namespace dm::app
