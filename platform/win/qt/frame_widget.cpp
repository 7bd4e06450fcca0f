// The frame widget and its title bar: borders, system menu, buttons, colours and font from the
// presentation parameters, moving and sizing through the desktop.
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <QWindow>

#include "platform/dos.h"
#include "platform/win/qt/pm_qt.h"

// Without the desktop's decoration: the title bar and borders are the frame's own windows.
PmFrameWidget::PmFrameWidget(HWND frame) : QWidget(nullptr), hwnd(frame)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setProperty("pm_hwnd", (qulonglong)frame);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMouseTracking(true);
    setMinimumSize(1, 1);
}

// A child's rectangle, counted from the frame's bottom, as Qt's from its top.
void PmFrameWidget::place_child(WinWindow* w)
{
    auto* q = static_cast<QWidget*>(w->native);
    WinWindow* f = win_from_hwnd_quiet(hwnd);
    if (!q || !f) return;
    q->setGeometry(w->x, f->cy - w->y - w->cy, w->cx, w->cy);
}

// The border in the frame's active or inactive colour; white for a frame without a border.
void PmFrameWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    WinWindow* f = win_from_hwnd_quiet(hwnd);
    LONG c = win_prespar_rgb(hwnd, active ? PP_ACTIVECOLOR : PP_INACTIVECOLOR, true);
    QColor border =
        c >= 0 ? pm_rgb(c) : (active ? QColor(0x2c, 0x5a, 0x9a) : QColor(0xa0, 0xa0, 0xa0));
    p.fillRect(rect(), f && (f->fcf & (FCF_SIZEBORDER | FCF_BORDER | FCF_DLGBORDER))
                           ? border
                           : QColor(Qt::white));
}

// Tells the window system where the desktop put the frame and how big it made it.
void PmFrameWidget::report_geometry()
{
    WinWindow* f = win_from_hwnd_quiet(hwnd);
    if (!f || f->minimized) return;
    QRect g = geometry();
    // Where the display server places windows itself (Wayland), the position it reports is
    // not the window's; only the size is taken.
    static const bool placed_by_server = QGuiApplication::platformName().startsWith("wayland");
    if (placed_by_server) {
        win_native_moved(hwnd, f->x, f->y, g.width(), g.height());
        return;
    }
    win_native_moved(hwnd, g.x(), pm_screen_cy() - g.y() - g.height(), g.width(), g.height());
}

void PmFrameWidget::resizeEvent(QResizeEvent*)
{
    report_geometry();
}
void PmFrameWidget::moveEvent(QMoveEvent*)
{
    report_geometry();
}

// Minimised or maximised by the desktop, and activation: the title bar takes the colours.
void PmFrameWidget::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::WindowStateChange) {
        Qt::WindowStates s = windowState();
        win_native_state(hwnd, s & Qt::WindowMinimized, s & Qt::WindowMaximized);
    } else if (e->type() == QEvent::ActivationChange) {
        active = isActiveWindow();
        update();
        if (QWidget* t = pm_widget(WinWindowFromID(hwnd, FID_TITLEBAR))) t->update();
    }
    QWidget::changeEvent(e);
}

// The desktop's close request is the system menu's Schließen.
void PmFrameWidget::closeEvent(QCloseEvent* e)
{
    e->ignore();
    if (win_from_hwnd_quiet(hwnd))
        WinPostMsg(hwnd, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(0, TRUE));
}

// The edges of a sizing border under a point; none when the frame cannot be sized.
Qt::Edges PmFrameWidget::edges_at(QPointF p) const
{
    WinWindow* f = win_from_hwnd_quiet(hwnd);
    if (!f || !(f->fcf & FCF_SIZEBORDER) || f->maximized) return {};
    int b = win_native ? win_native->border : 4;
    Qt::Edges e;
    if (p.x() < b) e |= Qt::LeftEdge;
    if (p.x() >= width() - b) e |= Qt::RightEdge;
    if (p.y() < b) e |= Qt::TopEdge;
    if (p.y() >= height() - b) e |= Qt::BottomEdge;
    return e;
}

