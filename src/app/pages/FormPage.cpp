/*
 * Connects a form page to the shared editing hub. refresh loads the page's state from the hub's
 * records and fills the bound widgets. commit labels the step with the field's label and stores
 * the state through store. When save reports a problem, the first one goes to the status bar and
 * the page shows the records again, so no widget keeps a value the records refused.
 */
#include "app/pages/FormPage.h"

#include "app/shell/ConfigEditing.h"
#include "app/shell/StatusBar.h"
#include "app/widgets/FieldWidgets.h"

namespace dm::app {

FormPage::FormPage(PageContext& ctx, const char* objectName, FormBinding::KeyOf keyOf, QWidget* parent)
    : Page(parent)
    , editing_(ctx.editing)
    , statusBar_(ctx.statusBar)
    , hub_(&ctx.editing)
    , form_(this, std::move(keyOf), [this](const std::string& key, const QString& mergeKey) { commit(key, mergeKey); })
{
    setObjectName(QLatin1String(objectName));
}

void FormPage::retranslate()
{
    form_.retranslate();
    retranslateOwn();
    refresh();
}

void FormPage::showConfiguration(const dm::Configuration&) { refresh(); }

void FormPage::refresh()
{
    if (!hub_)
        return;
    load(editing_.records());
    form_.fill();
}

bool FormPage::commit(const std::string& key, const QString& mergeKey)
{
    const bool stored = store(QString::fromStdString(fields::fieldLabel(fieldAt(key), language())),
                              [this](WorkingRecords& r) { return save(r); }, mergeKey);
    // A refusal shows the records again already.
    if (stored && showAfterStore_ && !filling())
        refresh();
    return stored;
}

bool FormPage::store(const QString& label, const std::function<std::vector<fields::Problem>(WorkingRecords&)>& change,
                     const QString& mergeKey)
{
    // A change made while the widgets are filled comes from the page itself, so nothing is stored.
    // It counts as stored so that it is never taken for a refusal.
    if (filling() || !hub_)
        return true;
    std::vector<fields::Problem> problems;
    editing_.apply(label, [&](WorkingRecords& r) { problems = change(r); }, this, mergeKey);
    if (problems.empty())
        return true;
    statusBar_.showError(QString::fromStdString(fields::describeProblem(problems.front(), language())));
    refresh();
    return false;
}

} // namespace dm::app
