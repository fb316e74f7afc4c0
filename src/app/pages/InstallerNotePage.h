// The installer's note "notepage": free text kept with the configuration,
// at most 512 characters of the panel's code page, with the count shown.
#pragma once

#include "app/pages/FormPage.h"

#include <QString>

class QLabel;
class QPlainTextEdit;

namespace dm::app {

class InstallerNotePage : public FormPage {
    Q_OBJECT
public:
    explicit InstallerNotePage(PageContext& ctx, QWidget* parent = nullptr);

    QPlainTextEdit* editor() const { return edit_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load(const WorkingRecords& records) override;
    std::vector<fields::Problem> save(WorkingRecords& records) override;
    void edited();
    void showCount();

    std::string note_;
    QLabel* title_ = nullptr;
    QPlainTextEdit* edit_ = nullptr;
    QLabel* count_ = nullptr;
    QString accepted_; // what the edit held after the last change it kept
};

} // namespace dm::app
