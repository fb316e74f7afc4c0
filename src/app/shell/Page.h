// A page of the main window and what a page is given when it is made. Pages
// bind widgets to what the core computes; the shell calls them only through
// this interface (language switches, configuration loads, the session).
#pragma once

#include "app/shell/UiText.h"

#include "core/config/Fields.h"

#include <QWidget>

#include <vector>

namespace dm {
class Configuration;
class Settings;
} // namespace dm

namespace dm::app {

class ConfigEditing;
class LiveViews;
class SessionController;
class StatusBar;

class Page : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Every text the page shows, again from the active language.
    virtual void retranslate() = 0;
    // Editors: fill the controls from the configuration (after a read, an
    // open, "Nowy", and when another page, undo or redo changed a section
    // the page edits), and put what the user changed back into it (before
    // a save or a write).
    virtual void showConfiguration(const dm::Configuration& config) { Q_UNUSED(config); }
    virtual void storeConfiguration(dm::Configuration& config) { Q_UNUSED(config); }
    // What the last storeConfiguration could not put into the configuration
    // and the field tables cannot see (a script too long for its section):
    // an error stops the save or the write.
    virtual std::vector<fields::Problem> storeProblems() const { return {}; }
    // A panel has been identified (true), or the session is no longer usable (false).
    virtual void sessionChanged(bool connected) { Q_UNUSED(connected); }
};

// What a page factory may use. Pages keep references only to what outlives
// them (all of this lives as long as the window).
struct PageContext {
    QWidget& window;
    dm::Configuration& config;
    dm::Settings& settings;
    SessionController& session;
    StatusBar& statusBar;
    // Every edit of the configuration goes through here (undo, the "*" in
    // the caption, the other pages shown again).
    ConfigEditing& editing;
    // The live status pages share one view of the panel's state; the first
    // of them makes it.
    LiveViews* liveViews = nullptr;
};

} // namespace dm::app
