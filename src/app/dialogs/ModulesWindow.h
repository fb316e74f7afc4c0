// The module list window ("TModulesWindow"): the modules the panel detected
// beside the ones the configuration supervises. The installer moves names
// between the two lists, then adopts the right-hand list: those modules
// become the present ones with the ranges the panel reported (one undoable
// step), clashing or overflowing numbers open the numbering windows, the
// panel is asked to take the module list again, and the installer is asked
// whether to write the settings. Not modal: it comes while the session runs.
#pragma once

#include "core/config/ModuleCheck.h"

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace dm::app {

class ConfigEditing;

class ModulesWindow : public QDialog {
    Q_OBJECT
public:
    explicit ModulesWindow(ConfigEditing& editing, QWidget* parent = nullptr);

    // The window's questions (yes/no); the main window answers them with its
    // own dialogs. Unset: a plain question box.
    std::function<bool(const QString& title, const QString& text)> ask;

    // The module list of the identification (request 7): the left list gets
    // the detected modules, the right one the modules present now.
    void setModuleList(const QByteArray& list);
    const QByteArray& moduleList() const { return list_; }
    void retranslate();

    QListWidget* detectedList() const { return detected_; }
    QListWidget* supervisedList() const { return supervised_; }
    QPushButton* toRightButton() const { return toRight_; }
    QPushButton* toLeftButton() const { return toLeft_; }
    QPushButton* adoptButton() const { return adopt_; }
    QPushButton* cancelButton() const { return cancel_; }
    // The slots of a list, top to bottom.
    std::vector<int> slotsOf(const QListWidget* list) const;

    void moveRight();
    void moveLeft();
    void adopt();
    void cancel();

signals:
    // A short notice for the pop-up (a refused move).
    void notice(const QString& text);
    // Request 26: the panel takes the module list again.
    void rewriteModulesRequested();
    // The installer wants the settings written to the panel.
    void writeRequested();

private:
    QListWidgetItem* makeItem(int slot) const;
    bool holds(const QListWidget* list, int slot) const;

    ConfigEditing& editing_;
    QByteArray list_;

    QLabel* detectedLabel_;
    QLabel* supervisedLabel_;
    QListWidget* detected_;
    QListWidget* supervised_;
    QPushButton* toRight_;
    QPushButton* toLeft_;
    QPushButton* adopt_;
    QPushButton* cancel_;
};

} // namespace dm::app
