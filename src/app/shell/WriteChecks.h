// What the window shows before the configuration leaves it: the problems the
// settings check finds (before a file save and a panel write) and the fields a
// panel write changes, as lists for the review dialog, in the active language.
#pragma once

#include "app/widgets/ReviewDialog.h"

#include "core/config/Configuration.h"
#include "core/config/Fields.h"

#include <functional>
#include <optional>
#include <vector>

namespace dm::app {

// Where a problem is, for people: the field's label, or the rule's name when
// it spans fields.
QString problemPlace(const fields::Problem& problem);

// The problems, errors first. With an error there is nothing to accept.
ReviewList problemReview(const std::vector<fields::Problem>& problems);

// The fields that differ, with the panel's value and ours.
ReviewList changeReview(const std::vector<fields::FieldChange>& changes);

// Checks the records. Without problems: true, nothing asked. Otherwise shows
// the list through `ask`: errors stop (false), warnings go on when accepted.
// `pageProblems` (the pages' storeProblems()) are listed with the records' own.
bool checkRecords(const WorkingRecords& records, const std::function<bool(const ReviewList&)>& ask,
                  std::vector<fields::Problem> pageProblems = {});

// The records of a configuration image; nullopt when a section is missing.
std::optional<WorkingRecords> recordsOf(const ConfigDatabase& image);

// An undo step's name for the menu: a field key becomes the field's label.
QString stepLabel(const QString& label);

} // namespace dm::app
