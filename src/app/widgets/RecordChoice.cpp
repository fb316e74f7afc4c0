/*
 * Builds and runs the record picker row: a label, a combo box numbered 1..count_ and a stretch. A
 * user choice calls select with the 1-based number. retranslate and show change the box without
 * signals.
 */
#include "app/widgets/RecordChoice.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace dm::app {

RecordChoice::RecordChoice(QWidget* owner, const QString& objectName, int count, std::function<void(int)> select)
    : count_(count), label_(new QLabel), box_(new QComboBox), row_(new QHBoxLayout)
{
    box_->setObjectName(objectName);
    label_->setBuddy(box_);
    // The connection is made in owner's context, so it goes away with owner. Index 0 is record 1.
    QObject::connect(box_, &QComboBox::activated, owner, [select = std::move(select)](int i) { select(i + 1); });
    row_->addWidget(label_);
    row_->addWidget(box_);
    row_->addStretch(1);
}

void RecordChoice::retranslate(const QString& label)
{
    label_->setText(label);
    const int current = box_->currentIndex();
    // Rebuilding the items with signals blocked keeps listeners from seeing the transient changes.
    // The previous index is then restored.
    const QSignalBlocker b(box_);
    box_->clear();
    for (int k = 1; k <= count_; ++k)
        box_->addItem(QString::number(k));
    box_->setCurrentIndex(current);
}

void RecordChoice::show(int k)
{
    const QSignalBlocker b(box_);
    // Record k is item k-1.
    box_->setCurrentIndex(k - 1);
}

} // namespace dm::app
