// The expansion modules "modulespage": the tree of the modules the
// configuration supervises (add, remove, detect) and, beside it, the
// selected module's page: its address, number ranges and tamper zone, and
// for the radio modules their keyfob buttons (RQ-4 controller, wireless
// system, the radio controller's "Piloty" tab).
#pragma once

#include "app/pages/FormPage.h"

#include "core/config/editors/ModuleEditors.h"

#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTabWidget;
class QTreeWidget;

namespace dm::app {

class ModulesPage : public FormPage {
    Q_OBJECT
public:
    explicit ModulesPage(PageContext& ctx, QWidget* parent = nullptr);

    // The slot shown on the right; -1 when no module is present.
    int selectedSlot() const { return slot_; }
    void selectSlot(int slot);
    // The pick dialog, then the chosen module added (one undo step).
    void addModule();
    // The selected module removed (one undo step), its inputs' wiring reset.
    void removeModule();

    void showConfiguration(const dm::Configuration& config) override;
    void sessionChanged(bool connected) override;

signals:
    // "Wykryj moduły": the main window reads the panel's module list.
    void detectModulesRequested();
    // The numbering windows of the inputs and the outputs.
    void inputNumberingRequested();
    void outputNumberingRequested();
    // The touch panel's own page, on the panel in `slot` (0-3).
    void touchScreensRequested(int slot);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void load(const WorkingRecords& records) override;
    std::vector<fields::Problem> save(WorkingRecords& records) override;
    void retranslateOwn() override;

    // The keyfob buttons of one set: a tab per button and the recipients.
    QWidget* keyfobEditor(editors::KeyfobSet set);
    // Tree, caption, ranges and the kind's page from the state.
    void fillModule();
    // The slot to show after the records changed: the one shown when it is
    // still present, else the first present one.
    int slotToShow(const WorkingRecords& records) const;
    QString recipientText(int k) const;
    QString slotText(int slot) const;
    // A label showing the window text `key`, set again with the language.
    QLabel* uiText(std::string_view key);

    int slot_ = -1;
    editors::ModuleState module_;
    std::array<editors::KeyfobsState, 3> keyfobs_{};

    QGroupBox* treeBox_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* detect_ = nullptr;
    QStackedWidget* right_ = nullptr; // the empty page or the module
    QScrollArea* scroll_ = nullptr;   // the module's page
    QLabel* empty_ = nullptr;
    QLabel* caption_ = nullptr;
    QGroupBox* moduleBox_ = nullptr;
    QLabel* addressLabel_ = nullptr;
    QLabel* address_ = nullptr;
    QLabel* inputsLabel_ = nullptr;
    QLabel* inputs_ = nullptr;
    QLabel* outputsLabel_ = nullptr;
    QLabel* outputs_ = nullptr;
    QPushButton* inputOrder_ = nullptr;
    QPushButton* outputOrder_ = nullptr;
    QLabel* tamperLabel_ = nullptr;
    QComboBox* tamper_ = nullptr;
    QStackedWidget* kindPages_ = nullptr;
    QLabel* touchNote_ = nullptr;
    QPushButton* touchScreens_ = nullptr;
    QTabWidget* linTabs_ = nullptr;
    std::array<QGroupBox*, 3> keyfobBoxes_{};
    std::array<QTabWidget*, 3> buttonTabs_{};
    std::array<QGroupBox*, 3> recipientBoxes_{};
    std::array<std::vector<QCheckBox*>, 3> smsTo_{};
    std::array<std::vector<QCheckBox*>, 3> emailTo_{};
    std::vector<std::pair<QLabel*, std::string_view>> uiLabels_;
};

} // namespace dm::app
