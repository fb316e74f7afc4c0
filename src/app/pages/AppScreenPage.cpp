#include "app/pages/AppScreenPage.h"

namespace dm::app {

AppScreenPage::AppScreenPage(PageContext& ctx, QWidget* parent) : Page(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("appscreenpage"));
}

} // namespace dm::app
