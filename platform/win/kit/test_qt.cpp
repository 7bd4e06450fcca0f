// Test entry points: input through the desktop's event paths, drops, read-back of what is shown.
#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTimer>
#include <QWindow>

#include <cstring>

#include "platform/win/qt/pm_access_qt.h"
#include "platform/win/qt/pm_qt.h"
#include "platform/win/kit/win_test.h"

// The entry points through which the desktop delivers input (Qt's own test tools use them).
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button,
                                      QEvent::Type type, Qt::KeyboardModifiers mods, int timestamp);
// Takes a QWindow, not a widget: Qt itself finds the widget with the focus, so win_test_key sets
// that first.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text, bool autorep, ushort count);

// A clock of its own for mouse events, in milliseconds. Qt tells double clicks by these values, so
// a test can move time on without waiting.
static int timestamp = 1000;
// The buttons down now, kept between calls because each event must state them.
static Qt::MouseButtons held;

// Whether the procedure now running got a posted message (read for message-sequence tests).
BOOL win_test_posted(void)
{
    // Reading clears the mark, so asking twice while one message is handled gives FALSE the second
    // time.
    bool p = win_posted_call;
    win_posted_call = false;
    return p;
}

BOOL win_test_process(void)
{
    // Until three rounds in a row find neither events nor messages.
    for (int i = 0, idle = 0; i < 5000 && idle < 3; i++) {
        QCoreApplication::processEvents();
        // processEvents alone may leave objects given to deleteLater alive; this deletes them now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A message can cause events and an event messages, so one quiet round proves little. The
        // limit of 5000 rounds ends the loop for a program that keeps posting to itself.
        idle = win_queue_dispatch_pending() ? 0 : idle + 1;
    }
    // Tells whether WM_QUIT waits, not whether anything was processed.
    return win_queue_has_quit();
}

BOOL win_test_process_for(ULONG msec)
{
    QElapsedTimer t;
    t.start();
    while ((ULONG)t.elapsed() < msec) {
        // At most 5 ms for events at a time, so PM messages get their turn while the time runs.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        win_queue_dispatch_pending();
    }
    // A last full run, so the caller finds the program at rest.
    return win_test_process();
}

// The top-level window showing hwnd and the Qt point of PM (x, y) of hwnd inside it.
static QWindow* locate(HWND hwnd, LONG x, LONG y, QPointF* local)
{
    QWidget* w = pm_widget(hwnd);
    WinWindow* rec = win_from_hwnd_quiet(hwnd);
    if (!w || !rec) return nullptr;
    QPoint p = pm_to_qt(x, y, w->height());
    QWidget* top = w->window();
    // A window not shown yet may have no QWindow; winId makes Qt create it.
    if (!top->windowHandle()) top->winId();
    *local = QPointF(w->mapTo(top, p));
    return top->windowHandle();
}

static Qt::MouseButton qt_button(ULONG b)
{
    return b == 2 ? Qt::RightButton : Qt::LeftButton;
}

static void send_mouse(QWindow* win, QPointF local, Qt::MouseButton button, QEvent::Type type)
{
    // Updated before sending, because Qt expects the button among those held for a press and no
    // longer among them for a release.
    if (type == QEvent::MouseButtonPress) held |= button;
    if (type == QEvent::MouseButtonRelease) held &= ~button;
    QPointF global = win->mapToGlobal(local);
    // A move names no button of its own; a drag shows only in the held ones.
    qt_handleMouseEvent(win, local, global, held, type == QEvent::MouseMove ? Qt::NoButton : button,
                        type, QGuiApplication::keyboardModifiers(), ++timestamp);
    QCoreApplication::processEvents();
}

BOOL win_test_move(HWND hwnd, LONG x, LONG y)
{
    QPointF local;
    QWindow* win = locate(hwnd, x, y, &local);
    if (!win) return FALSE;
    send_mouse(win, local, Qt::NoButton, QEvent::MouseMove);
    return TRUE;
}

// Moves to the point, far enough in time from any earlier click for the first press not to be
// taken for the second half of a double click.
static void approach(QWindow* win, QPointF local)
{
    timestamp += QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100;
    send_mouse(win, local, Qt::NoButton, QEvent::MouseMove);
}

