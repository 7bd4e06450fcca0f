// The native table on Qt: the application, the event loop, frames and their parts, pointers,
// beeps and the orderly end of the process.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <QWindow>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/dos.h"
#include "platform/dos/dos_handlers.h"
#include "platform/gpi/gpi_surface.h"
#include "platform/win/qt/pm_access_qt.h"
#include "platform/win/qt/pm_qt.h"

std::atomic<ULONG> pm_beeps{0};
static QAbstractEventDispatcher* dispatcher = nullptr;

// The screen's height: window positions count upward from its bottom, Qt's downward.
LONG pm_screen_cy()
{
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 768;
}

// A colour given as 0xRRGGBB.
QColor pm_rgb(ULONG rgb)
{
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// The font a window's presentation parameters name (also inherited); else fallback.
QFont pm_window_font(HWND hwnd, const char* fallback)
{
    std::string name = win_prespar_text(hwnd, PP_FONTNAMESIZE, true);
    return gpi_font_from_name(name.empty() ? fallback : name.c_str());
}

// A pointer or icon as an image: its PNG when it has one, else its 32 x 32 pixels.
QImage pm_pointer_image(const WinPointer* p)
{
    if (!p) return QImage();
    if (p->png) return QImage::fromData(p->png, (int)p->cbpng);
    QImage img(32, 32, QImage::Format_ARGB32);
    for (int r = 0; r < 32; r++)
        for (int c = 0; c < 32; c++)
            img.setPixel(c, r, p->pixels.empty() ? 0 : p->pixels[r * 32 + c]);
    return img;
}

// The widget that shows a window; null for one not shown (yet) or gone.
QWidget* pm_widget(HWND hwnd)
{
    WinWindow* w = win_from_hwnd_quiet(hwnd);
    return w ? static_cast<QWidget*>(w->native) : nullptr;
}

static void beep_now(ULONG, ULONG)
{
    // The display server takes no pitch or length; its bell is what there is.
    QMetaObject::invokeMethod(
        qApp,
        [] {
            QApplication::beep();
            pm_beeps++;
        },
        Qt::QueuedConnection);
}

// Ends the process on the Qt thread once what was queued before has run; the wake-up lets a
// waiting event loop see the call.
static void exit_now(ULONG code)
{
    QMetaObject::invokeMethod(
        qApp,
        [code] {
            fflush(nullptr);
            std::_Exit((int)code);
        },
        Qt::QueuedConnection);
    if (dispatcher) dispatcher->wakeUp();
}

// Starts Qt, or takes the QApplication a test made. False without a display unless boxes are
// answered at once (batch runs), which then draw offscreen.
static bool start()
{
    if (!qApp) {
        // An empty variable names no display.
        auto set = [](const char* name) {
            const char* value = getenv(name);
            return value && *value;
        };
        bool display = set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
        if (!display) {
            // Batch runs need no screen; everything else does.
            if (!win_no_wait()) return false;
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        }
        static int argc = 1;
        static char name[] = "karu3";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        // Qt's own texts (standard buttons, its dialogs) in German as the program's are;
        // English is Qt's own language.
        if (DosQueryLanguage() == LANGUAGE_GERMAN) {
            auto* qt_texts = new QTranslator(qApp);
            if (qt_texts->load(QLocale(QLocale::German), "qtbase", "_",
                               QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
                QCoreApplication::installTranslator(qt_texts);
        }
    }
    QApplication::setQuitOnLastWindowClosed(false);
    dispatcher = QAbstractEventDispatcher::instance(qApp->thread());
    win_dpr = qApp->devicePixelRatio();
    dos_set_beep_handler(beep_now);
    dos_set_exit_handler(exit_now);
    pm_access_start();
    return true;
}

// One turn of the event loop; the widgets of destroyed windows are deleted in it, not only when
// the loop next returns to Qt.
static void process(bool wait)
{
    QCoreApplication::processEvents(wait ? QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Wakes a loop waiting in process(): a message was posted from another thread.
static void wake()
{
    if (dispatcher) dispatcher->wakeUp();
}

static void screen_size(LONG* cx, LONG* cy)
{
    QScreen* s = QGuiApplication::primaryScreen();
    *cx = s ? s->geometry().width() : 1024;
    *cy = s ? s->geometry().height() : 768;
}

// A frame becomes a top-level widget, its title bar and menu bar children of it.
static void frame_create(WinWindow* f)
{
    auto* fw = new PmFrameWidget(f->hwnd);
    f->native = fw;
    for (HWND k : f->children) {
        WinWindow* c = win_from_hwnd_quiet(k);
        if (!c) continue;
        if (c->kind == WK_TITLEBAR) c->native = new PmTitleBar(k, fw);
        if (c->kind == WK_MENU && c->id == FID_MENU) c->native = new PmMenuBar(k, fw);
    }
    fw->setWindowTitle(QString::fromUtf8(f->text.c_str()));
    if (const WinPointer* p = win_pointer(f->icon))
        fw->setWindowIcon(QIcon(QPixmap::fromImage(pm_pointer_image(p))));
    fw->setGeometry(f->x, pm_screen_cy() - f->y - f->cy, f->cx, f->cy);
}

// A frame's client gets a widget; its surface's drawings are shown through a queued update, as
// they may come from any thread.
static void window_created(WinWindow* w)
{
    WinWindow* p = win_from_hwnd_quiet(w->parent);
    if (!p || !p->native || w->kind != WK_PLAIN || p->kind != WK_FRAME) return;
    auto* c = new PmClient(w->hwnd, static_cast<QWidget*>(p->native));
    w->native = c;
    QPointer<PmClient> ptr(c);
    gpi_surface_set_drawn_callback(*w->surface, [ptr](const QRect& r) {
        QMetaObject::invokeMethod(
            qApp,
            [ptr, r] {
                if (ptr) ptr->update(r);
            },
            Qt::QueuedConnection);
    });
    if (w->visible || (w->style & WS_VISIBLE)) c->show();
}

// A child moved or sized: placed again inside its frame.
static void window_moved(WinWindow* w)
{
    WinWindow* p = win_from_hwnd_quiet(w->parent);
    if (p && p->native && p->kind == WK_FRAME)
        static_cast<PmFrameWidget*>(p->native)->place_child(w);
    if (w->native) static_cast<QWidget*>(w->native)->update();
}

// The widget of a destroyed window is deleted later: the destroy may come from inside one of
// its own event handlers.
static void window_destroy(WinWindow* w)
{
    if (w->surface) gpi_surface_set_drawn_callback(*w->surface, nullptr);
    if (pm_current_popup && pm_current_popup->property("pm_hwnd").toULongLong() == w->hwnd)
        pm_current_popup->close();
    auto* q = static_cast<QWidget*>(w->native);
    w->native = nullptr;
    if (!q) return;
    q->hide();
    q->setParent(nullptr);
    q->deleteLater();
}

// A frame's title or look changed: it and its children but the client are drawn again (the
// client draws itself).
static void frame_changed(WinWindow* f)
{
    auto* fw = static_cast<PmFrameWidget*>(f->native);
    if (!fw) return;
    fw->setWindowTitle(QString::fromUtf8(f->text.c_str()));
    fw->update();
    for (HWND k : f->children)
        if (QWidget* c = pm_widget(k); c && !dynamic_cast<PmClient*>(c)) c->update();
}

// Carries out a WinSetWindowPos of a frame: geometry, the window states and showing.
static void frame_place(WinWindow* f, ULONG swp)
{
    auto* fw = static_cast<PmFrameWidget*>(f->native);
    if (!fw) return;
    fw->setEnabled(f->enabled);
    QRect normal(f->xrestore, pm_screen_cy() - f->yrestore - f->cyrestore, f->cxrestore,
                 f->cyrestore);
    if (swp & (SWP_MOVE | SWP_SIZE))
        fw->setGeometry(f->x, pm_screen_cy() - f->y - f->cy, f->cx, f->cy);
    if (swp & SWP_MINIMIZE) {
        if (fw->isVisible()) fw->showMinimized();
    } else if (swp & SWP_MAXIMIZE) {
        if (fw->isVisible()) fw->showMaximized();
        fw->setGeometry(0, 0, f->cx, f->cy);
    } else if (swp & SWP_RESTORE) {
        if (fw->isVisible()) fw->showNormal();
        fw->setGeometry(normal);
    }
    if (swp & SWP_SHOW) {
        if (f->minimized)
            fw->showMinimized();
        else if (f->maximized)
            fw->showMaximized();
        else
            fw->show();
    }
    if (swp & SWP_HIDE) fw->hide();
    if (swp & (SWP_ZORDER | SWP_ACTIVATE)) fw->raise();
    if (swp & SWP_ACTIVATE) fw->activateWindow();
}

static void window_repaint(WinWindow* w)
{
    if (QWidget* q = static_cast<QWidget*>(w->native)) q->update();
}

// The system menu's move and size: the desktop's window manager does them.
static void sys_move_size(WinWindow* f, bool size)
{
    auto* fw = static_cast<PmFrameWidget*>(f->native);
    if (!fw || !fw->windowHandle()) return;
    if (size)
        fw->windowHandle()->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
    else
        fw->windowHandle()->startSystemMove();
}

// How many rows the menu bar takes at a width; the widget lays out what is shown.
static LONG menu_bar_rows(WinWindow* m, LONG width)
{
    auto* bar = static_cast<PmMenuBar*>(m->native);
    if (!bar) return win_menu_break_rows(m);
    int rows = 1;
    bar->layout(width, &rows);
    return rows;
}

// F10 or a menu's mnemonic: opens that item, or gives the bar the focus (id 0).
static void menu_key(WinWindow* f, USHORT id)
{
    auto* bar = static_cast<PmMenuBar*>(pm_widget(WinWindowFromID(f->hwnd, FID_MENU)));
    if (!bar) return;
    if (id)
        bar->open_item(id);
    else
        bar->focus_bar();
}

// The pointer over every client: a system pointer as the desktop's cursor of that kind, one of
// our own from its image (its hot spot counts from the bottom).
static void set_pointer(HPOINTER h)
{
    const WinPointer* p = win_pointer(h);
    QCursor cursor(Qt::ArrowCursor);
    if (p && p->sys) {
        switch (p->sys) {
            case SPTR_WAIT:
                cursor = QCursor(Qt::WaitCursor);
                break;
            case SPTR_TEXT:
                cursor = QCursor(Qt::IBeamCursor);
                break;
            case SPTR_MOVE:
                cursor = QCursor(Qt::SizeAllCursor);
                break;
            case SPTR_SIZE:
                cursor = QCursor(Qt::SizeFDiagCursor);
                break;
            case SPTR_ILLEGAL:
                cursor = QCursor(Qt::ForbiddenCursor);
                break;
        }
    } else if (p) {
        cursor = QCursor(QPixmap::fromImage(pm_pointer_image(p)), p->xhot, 31 - p->yhot);
    }
    for (HWND h2 : win_all())
        if (WinWindow* w = win_from_hwnd_quiet(h2); w && w->native && w->kind == WK_PLAIN)
            static_cast<QWidget*>(w->native)->setCursor(cursor);
}

// The frame the desktop has active; 0 when it is none of ours.
static HWND active_window()
{
    QWidget* w = QApplication::activeWindow();
    HWND h = w ? (HWND)w->property("pm_hwnd").toULongLong() : 0;
    return win_from_hwnd_quiet(h) ? h : 0;
}

static const WinNative table = {
    .start = start,
    .process = process,
    .wake = wake,
    .frame_create = frame_create,
    .window_created = window_created,
    .window_moved = window_moved,
    .window_destroy = window_destroy,
    .window_gone = pm_access_forget_items,
    .frame_changed = frame_changed,
    .frame_place = frame_place,
    .window_repaint = window_repaint,
    .sys_move_size = sys_move_size,
    .menu_bar_rows = menu_bar_rows,
    .menu_key = menu_key,
    .popup = pm_popup,
    .message_box = pm_message_box,
    .set_pointer = set_pointer,
    .beep = beep_now,
    .screen_size = screen_size,
    .exit = exit_now,
    .active_window = active_window,
    .titlebar_height = 22,
    .menu_row_height = 20,
    .border = 4,
};

// The window system's Qt calls, for the platform's core.
const WinNative* winqt_table(void)
{
    return &table;
}

// WinQueryPointerPos: the mouse position in screen coordinates, origin bottom left.
BOOL WinQueryPointerPos(HWND, POINTL* pptl)
{
    if (!pptl || !qApp) return FALSE;
    QPoint p = QCursor::pos();
    *pptl = POINTL{p.x(), pm_screen_cy() - 1 - p.y()};
    return TRUE;
}

// WinSetApplicationName: the name the desktop shows and files the windows under.
BOOL WinSetApplicationName(PCSZ pszName)
{
    if (!pszName) return FALSE;
    QGuiApplication::setApplicationName(QString::fromUtf8(pszName));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(pszName));
    return TRUE;
}
