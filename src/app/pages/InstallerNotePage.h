// The installer's note "notepage": free text kept with the configuration,
// at most 512 characters of the panel's code page, with the count shown.
#pragma once

#include "app/shell/Page.h"

#include <QString>

class QLabel;
class QPlainTextEdit;

namespace dm::app {

class ConfigEditing;
class StatusBar;

class InstallerNotePage : public Page {
    Q_OBJECT
public:
    explicit InstallerNotePage(PageContext& ctx, QWidget* parent = nullptr);

    void retranslate() override;
    void showConfiguration(const dm::Configuration& config) override;

    QPlainTextEdit* editor() const { return edit_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void edited();
    void showCount();

    ConfigEditing& editing_;
    StatusBar& statusBar_;
    QLabel* title_ = nullptr;
    QPlainTextEdit* edit_ = nullptr;
    QLabel* count_ = nullptr;
    QString accepted_; // what the edit held after the last change it kept
};

} // namespace dm::app
