// The touch panels "touchpanelpage": for the chosen slot (DXT:1-DXT:4) the
// panel's settings record, its two screens of 5 × 3 tiles (tile list, type,
// caption and the type's properties, with a preview as the panel draws
// them), the exchange of the screens with the panel, copy and paste between
// slots, and the panel's state. A keypad in the slot shows only its tamper
// partition and its state. Every change is one undo step.
#pragma once

#include "app/shell/Page.h"

#include "core/screens/Screens.h"
#include "core/status/StatusRecord.h"

#include <QListWidget>
#include <QPixmap>

#include <array>
#include <optional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTableWidget;

namespace dm::app {

class TouchPreview;

// One screen's 15 tiles. Dragging a tile onto another (of either screen)
// asks for the two to change places; the list itself moves nothing.
class TouchTileList : public QListWidget {
    Q_OBJECT
public:
    TouchTileList(int screen, QWidget* parent = nullptr);
    int screen() const { return screen_; }

signals:
    void tileDropped(int from, int to);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int screen_;
    int pressed_ = -1; // the tile pressed, -1 none
    QPoint pressAt_;
    bool dragging_ = false;
};

class TouchPanelPage : public Page {
    Q_OBJECT
public:
    explicit TouchPanelPage(PageContext& ctx, QWidget* parent = nullptr);

    void retranslate() override;
    void showConfiguration(const dm::Configuration& config) override;
    void sessionChanged(bool connected) override;

    int slot() const { return slot_; }
    // Shows slot 0-3 (a record never filled is given its defaults first).
    void selectSlot(int slot);
    int selectedTile() const { return tile_; }
    void selectTile(int index);
    // The widget at `from` and the one at `to` change places (a drag).
    void moveTile(int from, int to);
    // The selected tile emptied (the Delete key).
    void clearTile();
    bool keypadShown() const;

    // The buttons' commands.
    void sendScreens();
    void readScreens();
    void restoreDefaults();
    void copySettings();
    void pasteSettings();
    void restartPanels();
    void showAddressSelection();

    // The panel's state from the last status read.
    void showStatus(const dm::PanelStatus& status);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ParamControls;

    QWidget* buildSettings();
    QWidget* buildScreens();
    QWidget* buildKeypad();
    QWidget* buildProperties();
    QListWidget* checkList(const QString& name, int count);

    // Every change of the slot's records: one undo step, the name copies
    // and fixed bytes refreshed, the widgets' places written.
    bool edit(const QString& label, const std::function<void(WorkingRecords&)>& change, const QString& mergeKey = {});
    void initialiseIfNew();
    void fillSlotChooser();
    void fillSettings();
    void fillTiles();
    void fillTileEditor();
    void fillParams();
    void fillStatus();
    void fillNames();
    void updatePreview();
    void updateButtons();

    void storeSetting(const std::string& field, const fields::Value& value, const QString& mergeKey = {});
    void storeMask(const std::string& field, QListWidget* list);
    void storeType(int type);
    void storeCaption(const QString& text);
    void storeParams();
    screens::TouchParams paramsFromControls() const;
    void pickPlanPicture();

    std::string key(std::string_view field) const;
    std::span<const uint8_t> widgetBytes(int index) const;
    int typeOf(int index) const;
    QString typeName(int type) const;
    QPixmap planPicture(int plan) const;

    PageContext& ctx_;
    int slot_ = 0;
    int tile_ = -1;
    bool filling_ = false;
    bool connected_ = false;
    std::optional<screens::TouchPanelCopy> clipboard_;
    std::array<uint8_t, 48> panelStates_{};
    std::vector<uint8_t> detected_; // the module part of the last status
    bool haveStatus_ = false;

    QLabel* heading_ = nullptr;
    QLabel* slotLabel_ = nullptr;
    QComboBox* slotBox_ = nullptr;
    QStackedWidget* kinds_ = nullptr; // touch panel, keypad
    QTabWidget* tabs_ = nullptr;

    // Settings.
    QTableWidget* options_ = nullptr;
    QLineEdit* name_ = nullptr;
    QSpinBox* loudAlarm_ = nullptr;
    std::array<QCheckBox*, 16> flags_{};
    QGroupBox* zoneStatusBox_ = nullptr;
    QGroupBox* zoneTimesBox_ = nullptr;
    QGroupBox* temperaturesBox_ = nullptr;
    QLabel* zoneStatusTitle_ = nullptr;
    QLabel* zoneTimesTitle_ = nullptr;
    QLabel* temperaturesTitle_ = nullptr;
    std::array<QCheckBox*, 2> zoneStatus_{};
    std::array<QCheckBox*, 2> zoneTimes_{};
    std::array<QCheckBox*, 2> temperatures_{};
    QGroupBox* gongBox_ = nullptr;
    QGroupBox* backlightBox_ = nullptr;
    QListWidget* gong_ = nullptr;
    QListWidget* backlight_ = nullptr;
    QLabel* tamperLabel_ = nullptr;
    QComboBox* tamper_ = nullptr;
    QGroupBox* statusBox_ = nullptr;
    QTableWidget* status_ = nullptr;

    // Screens.
    std::array<QLabel*, 2> screenLabels_{};
    std::array<TouchTileList*, 2> lists_{};
    QLabel* typeLabelCaption_ = nullptr;
    QComboBox* typeBox_ = nullptr;
    QLabel* typeName_ = nullptr;
    QLabel* captionLabel_ = nullptr;
    QLineEdit* caption_ = nullptr;
    QGroupBox* propsBox_ = nullptr;
    QStackedWidget* props_ = nullptr;
    QLabel* noProps_ = nullptr;
    std::unique_ptr<ParamControls> pc_;
    QGroupBox* previewBox_ = nullptr;
    TouchPreview* preview_ = nullptr;
    QPushButton* send_ = nullptr;
    QPushButton* read_ = nullptr;
    QPushButton* defaults_ = nullptr;

    // Keypad.
    QGroupBox* keypadBox_ = nullptr;
    QLabel* keypadTamperLabel_ = nullptr;
    QComboBox* keypadTamper_ = nullptr;
    QTableWidget* keypadStatus_ = nullptr;

    QPushButton* copy_ = nullptr;
    QPushButton* paste_ = nullptr;
    QPushButton* restart_ = nullptr;
    QPushButton* address_ = nullptr;

public:
    ~TouchPanelPage() override;
};

} // namespace dm::app
