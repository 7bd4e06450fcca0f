// The client widget: shows its window's surface, passes mouse, keys and drops on.
#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>

#include "platform/gpi/gpi_surface.h"
#include "platform/win/qt/pm_qt.h"

// Alt went down and no other key since: its release opens the menu bar.
static bool alt_alone = false;

PmClient::PmClient(HWND client, QWidget* parent) : QWidget(parent), hwnd(client)
{
    setMouseTracking(true);
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Shows the surface as last drawn; white where a window has no surface (yet).
void PmClient::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    WinWindow* w = win_from_hwnd_quiet(hwnd);
    if (!w || !w->surface) {
        p.fillRect(e->rect(), Qt::white);
        return;
    }
    QImage img = gpi_surface_snapshot(*w->surface);
    p.fillRect(e->rect(), Qt::white);
    // The picture is anchored at the lower left, as PM's origin is.
    qreal dpr = img.devicePixelRatio() > 0 ? img.devicePixelRatio() : 1.0;
    p.drawImage(QPointF(0, height() - img.height() / dpr), img);
}

void pm_mouse(HWND hwnd, QWidget* w, QMouseEvent* e, WinMouseEvent ev)
{
    ULONG button = e->button() == Qt::LeftButton ? 1 : e->button() == Qt::RightButton ? 2 : 0;
    QPointF p = e->position();
    win_input_mouse(hwnd, ev, button, (LONG)p.x(), w->height() - 1 - (LONG)p.y(),
                    QApplication::startDragDistance());
}

void PmClient::mousePressEvent(QMouseEvent* e)
{
    setFocus(Qt::MouseFocusReason);
    // The back and forward buttons act as the keys of the same name.
    if (e->button() == Qt::BackButton || e->button() == Qt::ForwardButton) {
        win_input_key(hwnd, e->button() == Qt::BackButton ? VK_BROWSERBACK : VK_BROWSERFORWARD, 0,
                      0);
        return;
    }
    pm_mouse(hwnd, this, e, WME_DOWN);
}
void PmClient::mouseReleaseEvent(QMouseEvent* e)
{
    pm_mouse(hwnd, this, e, WME_UP);
}
void PmClient::mouseMoveEvent(QMouseEvent* e)
{
    pm_mouse(hwnd, this, e, WME_MOVE);
}
void PmClient::mouseDoubleClickEvent(QMouseEvent* e)
{
    pm_mouse(hwnd, this, e, WME_DBLCLK);
}

// The VK_ code of a Qt key; 0 for a key that only brings a character.
static ULONG virtual_key(int key)
{
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return VK_F1 + (key - Qt::Key_F1);
    switch (key) {
        case Qt::Key_Escape:
            return VK_ESC;
        case Qt::Key_Return:
            return VK_NEWLINE;
        case Qt::Key_Enter:
            return VK_ENTER;
        case Qt::Key_Tab:
            return VK_TAB;
        case Qt::Key_Backtab:
            return VK_BACKTAB;
        case Qt::Key_Backspace:
            return VK_BACKSPACE;
        case Qt::Key_Space:
            return VK_SPACE;
        case Qt::Key_Left:
            return VK_LEFT;
        case Qt::Key_Right:
            return VK_RIGHT;
        case Qt::Key_Up:
            return VK_UP;
        case Qt::Key_Down:
            return VK_DOWN;
        case Qt::Key_Home:
            return VK_HOME;
        case Qt::Key_End:
            return VK_END;
        case Qt::Key_PageUp:
            return VK_PAGEUP;
        case Qt::Key_PageDown:
            return VK_PAGEDOWN;
        case Qt::Key_Insert:
            return VK_INSERT;
        case Qt::Key_Back:
            return VK_BROWSERBACK;
        case Qt::Key_Forward:
            return VK_BROWSERFORWARD;
        case Qt::Key_Delete:
            return VK_DELETE;
        case Qt::Key_Menu:
            return VK_CONTEXTMENU;
    }
    return 0;
}

