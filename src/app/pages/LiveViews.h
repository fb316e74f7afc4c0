// The live status views of the main window: inputs, outputs, zones and
// power, modem and network, and the current troubles. The window hands every
// decoded status record here; the pages only show what the core renders.
#pragma once

#include "app/shell/Page.h"

#include "core/status/Troubles.h"
#include "core/status/StatusRecord.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <optional>

namespace dm {
class Configuration;
struct SessionFacts;
} // namespace dm

namespace dm::app {

class InputsPage;
class OutputsPage;
class ZonesPowerPage;
class ModemNetworkPage;
class TroublesPage;

class LiveViews : public QObject {
    Q_OBJECT
public:
    // The pages are created as children of `pageParent` (or without a parent,
    // in which case they are deleted with this object unless the window has
    // taken them by then).
    explicit LiveViews(QWidget* pageParent = nullptr);
    ~LiveViews() override;

    // In navigation order: inputs, outputs, zones and power, modem and
    // network, troubles.
    enum class View { Inputs, Outputs, ZonesPower, ModemNetwork, Troubles };
    QList<Page*> pages() const;
    Page* page(View view) const;

    // Names of inputs, outputs and zones, and the module table that places
    // the outputs. After a read, an open, "Nowy".
    void setConfiguration(const dm::Configuration& config);
    // The modem facts of the identify reply.
    void setSession(const dm::SessionFacts& facts);
    // Every decoded record, with the modem report text the task made (empty
    // when the record announced none).
    void showStatus(const dm::PanelStatus& status, const QString& engineeringReport);
    // Link lost or closed: live cells back to "---", lamps dark, lists empty,
    // switch buttons off until the next record.
    void clear();
    // Every text again in the active language, the live cells included.
    void retranslate();
    // What retranslate() does beyond the pages' own texts: the names, the
    // live cells and the trouble lists in the active language.
    void refreshTexts();

signals:
    // A switch button of the outputs grid; `index` is zero-based.
    void outputSwitchRequested(int index, bool on);
    // Every seventh record: the window's service switch goes to `switchOn`,
    // its service icon shows while `iconShown`.
    void serviceIndication(bool switchOn, bool iconShown);

private:
    void render(const dm::PanelStatus& status);
    void showLabels();
    void rebuildTroubles(const dm::PanelStatus& status);

    QPointer<InputsPage> inputs_;
    QPointer<OutputsPage> outputs_;
    QPointer<ZonesPowerPage> zonesPower_;
    QPointer<ModemNetworkPage> modemNetwork_;
    QPointer<TroublesPage> troubles_;

    // What the configuration gave; kept so a language change can redo the labels.
    std::array<QString, 32> inputNames_;
    std::array<QString, 24> outputNames_;
    std::array<QString, 2> zoneNames_;
    std::array<uint8_t, 238> dev_{};

    dm::ModemSession session_;
    std::optional<dm::PanelStatus> last_;
    dm::OutputChangeTracker lamps_;
    dm::ServiceSwitchCounter service_;
    dm::TroubleLists troubleLists_;
};

} // namespace dm::app
