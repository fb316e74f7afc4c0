#include "app/widgets/ReviewDialog.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace dm::app {

bool runReviewDialog(QWidget* parent, const ReviewList& review)
{
    QDialog d(parent);
    d.setObjectName(QStringLiteral("reviewDialog"));
    d.setWindowTitle(review.title);
    auto* layout = new QVBoxLayout(&d);

    auto* text = new QLabel(review.text);
    text->setTextFormat(Qt::PlainText); // field values are the user's own texts
    text->setWordWrap(true);
    layout->addWidget(text);

    auto* list = new QTreeWidget;
    list->setObjectName(QStringLiteral("reviewList"));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true); // a new configuration against a panel's lists thousands
    list->setAlternatingRowColors(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setColumnCount(static_cast<int>(review.headers.size()));
    list->setHeaderLabels(review.headers);
    const QIcon errorIcon = d.style()->standardIcon(QStyle::SP_MessageBoxCritical);
    const QIcon warningIcon = d.style()->standardIcon(QStyle::SP_MessageBoxWarning);
    QList<QTreeWidgetItem*> items;
    items.reserve(review.rows.size());
    for (const ReviewList::Row& row : review.rows) {
        auto* item = new QTreeWidgetItem(row.cells);
        // Long texts are cut in the cell; the key tells one field from another.
        for (int c = 0; c < row.cells.size(); ++c)
            item->setToolTip(c, row.key.isEmpty() ? row.cells[c] : row.cells[c] + QStringLiteral("\n") + row.key);
        if (row.mark == ReviewList::Mark::Error)
            item->setIcon(0, errorIcon);
        else if (row.mark == ReviewList::Mark::Warning)
            item->setIcon(0, warningIcon);
        items << item;
    }
    list->addTopLevelItems(items);
    for (int c = 0; c + 1 < list->columnCount(); ++c) {
        list->resizeColumnToContents(c);
        list->setColumnWidth(c, qMin(list->columnWidth(c), 320));
    }
    list->header()->setStretchLastSection(true);
    layout->addWidget(list, 1);

    QDialogButtonBox* buttons = nullptr;
    if (review.acceptText.isEmpty()) {
        buttons = new QDialogButtonBox(QDialogButtonBox::Close);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    } else {
        buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        buttons->button(QDialogButtonBox::Ok)->setText(review.acceptText);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
        // Enter alone does not go ahead (writing to a panel is not undone).
        buttons->button(QDialogButtonBox::Ok)->setAutoDefault(false);
        buttons->button(QDialogButtonBox::Cancel)->setDefault(true);
    }
    list->setFocus(); // the arrows and Page Down scroll the list
    layout->addWidget(buttons);

    // Large enough to read the list, never larger than the screen the window is on.
    const QScreen* screen = parent ? parent->screen() : QApplication::primaryScreen();
    const QSize avail = screen ? screen->availableGeometry().size() : QSize(800, 600);
    d.resize(qMin(760, avail.width() * 9 / 10), qMin(480, avail.height() * 8 / 10));
    return d.exec() == QDialog::Accepted;
}

} // namespace dm::app