static BOOL click_times(HWND hwnd, LONG x, LONG y, ULONG button, int times)
{
    QPointF local;
    QWindow* win = locate(hwnd, x, y, &local);
    if (!win) return FALSE;
    approach(win, local);
    // With times 2 the second press follows two ticks after the first at the same point, which Qt
    // takes for a double click.
    for (int i = 0; i < times; i++) {
        send_mouse(win, local, qt_button(button), QEvent::MouseButtonPress);
        send_mouse(win, local, qt_button(button), QEvent::MouseButtonRelease);
    }
    return TRUE;
}

BOOL win_test_click(HWND hwnd, LONG x, LONG y, ULONG button)
{
    return click_times(hwnd, x, y, button, 1);
}

BOOL win_test_double_click(HWND hwnd, LONG x, LONG y, ULONG button)
{
    return click_times(hwnd, x, y, button, 2);
}

BOOL win_test_drag(HWND hwnd, LONG x0, LONG y0, LONG x1, LONG y1, ULONG button)
{
    QPointF a, b;
    QWindow* win = locate(hwnd, x0, y0, &a);
    // Both ends are found before anything is sent, so a failure leaves no button held.
    if (!win || !locate(hwnd, x1, y1, &b)) return FALSE;
    approach(win, a);
    send_mouse(win, a, qt_button(button), QEvent::MouseButtonPress);
    // Moves in quarters: a drag from 0 to 100 passes 25, 50 and 75, so the program sees movement
    // on the way and not just a jump.
    for (int i = 1; i <= 4; i++)
        send_mouse(win, a + (b - a) * (i / 4.0), Qt::NoButton, QEvent::MouseMove);
    send_mouse(win, b, qt_button(button), QEvent::MouseButtonRelease);
    return TRUE;
}

BOOL win_test_key(HWND hwnd, ULONG vk, ULONG ch, ULONG kc)
{
    // Without a window the key goes where the desktop sends it: an open popup menu first.
    QWidget* target = hwnd                                ? pm_widget(hwnd)
                      : QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                          : QApplication::focusWidget();
    if (!target) return FALSE;
    QWidget* top = target->window();
    // The key is delivered to the window, so the target needs the focus, and its window must be
    // active for that.
    top->activateWindow();
    target->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    Qt::KeyboardModifiers mods = (kc & KC_CTRL ? Qt::ControlModifier : Qt::NoModifier) |
                                 (kc & KC_ALT ? Qt::AltModifier : Qt::NoModifier) |
                                 (kc & KC_SHIFT ? Qt::ShiftModifier : Qt::NoModifier);
    // Keys without a character, as the desktop reports them.
    static const struct {
        ULONG vk;
        int key;
    } named[] = {
        {VK_ESC, Qt::Key_Escape},    {VK_NEWLINE, Qt::Key_Return},
        {VK_TAB, Qt::Key_Tab},       {VK_BACKSPACE, Qt::Key_Backspace},
        {VK_HOME, Qt::Key_Home},     {VK_ALT, Qt::Key_Alt},
        {VK_LEFT, Qt::Key_Left},     {VK_UP, Qt::Key_Up},
        {VK_RIGHT, Qt::Key_Right},   {VK_DOWN, Qt::Key_Down},
        {VK_DELETE, Qt::Key_Delete}, {VK_CONTEXTMENU, Qt::Key_Menu},
    };
    int key = 0;
    QString text;
    // The code is looked for here first, then among the function keys, and only then taken from
    // ch.
    for (const auto& n : named)
        if (n.vk == vk && vk) key = n.key;
    if (vk >= VK_F1 && vk <= VK_F12)
        key = Qt::Key_F1 + (int)(vk - VK_F1);
    else if (!key && ch) {
        QChar c((char16_t)ch);
        // Letters count on from Key_A, so 'c' gives Key_C; other characters use their own code, so
        // '5' gives 0x35.
        key = c.isLetter() ? Qt::Key_A + (c.toLower().unicode() - 'a') : c.toUpper().unicode();
        if (!(kc & KC_CTRL)) text = QString(c);
        // With Ctrl a letter's text is its control character, as keyboards send it: Ctrl+C gives
        // 99 - 97 + 1 = 3. Other characters get no text with Ctrl.
        if (kc & KC_CTRL && c.isLetter())
            text = QString(QChar((char16_t)(c.toLower().unicode() - 'a' + 1)));
    }
    if (!key) return FALSE;
    // Delivered to the window with the focus, as the desktop delivers keys.
    QWindow* win = top->windowHandle();
    if (!win) return FALSE;
    qt_handleKeyEvent(win, QEvent::KeyPress, key, mods, text, false, 1);
    qt_handleKeyEvent(win, QEvent::KeyRelease, key, mods, text, false, 1);
    QCoreApplication::processEvents();
    return TRUE;
}