// A press on a border sizes the frame through the desktop, as its own borders would.
void PmFrameWidget::mousePressEvent(QMouseEvent* e)
{
    Qt::Edges edges = edges_at(e->position());
    if (edges && e->button() == Qt::LeftButton && windowHandle())
        windowHandle()->startSystemResize(edges);
}

// The sizing pointer of the edge or corner under the mouse.
void PmFrameWidget::mouseMoveEvent(QMouseEvent* e)
{
    Qt::Edges edges = edges_at(e->position());
    if ((edges & Qt::LeftEdge && edges & Qt::TopEdge) ||
        (edges & Qt::RightEdge && edges & Qt::BottomEdge))
        setCursor(Qt::SizeFDiagCursor);
    else if ((edges & Qt::RightEdge && edges & Qt::TopEdge) ||
             (edges & Qt::LeftEdge && edges & Qt::BottomEdge))
        setCursor(Qt::SizeBDiagCursor);
    else if (edges & (Qt::LeftEdge | Qt::RightEdge))
        setCursor(Qt::SizeHorCursor);
    else if (edges)
        setCursor(Qt::SizeVerCursor);
    else
        unsetCursor();
}

bool PmFrameWidget::event(QEvent* e)
{
    // Keys that no child took (the client has the focus normally) still reach the frame.
    if (e->type() == QEvent::KeyPress) {
        HWND client = WinWindowFromID(hwnd, FID_CLIENT);
        pm_key_press(client ? client : hwnd, static_cast<QKeyEvent*>(e));
        return true;
    }
    return QWidget::event(e);
}

// ---- title bar ----------------------------------------------------------------------------

PmTitleBar::PmTitleBar(HWND titlebar, QWidget* parent) : QWidget(parent), hwnd(titlebar)
{
    setAcceptDrops(true);
    show();
}

// The FCF_ flags of the title bar's frame.
static ULONG frame_flags(HWND titlebar)
{
    WinWindow* t = win_from_hwnd_quiet(titlebar);
    WinWindow* f = t ? win_from_hwnd_quiet(t->parent) : nullptr;
    return f ? f->fcf : 0;
}

// Whether the desktop has the title bar's frame active.
static bool frame_active(HWND titlebar)
{
    WinWindow* t = win_from_hwnd_quiet(titlebar);
    WinWindow* f = t ? win_from_hwnd_quiet(t->parent) : nullptr;
    return f && f->native && static_cast<PmFrameWidget*>(f->native)->active;
}

// The system menu's square at the left; empty without FCF_SYSMENU.
QRect PmTitleBar::sysmenu_rect() const
{
    return (frame_flags(hwnd) & FCF_SYSMENU) ? QRect(0, 0, height(), height()) : QRect();
}

// Buttons from the right: close, then maximise, then minimise.
QRect PmTitleBar::button_rect(int k) const
{
    ULONG fcf = frame_flags(hwnd);
    int h = height(), slot = 0;
    bool has[3] = {(fcf & FCF_MINBUTTON) != 0, (fcf & FCF_MAXBUTTON) != 0,
                   (fcf & FCF_SYSMENU) != 0};
    if (!has[k]) return QRect();
    for (int j = 2; j > k; j--)
        if (has[j]) slot++;
    return QRect(width() - (slot + 1) * h, 0, h, h);
}

// A colour of the presentation parameters (also inherited), else fallback.
static QColor param(HWND hwnd, ULONG id, QColor fallback)
{
    LONG c = win_prespar_rgb(hwnd, id, true);
    return c >= 0 ? pm_rgb(c) : fallback;
}