// Ctrl and Alt letters as their letter, other keys with their printable character; modifiers
// alone have no code.
bool pm_key_codes(QKeyEvent* e, ULONG* vk_out, ULONG* ch_out, ULONG* kc_out)
{
    int key = e->key();
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta || key == Qt::Key_Alt)
        return false;
    Qt::KeyboardModifiers mods = e->modifiers();
    ULONG kc = (mods & Qt::ShiftModifier ? KC_SHIFT : 0) |
               (mods & Qt::ControlModifier ? KC_CTRL : 0) | (mods & Qt::AltModifier ? KC_ALT : 0);
    ULONG vk = virtual_key(key), ch = 0;
    if (key >= Qt::Key_A && key <= Qt::Key_Z && (mods & (Qt::ControlModifier | Qt::AltModifier)))
        ch = (mods & Qt::ShiftModifier ? 'A' : 'a') + (key - Qt::Key_A);
    else if (!e->text().isEmpty() && e->text().at(0).unicode() >= 0x20 &&
             e->text().at(0).unicode() != 0x7F)
        ch = e->text().at(0).unicode();
    if (!vk && !ch) return false;
    *vk_out = vk;
    *ch_out = ch;
    *kc_out = kc;
    return true;
}

// A key passed on to the window system (accelerators, then WM_CHAR).
void pm_key_press(HWND hwnd, QKeyEvent* e)
{
    if (e->key() == Qt::Key_Alt) {
        alt_alone = true;
        return;
    }
    alt_alone = false;
    ULONG vk = 0, ch = 0, kc = 0;
    if (pm_key_codes(e, &vk, &ch, &kc)) win_input_key(hwnd, vk, ch, kc);
}

void PmClient::keyPressEvent(QKeyEvent* e)
{
    pm_key_press(hwnd, e);
}

// Alt pressed and let go alone puts the menu bar in keyboard use.
void PmClient::keyReleaseEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Alt && alt_alone) {
        alt_alone = false;
        HWND frame = win_frame_of(hwnd);
        if (WinWindow* f = win_from_hwnd_quiet(frame); f && win_native && win_native->menu_key)
            win_native->menu_key(f, 0);
    }
}

// Colours come as application/x-color or as "#RRGGBB" text, fonts as "size.face" text.
static bool decode(const QMimeData* md, WinDropKind* kind, ULONG* rgb, std::string* font)
{
    if (!md) return false;
    if (md->hasColor()) {
        QColor c = qvariant_cast<QColor>(md->colorData());
        if (!c.isValid()) return false;
        *kind = WD_COLOR;
        *rgb = (ULONG)(c.rgb() & 0xFFFFFF);
        return true;
    }
    if (md->hasText()) return win_drop_parse_text(md->text().toStdString(), kind, rgb, font);
    return false;
}

// Whether a drag brings a colour or font a window can take.
bool pm_drop_accepts(const QMimeData* md)
{
    WinDropKind k;
    ULONG rgb;
    std::string font;
    return decode(md, &k, &rgb, &font);
}

// Sets the dropped colour or font on the window; Ctrl makes a colour the foreground's.
bool pm_drop_apply(HWND hwnd, const QMimeData* md, Qt::KeyboardModifiers mods)
{
    WinDropKind k;
    ULONG rgb = 0;
    std::string font;
    if (!decode(md, &k, &rgb, &font)) return false;
    return win_drop(hwnd, k, rgb, font, (mods & Qt::ControlModifier) != 0);
}

void PmClient::dragEnterEvent(QDragEnterEvent* e)
{
    if (pm_drop_accepts(e->mimeData())) e->acceptProposedAction();
}

void PmClient::dropEvent(QDropEvent* e)
{
    if (pm_drop_apply(hwnd, e->mimeData(), e->modifiers())) e->acceptProposedAction();
}