// Owns md and deletes it on each way out, so callers must not touch it afterwards.
static BOOL drop(HWND hwnd, LONG x, LONG y, QMimeData* md, bool ctrl)
{
    QWidget* w = pm_widget(hwnd);
    if (!w) {
        delete md;
        return FALSE;
    }
    QPoint p = pm_to_qt(x, y, w->height());
    Qt::KeyboardModifiers mods = ctrl ? Qt::ControlModifier : Qt::NoModifier;
    QDragEnterEvent enter(p, Qt::CopyAction, md, Qt::LeftButton, mods);
    QApplication::sendEvent(w, &enter);
    BOOL ok = FALSE;
    // A drop follows only where the enter event was accepted, as in a real drag. The result is the
    // widget's answer to the drop itself.
    if (enter.isAccepted()) {
        QDropEvent dropped(QPointF(p), Qt::CopyAction, md, Qt::LeftButton, mods);
        QApplication::sendEvent(w, &dropped);
        ok = dropped.isAccepted();
    }
    delete md;
    return ok;
}

BOOL win_test_drop_color(HWND hwnd, LONG x, LONG y, ULONG rgb, BOOL fCtrl, BOOL fAsText)
{
    auto* md = new QMimeData;
    // As text the colour is six hex digits, so 0xFF8000 becomes "#FF8000"; the top byte is masked
    // off.
    if (fAsText)
        md->setText(QString::asprintf("#%06X", (unsigned)(rgb & 0xFFFFFF)));
    else
        md->setColorData(pm_rgb(rgb));
    return drop(hwnd, x, y, md, fCtrl);
}

BOOL win_test_drop_font(HWND hwnd, LONG x, LONG y, PCSZ pszFont)
{
    auto* md = new QMimeData;
    md->setText(QString::fromUtf8(pszFont));
    return drop(hwnd, x, y, md, false);
}

BOOL win_test_theme_change(HWND hwnd)
{
    QWidget* w = pm_widget(hwnd);
    if (!w) return FALSE;
    QEvent theme(QEvent::ThemeChange), palette(QEvent::ApplicationPaletteChange);
    QApplication::sendEvent(w, &theme);
    QApplication::sendEvent(w, &palette);
    // The application's palette really changes here and stays changed, so later tests in the same
    // process run with this window colour.
    QPalette pal = QApplication::palette();
    pal.setColor(QPalette::Window, QColor(0x12, 0x34, 0x56));
    QApplication::setPalette(pal);
    QCoreApplication::processEvents();
    return TRUE;
}

// The popup menu now shown is a widget of its own, made for that showing.
static QImage shown_image(HWND hwnd)
{
    QMenu* popup = pm_current_popup;
    // The popup carries the handle of the menu it shows. Other windows, and menus not open now,
    // are taken from their own widget.
    bool is_popup = popup && popup->isVisible() && popup->property("pm_hwnd").toULongLong() == hwnd;
    QWidget* w = is_popup ? popup : pm_widget(hwnd);
    if (!w) return QImage();
    return w->grab().toImage();
}

LONG win_test_pixel(HWND hwnd, LONG x, LONG y)
{
    QWidget* w = pm_widget(hwnd);
    QImage img = shown_image(hwnd);
    if (img.isNull() || x < 0 || y < 0 || x >= w->width() || y >= w->height()) return -1;
    qreal dpr = img.devicePixelRatio();
    QPoint q = pm_to_qt(x, y, w->height());
    // On a scaled display one PM pixel covers several image pixels, so the middle one is read: at
    // scale 2, x 10 reads column 21. Masking off the alpha keeps a colour from looking like the -1
    // for failure.
    return (LONG)(img.pixel((int)(q.x() * dpr + dpr / 2), (int)(q.y() * dpr + dpr / 2)) & 0xFFFFFF);
}

