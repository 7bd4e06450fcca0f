// The Qt widgets behind dialogs and their controls.
#pragma once

#include <QWidget>

#include "platform/win/dlg_private.h"

class QLabel;
class QListView;
class PmListItems;
class QLineEdit;
class QComboBox;
class QStackedWidget;
class QToolButton;
class QAbstractButton;

// A dialog: a top-level window with the desktop's decorations, or a child such as a page.
class PmDialog : public QWidget {
  public:
    PmDialog(HWND dlg, QWidget* parent, bool top_level);
    HWND hwnd;
    void sync();
    // Puts every control at its rectangle (PM rectangles, origin at the lower left).
    void place_children();

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void closeEvent(QCloseEvent*) override;
};

// A control: a container that shows the control's state with a Qt widget inside it (a static
// text paints itself).
class PmControl : public QWidget {
  public:
    PmControl(HWND ctl, QWidget* parent);
    HWND hwnd;
    DlgType type;
    void sync();
    QWidget* inner = nullptr;  // the widget that takes the focus
    QListView* list = nullptr;
    PmListItems* list_items = nullptr;  // the list's model: the record's items
    QLineEdit* entry = nullptr;
    QComboBox* dropdown = nullptr;
    QAbstractButton* button = nullptr;
    // Notebooks: one slot per page (the page window above its status line) and its tab.
    QStackedWidget* stack = nullptr;
    std::vector<QWidget*> page_slots;
    std::vector<QLabel*> page_status;
    std::vector<QToolButton*> tab_buttons;

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dropEvent(QDropEvent*) override;

  private:
    void build();
    void sync_colours(QWidget* target);
    void sync_notebook();
    void sync_items();
    void layout_parts();
    bool syncing = false;
    bool items_pending = false;
    uint64_t items_shown = 0;  // the record's count of item changes the list shows
    std::string shown_font;    // the font name the widget was given
    bool font_known = false;
};

// A text with PM's '~' mnemonic marker in Qt's form ('&' before the mnemonic, "&&" for '&').
QString pm_mnemonic_text(const std::string& text, bool mnemonic);
// The font of a dialog or control from its presentation parameters, else the dialogs' default.
QFont pm_dialog_font(HWND hwnd);
// The Qt rectangle of a PM rectangle inside a parent of height parent_cy.
QRect pm_child_rect(const WinWindow* w, LONG parent_cy);
// Told each time a modal dialog's loop starts, from inside that loop: the dialog test kit
// (platform/win/kit) sets it; null in the program.
extern void (*pm_modal_watch)(HWND dlg);
