// The one place through which the editor pages change the configuration.
// Every edit is recorded for undo and redo, marks the configuration changed
// (the "*" in the caption, the question before closing) and tells the other
// pages which sections changed, so they show the new values.
#pragma once

#include "core/config/Configuration.h"
#include "core/config/EditHistory.h"
#include "core/config/Fields.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace dm::app {

class ConfigEditing : public QObject {
    Q_OBJECT
public:
    explicit ConfigEditing(Configuration& config, QObject* parent = nullptr);

    Configuration& config() { return config_; }
    const WorkingRecords& records() const { return config_.records(); }

    // Applies `change` to the working records as one undoable step labelled
    // `label`. `origin` (the page making the edit) is passed on with the
    // change signal, so that page need not show again what it just showed.
    // Edits with the same non-empty `mergeKey` in a row are one step.
    // Returns false when the change changed nothing.
    bool apply(const QString& label, const std::function<void(WorkingRecords&)>& change, QObject* origin = nullptr,
               const QString& mergeKey = {});
    // One field through its table; the refusal, when there is one.
    std::optional<fields::Problem> setField(const fields::FieldRef& field, const fields::Value& value,
                                            QObject* origin = nullptr);
    // The next edit starts a step of its own (a field lost the focus).
    void closeMerge() { history_.closeMerge(); }

    bool canUndo() const { return history_.canUndo(); }
    bool canRedo() const { return history_.canRedo(); }
    QString undoLabel() const { return QString::fromStdString(history_.undoLabel()); }
    QString redoLabel() const { return QString::fromStdString(history_.redoLabel()); }
    void undo();
    void redo();

    bool modified() const { return history_.modified(); }
    // The configuration was saved to a file or written to the panel.
    void markSaved();
    // A new, opened or read configuration: no steps, not modified.
    void reset();

signals:
    // The records changed in these sections (by an edit, undo or redo).
    void recordsChanged(const std::vector<dm::Sec>& sections, QObject* origin);
    // A new, opened or read configuration replaces the records (reset()).
    void configurationReplaced();
    void modifiedChanged(bool modified);
    void historyChanged();

private:
    void after(const std::vector<Sec>& sections, QObject* origin, bool wasModified);

    Configuration& config_;
    EditHistory history_;
};

} // namespace dm::app