BOOL win_test_image(HWND hwnd, LONG* pcx, LONG* pcy, ULONG* pbuf, ULONG cbuf)
{
    QWidget* w = pm_widget(hwnd);
    if (!w) return FALSE;
    LONG cx = w->width(), cy = w->height();
    if (pcx) *pcx = cx;
    if (pcy) *pcy = cy;
    // Without a buffer the call only gives the size, so a test can ask first and allocate then.
    if (!pbuf) return TRUE;
    // cbuf counts pixels, not bytes.
    if (cbuf < (ULONG)(cx * cy)) return FALSE;
    QImage img = shown_image(hwnd);
    qreal dpr = img.devicePixelRatio();
    for (LONG y = 0; y < cy; y++)
        for (LONG x = 0; x < cx; x++) {
            // Rows go into the buffer from the bottom up, so pbuf[0] is the lower left pixel.
            QPoint q = pm_to_qt(x, y, cy);
            pbuf[y * cx + x] =
                img.pixel((int)(q.x() * dpr + dpr / 2), (int)(q.y() * dpr + dpr / 2)) & 0xFFFFFF;
        }
    return TRUE;
}

BOOL win_test_save_png(HWND hwnd, PCSZ pszFile)
{
    QImage img = shown_image(hwnd);
    return !img.isNull() && pszFile && img.save(QString::fromUtf8(pszFile), "PNG");
}

LONG win_test_menu_rows(HWND hwndMenu)
{
    auto* bar = dynamic_cast<PmMenuBar*>(pm_widget(hwndMenu));
    if (!bar) return 0;
    int rows;
    // Laid out anew for the present width, so the count fits what the bar shows now.
    bar->layout(bar->width(), &rows);
    return rows;
}

BOOL win_test_menu_item_rect(HWND hwndMenu, ULONG id, RECTL* prcl)
{
    auto* bar = dynamic_cast<PmMenuBar*>(pm_widget(hwndMenu));
    if (!bar || !prcl) return FALSE;
    int rows;
    for (auto& [iid, r] : bar->layout(bar->width(), &rows))
        if (iid == id) {
            *prcl = RECTL{r.left(), bar->height() - r.top() - r.height(), r.left() + r.width(),
                          bar->height() - r.top()};
            return TRUE;
        }
    return FALSE;
}

static RECTL to_pm_screen(QRect g)
{
    // Turns the rectangle over at the screen's height: on a screen 768 high, a popup at top 100
    // and 50 high spans 618 to 668.
    LONG sh = pm_screen_cy();
    return RECTL{g.left(), sh - g.top() - g.height(), g.left() + g.width(), sh - g.top()};
}

HWND win_test_popup(RECTL* prclScreen)
{
    QMenu* m = pm_current_popup;
    if (!m || !m->isVisible()) return 0;
    if (prclScreen) *prclScreen = to_pm_screen(m->geometry());
    return (HWND)m->property("pm_hwnd").toULongLong();
}

BOOL win_test_popup_item_rect(ULONG id, RECTL* prclScreen)
{
    QMenu* m = pm_current_popup;
    // Only the popup on the screen is searched; without a visible one there is no action and the
    // call fails.
    QAction* a = m && m->isVisible() ? pm_menu_action(m, (USHORT)id) : nullptr;
    if (!a || !prclScreen) return FALSE;
    QRect r = m->actionGeometry(a);
    *prclScreen = to_pm_screen(QRect(m->mapToGlobal(r.topLeft()), r.size()));
    return TRUE;
}

BOOL win_test_popup_choose(ULONG id)
{
    QMenu* m = pm_current_popup;
    QAction* a = m && m->isVisible() ? pm_menu_action(m, (USHORT)id) : nullptr;
    if (!a) return FALSE;
    QWindow* win = m->windowHandle();
    if (!win) return FALSE;
    QPointF p = QPointF(m->actionGeometry(a).center());
    // Well after the last event, so the press is not joined to an earlier click.
    timestamp += 1000;
    // The pointer arrives over the item before the press, as it does for a user.
    send_mouse(win, p, Qt::NoButton, QEvent::MouseMove);
    send_mouse(win, p, Qt::LeftButton, QEvent::MouseButtonPress);
    send_mouse(win, p, Qt::LeftButton, QEvent::MouseButtonRelease);
    return TRUE;
}

