/*
 * Every change runs against the configuration's live working records. apply() snapshots them, runs
 * the change, hands before and after to the EditHistory and, through after(), announces which
 * sections differ. undo() and redo() let the history restore the records and name the sections
 * itself. modifiedChanged is emitted only when the modified flag actually flips against the value
 * read before the operation.
 */
#include "app/shell/ConfigEditing.h"

namespace dm::app {

ConfigEditing::ConfigEditing(Configuration& config, QObject* parent)
    : QObject(parent)
    , config_(config)
{
}

bool ConfigEditing::apply(const QString& label, const std::function<void(WorkingRecords&)>& change, QObject* origin,
                          const QString& mergeKey)
{
    // Read before recording, so after() can tell whether this step flipped the flag.
    const bool wasModified = history_.modified();
    WorkingRecords before = config_.records();
    change(config_.records());
    // When the history keeps no step, nothing is emitted and the caller gets false.
    if (!history_.record(before, config_.records(), label.toStdString(), mergeKey.toStdString()))
        return false;
    // Which sections: the bytes that differ.
    std::vector<Sec> touched;
    // A section counts as touched when any of its bytes differ.
    for (std::size_t i = 0; i < kRecordCount; ++i) {
        const Sec s = static_cast<Sec>(i);
        const auto a = before[s];
        const auto b = config_.records()[s];
        if (!std::equal(a.begin(), a.end(), b.begin()))
            touched.push_back(s);
    }
    // Key fobs and the NTP host are compared on their own, and a change to either is reported as
    // section NAPIS.
    if (before.keyfobs() != config_.records().keyfobs() || before.ntpHost() != config_.records().ntpHost())
        touched.push_back(Sec::NAPIS);
    after(touched, origin, wasModified);
    return true;
}

std::optional<fields::Problem> ConfigEditing::setField(const fields::FieldRef& field, const fields::Value& value,
                                                       QObject* origin)
{
    // A refused value never reaches apply(), so no step is recorded.
    if (auto problem = fields::checkValue(field, value))
        return problem;
    // The field key is both the label and the merge key, so repeated sets of one field merge into
    // one step.
    apply(QString::fromStdString(field.key), [&](WorkingRecords& r) { fields::setValue(r, field, value); }, origin,
          QString::fromStdString(field.key));
    return std::nullopt;
}

void ConfigEditing::undo()
{
    const bool wasModified = history_.modified();
    const auto touched = history_.undo(config_.records());
    // An empty list means nothing was undone, and no signal goes out.
    if (!touched.empty())
        after(touched, nullptr, wasModified);
}

void ConfigEditing::redo()
{
    const bool wasModified = history_.modified();
    const auto touched = history_.redo(config_.records());
    if (!touched.empty())
        after(touched, nullptr, wasModified);
}

void ConfigEditing::markSaved()
{
    const bool wasModified = history_.modified();
    history_.markSaved();
    if (wasModified)
        emit modifiedChanged(false);
    emit historyChanged();
}

void ConfigEditing::reset()
{
    const bool wasModified = history_.modified();
    history_.clear();
    // Emitted before modifiedChanged, so pages reread the new records first.
    emit configurationReplaced();
    if (wasModified)
        emit modifiedChanged(false);
    emit historyChanged();
}

void ConfigEditing::after(const std::vector<Sec>& sections, QObject* origin, bool wasModified)
{
    // Pages refresh their values before the caption and history actions update.
    emit recordsChanged(sections, origin);
    if (wasModified != history_.modified())
        emit modifiedChanged(history_.modified());
    emit historyChanged();
}

} // namespace dm::app
