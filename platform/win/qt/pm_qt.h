// The Qt widgets behind frames, title bars, menu bars and clients, and what they share.
#pragma once

#include <QAbstractButton>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QWidget>

#include "platform/win/win_private.h"

// PM pixel (x, y) of a window of height cy to Qt's local point and back.
inline QPoint pm_to_qt(LONG x, LONG y, LONG cy)
{
    return QPoint(x, cy - 1 - y);
}
LONG pm_screen_cy();

QColor pm_rgb(ULONG rgb);
// The font of a window: PP_FONTNAMESIZE found along its owner chain, else the given default.
QFont pm_window_font(HWND hwnd, const char* fallback);
QImage pm_pointer_image(const WinPointer* p);

// A top-level frame without the desktop's decorations: borders resize, the parts are children.
class PmFrameWidget : public QWidget {
  public:
    explicit PmFrameWidget(HWND frame);
    HWND hwnd;
    bool active = false;
    void place_child(WinWindow* w);

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void moveEvent(QMoveEvent*) override;
    void changeEvent(QEvent*) override;
    void closeEvent(QCloseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    bool event(QEvent*) override;

  private:
    Qt::Edges edges_at(QPointF p) const;
    void report_geometry();
};

// The title bar: system menu, title, minimise, maximise and close buttons.
class PmTitleBar : public QWidget {
  public:
    PmTitleBar(HWND titlebar, QWidget* parent);
    HWND hwnd;
    // Button rectangles (Qt coordinates): system menu, minimise, maximise, close.
    QRect sysmenu_rect() const;
    QRect button_rect(int k) const;  // 0 minimise, 1 maximise, 2 close
    void show_system_menu();

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dropEvent(QDropEvent*) override;

  private:
    QPointF press_at;
    int pressed_button = -1;
    bool moving = false;
};

// The frame's own texts, in the system menu and as the title buttons' names, in the user's
// language; with `mnemonic` the menu's '&' stays before its letter.
enum PmFrameText {
    PM_TEXT_RESTORE,
    PM_TEXT_MOVE,
    PM_TEXT_SIZE,
    PM_TEXT_MINIMIZE,
    PM_TEXT_MAXIMIZE,
    PM_TEXT_CLOSE,
    PM_TEXT_SYSMENU,
};
QString pm_frame_text(PmFrameText text, bool mnemonic);

// The menu bar: items in rows (a MIS_BREAK item starts a new one), submenus as popups.
class PmMenuBar : public QWidget {
  public:
    PmMenuBar(HWND menu, QWidget* parent);
    HWND hwnd;
    // Item rectangles in Qt coordinates for the current width, and the number of rows.
    std::vector<std::pair<USHORT, QRect>> layout(int width, int* rows) const;
    void open_item(USHORT id);
    void focus_bar();
    int hot = -1;  // keyboard-selected item index while the bar has the focus

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
};

// The client: shows its surface; mouse, keys and drops go to the window semantics.
class PmClient : public QWidget {
  public:
    PmClient(HWND client, QWidget* parent);
    HWND hwnd;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dropEvent(QDropEvent*) override;
};

// Drops shared by the widgets: FALSE when the data is neither a colour nor a font.
bool pm_drop_accepts(const QMimeData* md);
bool pm_drop_apply(HWND hwnd, const QMimeData* md, Qt::KeyboardModifiers mods);
// Keys shared by the widgets.
void pm_key_press(HWND hwnd, QKeyEvent* e);
// The key as the window system sees it: virtual key, character and KC_ modifiers; false for a
// modifier alone or a key it has no code for.
bool pm_key_codes(QKeyEvent* e, ULONG* vk, ULONG* ch, ULONG* kc);
// A mouse event on widget w passed on to window hwnd: button 1 left, 2 right, y counted from
// the widget's bottom.
void pm_mouse(HWND hwnd, QWidget* w, QMouseEvent* e, WinMouseEvent ev);

// A QMenu of a menu window; commands go through win_menu_command.
QMenu* pm_build_menu(HWND menu, QWidget* parent);
// The popup menu now shown, for tests.
extern QPointer<QMenu> pm_current_popup;
QAction* pm_menu_action(QMenu* m, USHORT id);
// WinPopupMenu on Qt: the menu shown at (x, y) of the owner, item id under the point.
BOOL pm_popup(WinWindow* menu, HWND owner, LONG x, LONG y, ULONG id, ULONG fs);
// Message boxes: the modal box.
ULONG pm_message_box(HWND owner, PCSZ text, PCSZ caption, ULONG style);
// A message box as it shows: its buttons in order, each with its MBID_ value.
struct PmShownBox {
    QWidget* box;
    PCSZ text;
    PCSZ caption;
    ULONG style;
    const std::vector<std::pair<QAbstractButton*, ULONG>>* buttons;
};
// Told of each box once it shows: the test kit (platform/win/kit) records it and may answer
// it; null in the program.
extern void (*pm_box_watch)(const PmShownBox& shown);
extern std::atomic<ULONG> pm_beeps;
QWidget* pm_widget(HWND hwnd);
