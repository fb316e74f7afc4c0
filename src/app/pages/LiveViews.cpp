/*
 * Owns the five live status pages and feeds them. setConfiguration() caches names and the DEV
 * section bytes, and setSession() keeps the modem facts. showStatus() stores the last record,
 * renders it through renderStatus(), and updates the trouble lists, the report memo and the
 * service indication. The cached names and last record let refreshTexts() redraw everything in a
 * new language without waiting for a record, and clear() resets every tracker. Each page is held
 * by a QPointer and tested before use, so a page already destroyed is skipped.
 */
#include "app/pages/LiveViews.h"

#include "app/pages/ConfigLabels.h"
#include "app/pages/StatusPages.h"

#include "core/config/Configuration.h"
#include "link/session/LinkTask.h"

#include <algorithm>

namespace dm::app {
namespace {

// Takes the explicit length, so embedded zero bytes are kept.
QString qs(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

LiveViews::LiveViews(QWidget* pageParent) : QObject(pageParent)
{
    inputs_ = new InputsPage(pageParent);
    outputs_ = new OutputsPage(pageParent);
    zonesPower_ = new ZonesPowerPage(pageParent);
    modemNetwork_ = new ModemNetworkPage(pageParent);
    troubles_ = new TroublesPage(pageParent);
    connect(outputs_, &OutputsPage::switchRequested, this, &LiveViews::outputSwitchRequested);
    showLabels();
}

LiveViews::~LiveViews()
{
    // Pages the window has placed belong to it; the others are ours.
    for (Page* p : pages()) {
        // pages() has already dropped destroyed pages, so only live pages without a parent are
        // deleted here.
        if (!p->parent())
            delete p;
    }
}

QList<Page*> LiveViews::pages() const
{
    QList<Page*> out;
    // Same order as the View enum; null pointers of deleted pages are left out.
    for (Page* p : std::initializer_list<Page*>{inputs_, outputs_, zonesPower_, modemNetwork_, troubles_}) {
        if (p)
            out.append(p);
    }
    return out;
}

Page* LiveViews::page(View view) const
{
    switch (view) {
    case View::Inputs: return inputs_;
    case View::Outputs: return outputs_;
    case View::ZonesPower: return zonesPower_;
    case View::ModemNetwork: return modemNetwork_;
    case View::Troubles: return troubles_;
    }
    // Reached only for a value outside the enum.
    return nullptr;
}

void LiveViews::setConfiguration(const Configuration& config)
{
    const WorkingRecords& rec = config.records();
    // Each name is cut from its section with that section's fixed record size and name size.
    for (int i = 0; i < kLiveInputs; ++i)
        inputNames_[static_cast<std::size_t>(i)] = qs(recordName(rec[Sec::INPUT], kInputRecordSize, i, kInputNameSize));
    for (int i = 0; i < kLiveOutputs; ++i)
        outputNames_[static_cast<std::size_t>(i)] = qs(recordName(rec[Sec::OUT], kOutputRecordSize, i, kOutputNameSize));
    for (int i = 0; i < kLiveZones; ++i)
        zoneNames_[static_cast<std::size_t>(i)] = qs(recordName(rec[Sec::STREFY], kZoneRecordSize, i, kZoneNameSize));
    // Zeroed first, so a DEV section shorter than 238 bytes leaves the rest zero; a longer one is
    // cut.
    dev_.fill(0);
    const auto dev = rec[Sec::DEV];
    std::copy_n(dev.begin(), std::min(dev.size(), dev_.size()), dev_.begin());
    showLabels();
}

void LiveViews::setSession(const SessionFacts& facts)
{
    // The last record is drawn again at once, so the modem cells follow the new facts.
    session_ = ModemSession{facts.identify.modemType, facts.identify.modemSoftware, facts.identify.lte()};
    if (last_)
        render(*last_);
}

void LiveViews::showStatus(const PanelStatus& status, const QString& engineeringReport)
{
    // Kept before rendering so refreshTexts() can redraw it later.
    last_ = status;
    render(status);

    const Lang lang = language();
    if (troubles_) {
        // Each update reports true only when its list changed, and only then is the page refilled.
        if (troubleLists_.updateBoardTroubles(status.troubles, lang))
            troubles_->setBoard(troubleLists_.board());
        if (troubleLists_.updateModemTroubles(status.troubles, lang))
            troubles_->setModem(troubleLists_.modem());
        if (troubleLists_.updateModuleTroubles(status.troubles, status.modules, lang))
            troubles_->setModules(troubleLists_.modules());
    }

    // Only a report the record announced and the task received goes to the memo.
    const std::string report = engineeringReport.toStdString();
    if (modemNetwork_ && status.engineeringReportFollows() && !report.empty()
        && report != engineeringReportMissingText())
        modemNetwork_->appendReport(report);

    // The counter yields an indication only on some records; on the others nothing is emitted.
    if (const auto indication = service_.onRecord(status.serviceMode()))
        emit serviceIndication(indication->switchOn, indication->iconShown);

    // Turned back on by every record after clear() turned them off.
    if (outputs_)
        outputs_->setSwitchesEnabled(true);
}

void LiveViews::clear()
{
    last_.reset();
    // Fresh trackers, so the next link compares against nothing from the old one.
    lamps_ = OutputChangeTracker{};
    service_ = ServiceSwitchCounter{};
    troubleLists_ = TroubleLists{};
    if (inputs_)
        inputs_->clearLive();
    if (outputs_) {
        outputs_->clearLive();
        outputs_->setSwitchesEnabled(false);
    }
    if (zonesPower_)
        zonesPower_->clearLive();
    if (modemNetwork_)
        modemNetwork_->clearLive();
    if (troubles_)
        troubles_->clearLive();
}

void LiveViews::retranslate()
{
    for (Page* p : pages())
        p->retranslate();
    refreshTexts();
}

void LiveViews::refreshTexts()
{
    showLabels();
    if (last_) {
        render(*last_);
        rebuildTroubles(*last_);
    }
}

void LiveViews::render(const PanelStatus& status)
{
    const StatusView view = renderStatus(status, session_, language());
    if (inputs_)
        inputs_->showStatus(view);
    // The tracker compares these outputs with the ones it saw before; its result goes to the lamps
    // with the rendered cells.
    const uint32_t changed = lamps_.changed(status.outputs);
    if (outputs_)
        outputs_->showLamps(view.outputs, changed);
    if (zonesPower_)
        zonesPower_->showStatus(view);
    if (modemNetwork_)
        modemNetwork_->showStatus(view);
}

void LiveViews::showLabels()
{
    const Lang lang = language();
    // Locations come from the DEV table in the current language and are computed anew on each
    // call.
    std::array<QString, 24> locations;
    for (int i = 0; i < kLiveOutputs; ++i)
        locations[static_cast<std::size_t>(i)] = qs(outputLocation(dev_, i, lang));
    if (inputs_)
        inputs_->setNames(inputNames_);
    if (outputs_)
        outputs_->setLabels(locations, outputNames_);
    if (zonesPower_)
        zonesPower_->setZoneNames(zoneNames_);
}

void LiveViews::rebuildTroubles(const PanelStatus& status)
{
    // The lists keep their texts while the bits stand still; a language change
    // builds them afresh. The module list is built at the sixth call at the latest.
    const Lang lang = language();
    // New lists rather than updates to troubleLists_, whose updates change texts only when bits
    // move.
    TroubleLists fresh;
    fresh.updateBoardTroubles(status.troubles, lang);
    fresh.updateModemTroubles(status.troubles, lang);
    // The body is empty: the call is repeated until it reports a list, at most six times.
    for (int i = 0; i < 6 && !fresh.updateModuleTroubles(status.troubles, status.modules, lang); ++i) {
    }
    if (troubles_) {
        troubles_->setBoard(fresh.board());
        troubles_->setModem(fresh.modem());
        troubles_->setModules(fresh.modules());
    }
    // Replaced, so the next showStatus() compares against these lists.
    troubleLists_ = std::move(fresh);
}

} // namespace dm::app
