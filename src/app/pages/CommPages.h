// The communication pages: access passwords and the TCP/IP key
// ("accesspage"), the GSM options ("gsmpage"), Wi-Fi ("wifipage"), the
// e-mail account ("emailpage") and the phone book ("phonebookpage").
#pragma once

#include "app/pages/FormPage.h"

#include "core/config/SmsCentres.h"
#include "core/config/editors/CommEditors.h"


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

// Page for the access passwords and TCP/IP key. Like the other four pages here, load and save only
// move data between its state_ and the records through the matching editors functions.
class AccessPage : public FormPage {
    Q_OBJECT
public:
    explicit AccessPage(PageContext& ctx, QWidget* parent = nullptr);

private:
    // Load replaces the whole state_ with what showAccess derives from the records, so anything
    // edited but not yet saved is dropped.
    void load(const WorkingRecords& records) override { state_ = editors::showAccess(records); }
    // Save writes state_ into the records through storeAccess and hands the caller the problems it
    // reports, unchanged.
    std::vector<fields::Problem> save(WorkingRecords& records) override { return editors::storeAccess(state_, records); }

    // The page's working copy of the access settings, held from one load to the next save.
    editors::AccessState state_;
};

class GsmPage : public FormPage {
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
    // Backs smsCentres(), which returns it by reference, so callers see later changes and must not
    // keep the reference past the page's life.
    std::vector<SmsCentre> centres_;
    QComboBox* centre_ = nullptr;
    QLabel* pinHint_ = nullptr;
};

class WifiPage : public FormPage {
    Q_OBJECT
public:
    explicit WifiPage(PageContext& ctx, QWidget* parent = nullptr);

private:
    void load(const WorkingRecords& records) override { state_ = editors::showWifi(records); }
    std::vector<fields::Problem> save(WorkingRecords& records) override { return editors::storeWifi(state_, records); }

    editors::WifiState state_;
};

class EmailPage : public FormPage {
    Q_OBJECT
public:
    explicit EmailPage(PageContext& ctx, QWidget* parent = nullptr);
    QTableWidget* grid() const { return grid_; }

    // The grid's rows in order; RowCount comes last and equals the number of rows, 7.
    enum Row { RowServer, RowPort, RowUser, RowPassword, RowSenderAddress, RowSenderName, RowSmsOnFailure, RowCount };

private:
    // As on the other pages, load overwrites state_ wholesale from the records.
    void load(const WorkingRecords& records) override { state_ = editors::showEmail(records); }
    std::vector<fields::Problem> save(WorkingRecords& records) override { return editors::storeEmail(state_, records); }
    void retranslateOwn() override;

    editors::EmailState state_;
    QTableWidget* grid_ = nullptr;
};

class PhoneBookPage : public FormPage {
    Q_OBJECT
public:
    explicit PhoneBookPage(PageContext& ctx, QWidget* parent = nullptr);
    QTableWidget* grid() const { return grid_; }

    // The phone book's columns in order; ColCount comes last and equals the number of columns, 4.
    enum Column { ColNumber, ColName, ColPhone, ColEmail, ColCount };

private:
    void load(const WorkingRecords& records) override { state_ = editors::showPhoneBook(records); }
    // Whatever storePhoneBook reports as problems goes back to the caller as is; this page adds
    // none of its own.
    std::vector<fields::Problem> save(WorkingRecords& records) override
    {
        return editors::storePhoneBook(state_, records);
    }
    void retranslateOwn() override;
    void cellEdited(int row, int column);

    // The working copy of the phone book between load and save.
    editors::PhoneBookState state_;
    QTableWidget* grid_ = nullptr;
};

} // namespace dm::app
