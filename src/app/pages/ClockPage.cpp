#include "app/pages/ClockPage.h"

#include "app/shell/ConfigEditing.h"
#include "app/shell/StatusBar.h"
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
    : Page(parent)
    , editing_(ctx.editing)
    , statusBar_(ctx.statusBar)
    // The host name lives in NAPIS, the options in OPT.
    , form_(
          this, [](std::string_view f) { return (f == "ntp_host" ? "texts." : "options.") + std::string(f); },
          [this](const std::string& k, const QString& merge) { commit(k, merge); })
{
    setObjectName(QStringLiteral("clockpage"));
    auto& s = state_;
    clock_ = new QGroupBox;
    auto* f = new QFormLayout(clock_);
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
    connect(host, &QLineEdit::editingFinished, this, [this] { editing_.closeMerge(); });
    n->addRow(form_.label("ntp_host", host), host);

    auto* v = new QVBoxLayout(this);
    v->addWidget(clock_);
    v->addWidget(ntp);
    v->addStretch(1);
    state_ = editors::showClock(editing_.records());
    retranslate();
}

void ClockPage::retranslate()
{
    clock_->setTitle(ui("DM_UI_PAGE_CLOCK"));
    form_.retranslate();
    showState();
}

void ClockPage::showConfiguration(const dm::Configuration&) { showState(); }

void ClockPage::showState()
{
    state_ = editors::showClock(editing_.records());
    form_.fill();
}

void ClockPage::commit(const std::string& k, const QString& merge)
{
    const QString label = QString::fromStdString(fields::fieldLabel(fieldAt(k), language()));
    std::vector<fields::Problem> problems;
    editing_.apply(label, [&](WorkingRecords& r) { problems = editors::storeClock(state_, r); }, this, merge);
    if (!problems.empty())
        statusBar_.showError(QString::fromStdString(fields::describeProblem(problems.front(), language())));
}

} // namespace dm::app
