// Content that scrolls rather than squeezing its rows when the space is
// short: a long tab, or a page's whole content.
#pragma once

#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>

namespace dm::app {

inline QScrollArea* scrolled(QWidget* content)
{
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(content);
    return area;
}

// `content`, scrolled, fills `page` edge to edge.
inline QScrollArea* setScrolledContent(QWidget* page, QWidget* content)
{
    QScrollArea* area = scrolled(content);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(area);
    return area;
}

} // namespace dm::app
