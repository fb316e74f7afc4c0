/*
 * Turns settings-check problems and field changes into ReviewList tables for the review dialog,
 * with every label and value in the active language. checkRecords merges the pages' problems with
 * those from validate, shows them through the caller's ask callback and decides whether the write
 * may go on. changeReview hides secrets, and summarises reserved blocks as a count of differing
 * bytes. Long or multi-line values are flattened to one short line, and fields without a
 * translated label fall back to their key.
 */
#include "app/shell/WriteChecks.h"

#include "app/shell/UiText.h"

#include <algorithm>

namespace dm::app {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// A script or a long text would make one row as high as the dialog.
QString oneLine(QString text)
{
    // Example: a 250-character text becomes its first 200 characters plus "…"; line breaks become
    // spaces first.
    constexpr qsizetype kMost = 200;
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (text.size() > kMost)
        text = text.left(kMost) + QStringLiteral("…");
    return text;
}

// Two hex texts of the same block: how many bytes differ.
int bytesThatDiffer(const std::string& a, const std::string& b)
{
    int n = 0;
    const std::size_t len = std::max(a.size(), b.size());
    // Compares two hex characters, one byte, at a time. Past the end of the shorter text substr
    // yields empty, so each extra byte counts: "0A0B" against "0A0C0D" gives 2.
    for (std::size_t i = 0; i < len; i += 2)
        if (a.substr(std::min(i, a.size()), 2) != b.substr(std::min(i, b.size()), 2))
            ++n;
    return n;
}

// The field's label; its key while the language file has no label for it,
// so a row never reads as a bare "1 ›".
QString fieldName(const fields::FieldRef& f)
{
    // Tests the label key itself, so an untranslated field shows its key rather than an empty
    // name.
    if (trFallback(f.def->labelKey, language()).empty())
        return qs(f.key);
    return qs(fields::fieldLabel(f, language()));
}

QString valueText(const fields::FieldRef& f, const fields::Value& v)
{
    std::string text = fields::displayValue(f, v, language());
    if (text.empty())
        text = fields::formatValue(f, v); // an item whose text is missing: its id
    return oneLine(qs(text));
}

} // namespace

QString problemPlace(const fields::Problem& problem)
{
    const fields::Lookup l = fields::findField(problem.key);
    return l.ref ? fieldName(*l.ref) : qs(problem.key);
}

ReviewList problemReview(const std::vector<fields::Problem>& problems)
{
    using Severity = fields::Problem::Severity;
    ReviewList r;
    r.title = ui("DM_UI_CHECK_TITLE");
    r.headers = {ui("DM_UI_COL_KIND"), ui("DM_UI_COL_SETTING"), ui("DM_UI_COL_PROBLEM")};
    // One error is enough to make the whole list an error list.
    const bool errors = std::ranges::any_of(problems, [](const auto& p) { return p.severity == Severity::Error; });
    r.text = ui(errors ? "DM_UI_CHECK_ERRORS" : "DM_UI_CHECK_WARNINGS");
    // An accept text is given only without errors; checkRecords treats its absence as a refusal.
    if (!errors)
        r.acceptText = ui("DM_UI_WRITE_ANYWAY");
    // Two passes over the list put all errors before all warnings, each keeping the input order.
    for (const Severity pass : {Severity::Error, Severity::Warning}) {
        for (const fields::Problem& p : problems) {
            if (p.severity != pass)
                continue;
            const bool error = pass == Severity::Error;
            r.rows.push_back({error ? ReviewList::Mark::Error : ReviewList::Mark::Warning,
                              {ui(error ? "IDS_4" : "DM_UI_WARNING"), problemPlace(p),
                               oneLine(qs(fields::describeProblem(p, language())))},
                              qs(p.key)});
        }
    }
    return r;
}

ReviewList changeReview(const std::vector<fields::FieldChange>& changes)
{
    ReviewList r;
    r.title = ui("DM_UI_CHANGES_TITLE");
    r.text = ui(changes.empty() ? "DM_UI_CHANGES_NONE" : "DM_UI_CHANGES_TEXT");
    r.headers = {ui("DM_UI_COL_SETTING"), ui("DM_UI_COL_IN_PANEL"), ui("DM_UI_COL_NEW")};
    r.acceptText = ui("DM_UI_WRITE_BUTTON");
    for (const fields::FieldChange& c : changes) {
        const fields::FieldDef& def = *c.field.def;
        QString before, after;
        if (def.options & fields::Secret) {
            // Passwords and keys are not shown, only that they change.
            before = after = ui("DM_UI_HIDDEN");
        } else if (def.kind == fields::Kind::Reserved) {
            // A block nobody edits: its hex says nothing to people.
            const auto* a = std::get_if<std::string>(&c.before);
            const auto* b = std::get_if<std::string>(&c.after);
            // Only the new column is filled; if either side is not a hex string the count is 0.
            after = ui("DM_UI_BYTES_DIFFER") + QString::number(a && b ? bytesThatDiffer(*a, *b) : 0);
        } else {
            before = valueText(c.field, c.before);
            after = valueText(c.field, c.after);
        }
        r.rows.push_back({ReviewList::Mark::None, {fieldName(c.field), before, after}, qs(c.field.key)});
    }
    return r;
}

bool checkRecords(const WorkingRecords& records, const std::function<bool(const ReviewList&)>& ask,
                  std::vector<fields::Problem> pageProblems)
{
    std::vector<fields::Problem> problems = std::move(pageProblems);
    for (fields::Problem& p : fields::validate(records))
        problems.push_back(std::move(p));
    if (problems.empty())
        return true;
    const ReviewList review = problemReview(problems);
    // The list is shown even when it holds errors, but then the answer cannot make the result
    // true.
    const bool accepted = ask(review);
    return !review.acceptText.isEmpty() && accepted;
}

std::optional<WorkingRecords> recordsOf(const ConfigDatabase& image)
{
    WorkingRecords records;
    // Returns nullopt when unpackInto reports failure.
    if (!unpackInto(image, records))
        return std::nullopt;
    return records;
}

QString stepLabel(const QString& label)
{
    const fields::Lookup l = fields::findField(label.toStdString());
    // A text that is not a known field key is returned unchanged.
    return l.ref ? fieldName(*l.ref) : label;
}

} // namespace dm::app