// ---- Message boxes: the last one shown, and the answer for the next -------------------------

namespace {
// Holds for one box only; 0 means that no answer waits.
ULONG msgbox_answer = 0;
// The last box alone is kept, with its button names joined by '|' in the order the box was given
// them.
struct LastBox {
    std::string text, caption, buttons;
    ULONG style = 0;
} last_box;
}  // namespace

// Presses a button as the user does: press and release over its middle.
static void press_button(QAbstractButton* b)
{
    QPointF mid(b->width() / 2.0, b->height() / 2.0);
    QPointF global = b->mapToGlobal(mid);
    // The press lists the left button as held, the release lists none; Qt buttons go by this.
    QMouseEvent down(QEvent::MouseButtonPress, mid, global, Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QMouseEvent up(QEvent::MouseButtonRelease, mid, global, Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(b, &down);
    QApplication::sendEvent(b, &up);
}

// Records the box and, when an answer waits, presses its button once the box's loop runs.
static void box_shown(const PmShownBox& shown)
{
    std::string names;
    for (const auto& [qb, id] : *shown.buttons) {
        if (!names.empty()) names += '|';
        names += win_msgbox_button_text(id);
    }
    last_box = LastBox{shown.text, shown.caption, names, shown.style};
    if (ULONG want = msgbox_answer) {
        // Taken back before the press, so a second box opened by the program is not answered as
        // well.
        msgbox_answer = 0;
        // The box is the timer's context, so nothing fires once it is gone. The list is copied
        // because the lambda runs after this call has returned.
        QTimer::singleShot(0, shown.box, [buttons = *shown.buttons, want] {
            // An answer the box has no button for presses nothing, and the box stays open.
            for (const auto& [qb, id] : buttons)
                if (id == want) press_button(qb);
        });
    }
}

// Linked into a test, the kit watches every box from the start.
[[maybe_unused]] static const bool watching_boxes = (pm_box_watch = box_shown, true);

void win_test_answer_msgbox(ULONG mbid)
{
    msgbox_answer = mbid;
}

static void copy(const std::string& s, PSZ buf, ULONG cb)
{
    if (!buf || !cb) return;
    size_t n = std::min<size_t>(s.size(), cb - 1);
    memcpy(buf, s.data(), n);
    buf[n] = 0;
}

BOOL win_test_last_msgbox(PSZ pszText, ULONG cchText, PSZ pszCaption, ULONG cchCaption,
                          ULONG* pflStyle, PSZ pszButtons, ULONG cchButtons)
{
    // Before the first box the buffers are left as they were.
    if (last_box.buttons.empty()) return FALSE;
    copy(last_box.text, pszText, cchText);
    copy(last_box.caption, pszCaption, cchCaption);
    copy(last_box.buttons, pszButtons, cchButtons);
    if (pflStyle) *pflStyle = last_box.style;
    return TRUE;
}

BOOL win_test_is_enabled(HWND hwnd)
{
    QWidget* w = pm_widget(hwnd);
    // Widget and record must agree, so a state that reached only one of them gives FALSE.
    return w && w->isEnabled() && WinIsWindowEnabled(hwnd);
}

BOOL win_test_set_pointer_pos(LONG x, LONG y)
{
    // PM's y 0 is the lowest row of pixels, which is 767 for Qt on a screen 768 high.
    QCursor::setPos(QPoint(x, pm_screen_cy() - 1 - y));
    return TRUE;
}

HPOINTER win_test_shown_pointer(void)
{
    return win_shown_pointer();
}

BOOL win_test_pointer_hotspot(HPOINTER hptr, POINTL* pptl)
{
    const WinPointer* p = win_pointer(hptr);
    if (!p || !pptl) return FALSE;
    *pptl = POINTL{p->xhot, p->yhot};
    return TRUE;
}

LONG win_test_pointer_pixel(HPOINTER hptr, LONG x, LONG y)
{
    QImage img = pm_pointer_image(win_pointer(hptr));
    if (img.isNull() || x < 0 || y < 0 || x >= img.width() || y >= img.height()) return -1;
    QRgb c = img.pixel(x, img.height() - 1 - y);
    // A transparent pixel gives -1, the same as a point outside the image.
    return qAlpha(c) ? (LONG)(c & 0xFFFFFF) : -1;
}

BOOL win_test_frame_title(HWND hwndFrame, PSZ pszTitle, ULONG cch)
{
    QWidget* w = pm_widget(hwndFrame);
    if (!w) return FALSE;
    copy(w->windowTitle().toStdString(), pszTitle, cch);
    return TRUE;
}

BOOL win_test_frame_has_icon(HWND hwndFrame)
{
    QWidget* w = pm_widget(hwndFrame);
    return w && !w->windowIcon().isNull();
}

ULONG win_test_beep_count(void)
{
    return pm_beeps;
}

BOOL win_test_close_request(HWND hwndFrame)
{
    QWidget* w = pm_widget(hwndFrame);
    if (!w || !w->windowHandle()) return FALSE;
    // Closes through the window, so the program gets the request it would get from the desktop.
    // TRUE means delivered; the program may still keep the frame open.
    w->windowHandle()->close();
    QCoreApplication::processEvents();
    return TRUE;
}

BOOL win_test_titlebar_button(HWND hwndFrame, ULONG sc)
{
    HWND tb = WinWindowFromID(hwndFrame, FID_TITLEBAR);
    auto* t = dynamic_cast<PmTitleBar*>(pm_widget(tb));
    if (!t) return FALSE;
    WinWindow* f = win_from_hwnd_quiet(hwndFrame);
    // The places in the title bar: 0 minimise, 1 maximise or restore, 2 close.
    int k = sc == SC_MINIMIZE ? 0 : sc == SC_CLOSE ? 2 : 1;
    // The middle button does one thing at a time, so SC_RESTORE needs a maximised frame and
    // SC_MAXIMIZE one that is not.
    if (k == 1 && f && ((sc == SC_RESTORE) != f->maximized)) return FALSE;
    QRect r = t->button_rect(k);
    if (r.isNull()) return FALSE;
    QPoint c = r.center();
    // The button's middle is in Qt coordinates and win_test_click wants PM ones: in a bar 20 high,
    // y 9 becomes 10.
    return win_test_click(tb, c.x(), t->height() - 1 - c.y(), 1);
}

BOOL win_test_desktop_resize(HWND hwndFrame, LONG cx, LONG cy)
{
    QWidget* w = pm_widget(hwndFrame);
    if (!w || !w->isWindow()) return FALSE;
    // Resizes the widget behind WinSetWindowPos's back, as a user pulling the border would.
    w->resize(cx, cy);
    QCoreApplication::processEvents();
    return TRUE;
}

LONG win_test_cursor(HWND hwnd, POINTL* pptlHot)
{
    QWidget* w = pm_widget(hwnd);
    if (!w) return -1;
    QCursor c = w->cursor();
    // Maps the shape back to its SPTR number. A program's own pointer gives 0, with its hot spot
    // turned to count from the bottom; a shape not listed gives -1.
    switch (c.shape()) {
        case Qt::ArrowCursor:
            return SPTR_ARROW;
        case Qt::WaitCursor:
            return SPTR_WAIT;
        case Qt::IBeamCursor:
            return SPTR_TEXT;
        case Qt::SizeAllCursor:
            return SPTR_MOVE;
        case Qt::SizeFDiagCursor:
            return SPTR_SIZE;
        case Qt::ForbiddenCursor:
            return SPTR_ILLEGAL;
        case Qt::BitmapCursor:
            if (pptlHot) {
                // Without a pixmap to measure, a height of 32 is taken, the size WinQuerySysValue
                // reports for pointers.
                int h = c.pixmap().isNull() ? 32 : c.pixmap().height();
                *pptlHot = POINTL{c.hotSpot().x(), h - 1 - c.hotSpot().y()};
            }
            return 0;
        default:
            return -1;
    }
}

ULONG win_test_accessible_lists(void)
{
    return static_cast<ULONG>(pm_access_item_lists());
}
