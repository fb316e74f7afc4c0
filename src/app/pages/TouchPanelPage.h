// Placeholder: the page is being built.
#pragma once

#include "app/shell/Page.h"

namespace dm::app {

class TouchPanelPage : public Page {
    Q_OBJECT
public:
    explicit TouchPanelPage(PageContext& ctx, QWidget* parent = nullptr);
    void retranslate() override {}

private:
    PageContext& ctx_;
};

} // namespace dm::app