// The title centred between the system menu and the buttons, cut with ... when it is too long.
void PmTitleBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    bool on = frame_active(hwnd);
    QColor bg = on ? param(hwnd, PP_ACTIVECOLOR, QColor(0x2c, 0x5a, 0x9a))
                   : param(hwnd, PP_INACTIVECOLOR, QColor(0xb8, 0xb8, 0xb8));
    QColor fg = on ? param(hwnd, PP_ACTIVETEXTFGNDCOLOR, Qt::white)
                   : param(hwnd, PP_INACTIVETEXTFGNDCOLOR, QColor(0x40, 0x40, 0x40));
    QColor textbg =
        on ? param(hwnd, PP_ACTIVETEXTBGNDCOLOR, bg) : param(hwnd, PP_INACTIVETEXTBGNDCOLOR, bg);
    p.fillRect(rect(), bg);
    p.setFont(pm_window_font(hwnd, "9.WarpSans"));
    int left = sysmenu_rect().isNull() ? 4 : sysmenu_rect().right() + 4, right = width() - 4;
    for (int k = 0; k < 3; k++)
        if (!button_rect(k).isNull()) right = std::min(right, button_rect(k).left() - 4);
    WinWindow* t = win_from_hwnd_quiet(hwnd);
    QString title = QString::fromUtf8(t ? t->text.c_str() : "");
    QRect text_area(left, 0, std::max(right - left, 0), height());
    QString shown = p.fontMetrics().elidedText(title, Qt::ElideRight, text_area.width());
    QRect used =
        p.fontMetrics().boundingRect(text_area, Qt::AlignCenter | Qt::TextSingleLine, shown);
    if (textbg != bg) p.fillRect(used.adjusted(-2, 0, 2, 0), textbg);
    p.setPen(fg);
    p.drawText(text_area, Qt::AlignCenter | Qt::TextSingleLine, shown);
    // The system menu shows the frame's icon; the buttons their usual symbols.
    if (!sysmenu_rect().isNull()) {
        QRect r = sysmenu_rect().adjusted(3, 3, -3, -3);
        WinWindow* f = t ? win_from_hwnd_quiet(t->parent) : nullptr;
        QImage icon = f ? pm_pointer_image(win_pointer(f->icon)) : QImage();
        if (!icon.isNull())
            p.drawImage(r, icon);
        else
            p.fillRect(r.adjusted(2, r.height() / 2 - 1, -2, -(r.height() / 2 - 1)), fg);
    }
    p.setPen(QPen(fg, 1.5));
    for (int k = 0; k < 3; k++) {
        QRect r = button_rect(k).adjusted(6, 6, -6, -6);
        if (r.isNull() || r.width() <= 0) continue;
        if (k == 0) p.drawLine(r.bottomLeft(), r.bottomRight());
        if (k == 1) p.drawRect(r);
        if (k == 2) {
            p.drawLine(r.topLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomLeft());
        }
    }
}

// By PmFrameText, German first.
static const char* const frame_texts[][LANGUAGE_COUNT] = {
    {"&Wiederherstellen", "&Restore"}, {"&Verschieben", "&Move"},    {"&Größe ändern", "&Size"},
    {"Mi&nimieren", "Mi&nimize"},      {"Ma&ximieren", "Ma&ximize"}, {"&Schließen", "&Close"},
    {"Systemmenü", "System menu"},
};

QString pm_frame_text(PmFrameText text, bool mnemonic)
{
    QString shown = QString::fromUtf8(frame_texts[text][DosQueryLanguage()]);
    return mnemonic ? shown : shown.remove('&');
}

