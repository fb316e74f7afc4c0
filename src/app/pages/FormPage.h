// An editor page bound to the field tables: it keeps the state its core
// editor shows, binds its widgets to that state (FormBinding) and stores
// the whole state through ConfigEditing at every change by the user; the
// shell shows the page again when undo, redo or another page changed a
// section it edits.
#pragma once

#include "app/shell/Page.h"
#include "app/widgets/FormBinding.h"

#include "core/config/Fields.h"

#include <QPointer>

#include <functional>
#include <string>
#include <vector>

namespace dm {
class WorkingRecords;
}

namespace dm::app {

class ConfigEditing;
class StatusBar;

class FormPage : public Page {
    Q_OBJECT
public:
    FormPage(PageContext& ctx, const char* objectName, FormBinding::KeyOf keyOf = {}, QWidget* parent = nullptr);

    // The bound texts, the page's own (retranslateOwn), then the state again.
    void retranslate() override;
    void showConfiguration(const dm::Configuration& config) override;
    void storeConfiguration(dm::Configuration&) override {}

protected:
    // The state from the records, and the state into them.
    virtual void load(const WorkingRecords& records) = 0;
    virtual std::vector<fields::Problem> save(WorkingRecords& records) = 0;
    // Texts of the page's own (titles, headers) in the active language.
    virtual void retranslateOwn() {}

    // Stores the state as one undo step labelled with the field's label
    // (merged with the steps of the same non-empty `mergeKey`). False when
    // the records refused a value: the first refusal is in the status bar
    // and the page shows the records again.
    virtual bool commit(const std::string& key, const QString& mergeKey = {});
    // The same for any change of the records `change` makes.
    bool store(const QString& label, const std::function<std::vector<fields::Problem>(WorkingRecords&)>& change,
               const QString& mergeKey = {});
    // Shows the records again (after a rule changed what is shown).
    void refresh();
    // Pages whose store brings typed values onto steps and limits (or cuts
    // texts) show the records again after every store.
    void setShowAfterStore(bool on) { showAfterStore_ = on; }
    // True while the widgets are filled: a change is not the user's.
    bool filling() const { return form_.filling(); }

    ConfigEditing& editing_;
    StatusBar& statusBar_;
    // The hub goes before the window's widgets do; an open cell editor
    // that commits as the window closes must find nothing to store into.
    QPointer<ConfigEditing> hub_;
    FormBinding form_;

private:
    bool showAfterStore_ = false;
};

} // namespace dm::app
