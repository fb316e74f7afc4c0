#include "app/shell/DiagramEditorBridge.h"

#include "app/shell/MainWindow.h"
#include "app/shell/UiText.h"

#include "core/config/editors/InputEditor.h"
#include "core/config/editors/OutputEditor.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace dm::app {

namespace {

// The editor asks for a write after it sent the script; the pause lets the
// installer read the pop-up before any question of the write comes up.
constexpr int kWritePauseMs = 500;

} // namespace

std::vector<DiagramListEntry> diagramInputs(const WorkingRecords& records)
{
    std::vector<DiagramListEntry> list;
    for (int n = 1; n <= editors::inputsListed(records); ++n)
        list.push_back({n, QString::fromStdString(editors::showInput(records, n).name)});
    return list;
}

std::vector<DiagramListEntry> diagramOutputs(const WorkingRecords& records)
{
    std::vector<DiagramListEntry> list;
    for (int n = 1; n <= editors::outputsShown(records); ++n)
        list.push_back({n, QString::fromStdString(editors::showOutput(records, n).name)});
    return list;
}

DiagramEditorBridge::DiagramEditorBridge(MainWindow& window, Options options)
    : QObject(&window)
    , window_(window)
    , options_(std::move(options))
    , link_(DiagramEditorLink::Options{options_.directory, 4000, -1})
{
    link_.setPanelConnected([this] { return window_.isConnected(); });
    link_.setInputList([this] { return diagramInputs(window_.editing().records()); });
    link_.setOutputList([this] { return diagramOutputs(window_.editing().records()); });

    connect(&link_, &DiagramEditorLink::editorConnectedChanged, this, [this](bool on) {
        // Said when the editor comes while a panel is connected.
        if (on && window_.isConnected())
            window_.popup(ui("DM_UI_DIAGRAM_CONNECTED"));
        emit editorConnected(on);
    });
    connect(&link_, &DiagramEditorLink::scriptReceived, this, &DiagramEditorBridge::scriptReceived);
    connect(&link_, &DiagramEditorLink::editorClosed, this, [this] { window_.popup(ui("DM_UI_DIAGRAM_CLOSED")); });
    connect(&link_, &DiagramEditorLink::saveRequested, this, [this] {
        // In front before the pop-up, which raising the window would cover,
        // and before the write, which may ask something.
        if (window_.isMinimized())
            window_.showNormal();
        window_.raise();
        window_.activateWindow();
        window_.popup(ui("DM_UI_DIAGRAM_SAVING"));
        const int pause = std::max(1, static_cast<int>(std::lround(kWritePauseMs * options_.timeScale)));
        QTimer::singleShot(pause, this, [this] { window_.writeCommand(); });
    });
    // Without the socket the editor cannot reach us; a typed script still works.
    link_.listen();
}

} // namespace dm::app