// The system menu below its square; each entry posts its SC_ command to the frame.
void PmTitleBar::show_system_menu()
{
    WinWindow* t = win_from_hwnd_quiet(hwnd);
    WinWindow* f = t ? win_from_hwnd_quiet(t->parent) : nullptr;
    if (!f) return;
    HWND frame = f->hwnd;
    auto* m = new QMenu(this);
    m->setAttribute(Qt::WA_DeleteOnClose);
    struct Entry {
        int text;  // a PmFrameText, -1 for the separator
        USHORT sc;
        bool on;
    } entries[] = {
        {PM_TEXT_RESTORE, SC_RESTORE, f->minimized || f->maximized},
        {PM_TEXT_MOVE, SC_MOVE, !f->maximized},
        {PM_TEXT_SIZE, SC_SIZE, (f->fcf & FCF_SIZEBORDER) && !f->maximized},
        {PM_TEXT_MINIMIZE, SC_MINIMIZE, (f->fcf & FCF_MINBUTTON) && !f->minimized},
        {PM_TEXT_MAXIMIZE, SC_MAXIMIZE, (f->fcf & FCF_MAXBUTTON) && !f->maximized},
        {-1, 0, false},
        {PM_TEXT_CLOSE, SC_CLOSE, true},
    };
    for (const Entry& e : entries) {
        if (e.text < 0) {
            m->addSeparator();
            continue;
        }
        QAction* a = m->addAction(pm_frame_text((PmFrameText)e.text, true));
        a->setEnabled(e.on);
        a->setData((int)e.sc);
        USHORT sc = e.sc;
        QObject::connect(a, &QAction::triggered, [frame, sc] {
            if (win_from_hwnd_quiet(frame))
                WinPostMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(sc), MPFROM2SHORT(CMDSRC_MENU, TRUE));
        });
    }
    m->setProperty("pm_hwnd", (qulonglong)WinWindowFromID(frame, FID_SYSMENU));
    if (pm_current_popup) pm_current_popup->close();
    pm_current_popup = m;
    m->popup(mapToGlobal(sysmenu_rect().bottomLeft() + QPoint(0, 1)));
}

// A press on a button is remembered until the release; elsewhere it goes to the title bar's
// procedure.
void PmTitleBar::mousePressEvent(QMouseEvent* e)
{
    pressed_button = -1;
    moving = false;
    press_at = e->position();
    if (e->button() != Qt::LeftButton) return;
    if (sysmenu_rect().contains(e->position().toPoint())) {
        show_system_menu();
        return;
    }
    for (int k = 0; k < 3; k++)
        if (!button_rect(k).isNull() && button_rect(k).contains(e->position().toPoint()))
            pressed_button = k;
    if (pressed_button < 0) pm_mouse(hwnd, this, e, WME_DOWN);
}

// Dragging the title moves the frame through the desktop.
void PmTitleBar::mouseMoveEvent(QMouseEvent* e)
{
    if (!(e->buttons() & Qt::LeftButton) || pressed_button >= 0 || moving) return;
    if ((e->position() - press_at).manhattanLength() < QApplication::startDragDistance()) return;
    moving = true;
    if (window()->windowHandle()) window()->windowHandle()->startSystemMove();
}

// A button acts when it is let go over it, as buttons do.
void PmTitleBar::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return;
    int k = pressed_button;
    pressed_button = -1;
    if (k >= 0) {
        if (!button_rect(k).contains(e->position().toPoint())) return;
        WinWindow* t = win_from_hwnd_quiet(hwnd);
        WinWindow* f = t ? win_from_hwnd_quiet(t->parent) : nullptr;
        if (!f) return;
        USHORT sc = k == 2   ? SC_CLOSE
                    : k == 0 ? SC_MINIMIZE
                             : (f->maximized ? SC_RESTORE : SC_MAXIMIZE);
        WinPostMsg(f->hwnd, WM_SYSCOMMAND, MPFROMSHORT(sc), MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
        return;
    }
    pm_mouse(hwnd, this, e, WME_UP);
}

// A double click on the title maximises or restores, through the title bar's procedure.
void PmTitleBar::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (sysmenu_rect().contains(e->position().toPoint())) {
        WinWindow* t = win_from_hwnd_quiet(hwnd);
        if (t)
            WinPostMsg(t->parent, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE),
                       MPFROM2SHORT(CMDSRC_MENU, TRUE));
        return;
    }
    for (int k = 0; k < 3; k++)
        if (!button_rect(k).isNull() && button_rect(k).contains(e->position().toPoint())) {
            pressed_button = k;
            return;
        }
    pm_mouse(hwnd, this, e, WME_DBLCLK);
}

void PmTitleBar::dragEnterEvent(QDragEnterEvent* e)
{
    if (pm_drop_accepts(e->mimeData())) e->acceptProposedAction();
}

void PmTitleBar::dropEvent(QDropEvent* e)
{
    if (pm_drop_apply(hwnd, e->mimeData(), e->modifiers())) e->acceptProposedAction();
}
