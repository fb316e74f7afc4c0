#include "app/pages/TouchPanelPage.h"

namespace dm::app {

TouchPanelPage::TouchPanelPage(PageContext& ctx, QWidget* parent) : Page(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("touchpanelpage"));
}

} // namespace dm::app
