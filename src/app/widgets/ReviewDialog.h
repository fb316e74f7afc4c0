// A list to look at before something goes ahead: the problems the settings
// check found, the fields a write will change. One dialog shows either; the
// window's tests answer it through the window without opening it.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace dm::app {

struct ReviewList {
    enum class Mark { None, Error, Warning };
    struct Row {
        Mark mark = Mark::None;
        QStringList cells;
        QString key; // what the row is about, for support: shown in its tooltips
    };
    QString title;
    QString text;        // what the list is, and the question, above it
    QStringList headers; // one per column
    QList<Row> rows;
    // The button that goes ahead ("Zapisz"); empty: there is nothing to go
    // ahead with, only a button that closes the list.
    QString acceptText;
};

// Shows the list, modal. True when the user went ahead.
bool runReviewDialog(QWidget* parent, const ReviewList& review);

} // namespace dm::app
