/*
 * Builds the clock options form: one group with the clock correction, the offset from GMT and two
 * switches, and a checkable NTP group that holds the server's host. Each control is bound through
 * form_ to a member of state_, and load and save exchange that state with the working records. The
 * key mapping passed to FormPage sends ntp_host to the texts section and every other field to the
 * options section.
 */
#include "app/pages/ClockPage.h"

#include "app/shell/ConfigEditing.h"
#include "app/widgets/FieldWidgets.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace dm::app {

ClockPage::ClockPage(PageContext& ctx, QWidget* parent)
    // The host name lives in NAPIS, the options in OPT.
    : FormPage(
          ctx, "clockpage",
          [](std::string_view f) { return (f == "ntp_host" ? "texts." : "options.") + std::string(f); }, parent)
{
    // Each lambda below holds a reference to the member state_, so its control reads and writes
    // the live state after every load, not a copy.
    auto& s = state_;
    QGroupBox* clock = form_.uiGroup("DM_UI_PAGE_CLOCK");
    auto* f = new QFormLayout(clock);
    f->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    QSpinBox* correction = form_.spin("clock_correction_s", [&s]() -> int64_t& { return s.correctionS; },
                                      QStringLiteral("clockcorrect"));
    f->addRow(form_.label("clock_correction_s", correction), correction);
    QSpinBox* gmt = form_.spin("gmt_offset_h", [&s]() -> int64_t& { return s.gmtOffsetH; }, QStringLiteral("gmtvalue"));
    f->addRow(form_.label("gmt_offset_h", gmt), gmt);
    f->addRow(form_.check("summer_time", [&s]() -> bool& { return s.summerTime; }, QStringLiteral("summertime")));
    f->addRow(form_.check("gsm_time_after_restart", [&s]() -> bool& { return s.gsmTimeAfterRestart; },
                          QStringLiteral("gsmtime")));

    QGroupBox* ntp = form_.checkGroup("ntp_sync", [&s]() -> bool& { return s.ntpSync; }, QStringLiteral("NTPsychroExt"));
    auto* n = new QFormLayout(ntp);
    n->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    QLineEdit* host = form_.line("ntp_host", [&s]() -> std::string& { return s.ntpHost; }, QStringLiteral("ntpserverURL"));
    // When the host edit reports editingFinished (Enter or loss of focus), this calls
    // editing_.closeMerge.
    connect(host, &QLineEdit::editingFinished, this, [this] { editing_.closeMerge(); });
    n->addRow(form_.label("ntp_host", host), host);

    auto* v = new QVBoxLayout(this);
    v->addWidget(clock);
    v->addWidget(ntp);
    v->addStretch(1);
    // Runs only after every control exists, so the texts of all the groups, labels and edits are
    // set once during construction.
    retranslate();
}

} // namespace dm::app
