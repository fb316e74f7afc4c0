// The window's side of the diagram editor's link: the server runs as long as
// the window does; the editor's lists are the inputs and outputs the window's
// lists show; its requests become the window's pop-ups, its write command and
// the signals the logic pages follow.
#pragma once

#include "core/config/Configuration.h"
#include "link/logic/DiagramEditorLink.h"

#include <QObject>
#include <QString>

#include <vector>

namespace dm::app {

class MainWindow;

// The inputs the inputs page lists and the outputs the outputs page lists,
// numbered from 1, with their names.
std::vector<DiagramListEntry> diagramInputs(const WorkingRecords& records);
std::vector<DiagramListEntry> diagramOutputs(const WorkingRecords& records);

class DiagramEditorBridge : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString directory;      // the socket's folder; empty: the user's runtime folder
        double timeScale = 1.0; // the pause before a requested write, times this (tests)
    };

    DiagramEditorBridge(MainWindow& window, Options options);

    DiagramEditorLink& link() { return link_; }

signals:
    void editorConnected(bool connected);
    void scriptReceived(const QString& script);

private:
    MainWindow& window_;
    Options options_;
    DiagramEditorLink link_;
};

} // namespace dm::app
