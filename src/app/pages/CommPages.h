// The communication pages: access passwords and the TCP/IP key
// ("accesspage"), the GSM options ("gsmpage"), Wi-Fi ("wifipage"), the
// e-mail account ("emailpage") and the phone book ("phonebookpage").
//
// Each keeps the state its core editor shows, binds its widgets to that
// state and stores the state through ConfigEditing at every change; the
// shell shows the page again when undo, redo or another page changed a
// section it edits.
#pragma once

#include "app/shell/Page.h"

#include "core/config/SmsCentres.h"
#include "core/config/editors/CommEditors.h"

#include <QPointer>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace dm::app {

class ConfigEditing;
class StatusBar;

// What the five pages share: bindings of widgets to the state, filled on
// show and set up again from the tables on a language switch.
class CommPage : public Page {
    Q_OBJECT
public:
    CommPage(PageContext& ctx, const char* objectName, QWidget* parent = nullptr);

    void retranslate() override;
    void showConfiguration(const dm::Configuration& config) override;
    void storeConfiguration(dm::Configuration&) override {}

protected:
    template <class T>
    using Ref = std::function<T&()>;

    // The state from the records, and the state into them.
    virtual void load(const WorkingRecords& records) = 0;
    virtual std::vector<fields::Problem> save(WorkingRecords& records) = 0;
    // Texts of the page's own (titles, headers) in the active language.
    virtual void retranslateOwn() {}

    // Stores the state as one undo step labelled with the field's label;
    // typing into one field merges into one step (`typed`), a choice is a
    // step of its own.
    void commit(const std::string& key, bool typed = true);
    // Shows the records again (after a rule changed what is shown).
    void refresh();

    QCheckBox* check(const std::string& key, Ref<bool> value);
    QLineEdit* line(const std::string& key, Ref<std::string> value);
    QSpinBox* spin(const std::string& key, Ref<int64_t> value);
    QComboBox* combo(const std::string& key, Ref<int64_t> value);
    // A group box whose check box is a state flag (the "active" boxes).
    QGroupBox* checkGroup(const std::string& key, std::string_view titleKey, Ref<bool> value);
    // Radio buttons for items 0..n-1 of a choice, with these texts, put
    // into `grid` one per row from `row` on.
    QButtonGroup* radios(const std::string& key, const std::vector<std::string_view>& textKeys,
                         std::function<int64_t()> get, std::function<void(int64_t)> set, QGridLayout* grid,
                         int row);
    // A label with the field's label text (or a window text).
    QLabel* fieldLabel(const std::string& key);
    QLabel* uiLabel(std::string_view textKey);
    QGroupBox* uiGroup(std::string_view titleKey);

    // Called after the state was filled into the widgets.
    void onFill(std::function<void()> f) { fills_.push_back(std::move(f)); }
    void onRetranslate(std::function<void()> f) { texts_.push_back(std::move(f)); }

    ConfigEditing& editing_;
    StatusBar& statusBar_;
    bool filling_ = false;
    // The hub goes before the window's widgets do; an open cell editor
    // that commits as the window closes must find nothing to store into.
    QPointer<ConfigEditing> hub_;

private:
    std::vector<std::function<void()>> fills_;
    std::vector<std::function<void()>> texts_;
};

class AccessPage : public CommPage {
    Q_OBJECT
public:
    explicit AccessPage(PageContext& ctx, QWidget* parent = nullptr);

private:
    void load(const WorkingRecords& records) override { state_ = editors::showAccess(records); }
    std::vector<fields::Problem> save(WorkingRecords& records) override { return editors::storeAccess(state_, records); }

    editors::AccessState state_;
};

class GsmPage : public CommPage {
    Q_OBJECT
public:
    explicit GsmPage(PageContext& ctx, QWidget* parent = nullptr);

    // The operators of data/smscenter.txt the SMS-centre list offers.
    const std::vector<SmsCentre>& smsCentres() const { return centres_; }

private:
    void load(const WorkingRecords& records) override { state_ = editors::showGsm(records); }
    std::vector<fields::Problem> save(WorkingRecords& records) override { return editors::storeGsm(state_, records); }
    void fillSmsCentre();

    editors::GsmState state_;
    std::vector<SmsCentre> centres_;
    QComboBox* centre_ = nullptr;
    QLabel* pinHint_ = nullptr;
};

class WifiPage : public CommPage {
    Q_OBJECT
public:
    explicit WifiPage(PageContext& ctx, QWidget* parent = nullptr);

private:
    void load(const WorkingRecords& records) override { state_ = editors::showWifi(records); }
    std::vector<fields::Problem> save(WorkingRecords& records) override { return editors::storeWifi(state_, records); }

    editors::WifiState state_;
};

class EmailPage : public CommPage {
    Q_OBJECT
public:
    explicit EmailPage(PageContext& ctx, QWidget* parent = nullptr);
    QTableWidget* grid() const { return grid_; }

    enum Row { RowServer, RowPort, RowUser, RowPassword, RowSenderAddress, RowSenderName, RowSmsOnFailure, RowCount };

private:
    void load(const WorkingRecords& records) override { state_ = editors::showEmail(records); }
    std::vector<fields::Problem> save(WorkingRecords& records) override { return editors::storeEmail(state_, records); }
    void retranslateOwn() override;

    editors::EmailState state_;
    QTableWidget* grid_ = nullptr;
};

class PhoneBookPage : public CommPage {
    Q_OBJECT
public:
    explicit PhoneBookPage(PageContext& ctx, QWidget* parent = nullptr);
    QTableWidget* grid() const { return grid_; }

    enum Column { ColNumber, ColName, ColPhone, ColEmail, ColCount };

private:
    void load(const WorkingRecords& records) override { state_ = editors::showPhoneBook(records); }
    std::vector<fields::Problem> save(WorkingRecords& records) override
    {
        return editors::storePhoneBook(state_, records);
    }
    void retranslateOwn() override;
    void cellEdited(int row, int column);

    editors::PhoneBookState state_;
    QTableWidget* grid_ = nullptr;
};

} // namespace dm::app
