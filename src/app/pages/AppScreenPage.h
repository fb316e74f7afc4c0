// The main screen of the mobile application "appscreenpage": 24 tiles on two
// pages of 3 × 4, each a widget type with a caption and the parameters of
// its type. Every change is one undoable edit of the SCREEN section at once,
// so the tile list is the preview of what the application will show; the
// section reaches the panel with the configuration.
#pragma once

#include "app/shell/Page.h"

#include "core/screens/Screens.h"

#include <QListWidget>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QPushButton;
class QStackedWidget;
class QTabBar;

namespace dm::app {

class ConfigEditing;

// The tiles: a drag onto another tile moves the widget there, Delete empties
// the selected one. The list only reports; the page changes the section.
class AppTileList : public QListWidget {
    Q_OBJECT
public:
    explicit AppTileList(QWidget* parent = nullptr);
    // The mime type a dragged tile travels as ("<list id>:<row>").
    static QString mimeType();
    QMimeData* tileMime(int row) const;

signals:
    void tileMoved(int from, int to);
    void emptyRequested();

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    int draggedRow(const QMimeData* mime) const;
};

class AppScreenPage : public Page {
    Q_OBJECT
public:
    explicit AppScreenPage(PageContext& ctx, QWidget* parent = nullptr);
    void retranslate() override;
    void showConfiguration(const dm::Configuration& config) override;

    int currentTile() const { return current_; }
    void selectTile(int index);
    int shownPage() const;
    void showTilePage(int page);
    // Moves widget `from` to tile `to` (the tiles between shift by one) and
    // places every widget where its tile now is.
    void moveTile(int from, int to);
    void emptyTile();
    void restoreDefaults();
    AppTileList* tiles() const { return tiles_; }

private:
    void buildPropertyPages();
    QWidget* propertyPage(screens::AppPage page);
    void showTiles();
    void showTile(int index);
    void showWidget();
    // One undoable change of the selected widget's parameters.
    void editParams(const QString& label, const std::function<void(screens::AppParams&)>& change);
    void setType(int type);
    void setCaption(const QString& text);

    PageContext& ctx_;
    ConfigEditing& editing_;
    int current_ = 0;
    bool filling_ = false;

    QTabBar* pages_;
    AppTileList* tiles_;
    QCheckBox* mayEdit_;
    QPushButton* defaults_;
    QGroupBox* widgetBox_;
    QLabel* typeCaption_;
    QComboBox* type_;
    QLabel* typeLabel_;
    QLabel* captionCaption_;
    QLineEdit* caption_;
    QGroupBox* propsBox_;
    QStackedWidget* props_;
    std::array<QWidget*, 14> propPages_{};
    // Everything the property pages show, found by object name when filled.
    std::vector<std::function<void(const screens::AppParams&)>> fillers_;
    std::vector<std::function<void()>> texts_;
};

} // namespace dm::app
