// Dialog windows on Qt: the desktop's decorations (a close button only with a system menu),
// the dialog's background, placement of its controls, and the native table of the dialogs.
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QWindow>

#include "platform/gpi/gpi_surface.h"
#include "platform/win/qt/pm_dlg_qt.h"
#include "platform/win/qt/pm_qt.h"

// A control's rectangle in its parent widget: counted from the parent's bottom, as Qt's from
// its top.
QRect pm_child_rect(const WinWindow* w, LONG parent_cy)
{
    QRect r(w->x, parent_cy - w->y - w->cy, w->cx, w->cy);
    // An entry field's margin lies around its rectangle, not inside it.
    DlgData* d = dlg_data(w->hwnd);
    if (d && d->type == DK_ENTRY && (w->style & ES_MARGIN)) r.adjust(-3, -3, 3, 3);
    return r;
}

// A control's text for Qt: "~" marks the mnemonic ("~~" is a tilde), "&" is shown as it is.
QString pm_mnemonic_text(const std::string& text, bool mnemonic)
{
    QString in = QString::fromUtf8(text.c_str()), out;
    for (qsizetype i = 0; i < in.size(); i++) {
        QChar c = in[i];
        if (c == '&') {
            out += "&&";
        } else if (c == '~' && mnemonic) {
            if (i + 1 < in.size() && in[i + 1] == '~') {
                out += '~';
                i++;
            } else {
                out += '&';
            }
        } else {
            out += c;
        }
    }
    return out;
}

QFont pm_dialog_font(HWND hwnd)
{
    // A font is named "size.face"; a name without its size names none.
    std::string name = dlg_prespar_text(hwnd, PP_FONTNAMESIZE);
    bool sized = !name.empty() && name[0] >= '0' && name[0] <= '9';
    return gpi_font_from_name(sized ? name.c_str() : DLG_DEFAULT_FONT);
}

// A dialog of its own on the desktop (top_level) or a page inside another window.
PmDialog::PmDialog(HWND dlg, QWidget* parent, bool top_level) : QWidget(parent), hwnd(dlg)
{
    if (top_level) {
        DlgData* d = dlg_data(dlg);
        Qt::WindowFlags f = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (d && (d->fcf & FCF_SYSMENU)) f |= Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint;
        setWindowFlags(f);
    }
    setFont(pm_dialog_font(dlg));
    sync();
}

// Takes the title and font the window system holds now.
void PmDialog::sync()
{
    WinWindow* w = win_from_hwnd_quiet(hwnd);
    if (!w) return;
    if (isWindow()) {
        QString title = QString::fromUtf8(w->text.c_str());
        if (windowTitle() != title) setWindowTitle(title);
    }
    QFont f = pm_dialog_font(hwnd);
    if (font() != f) setFont(f);
    update();
}

// Places the controls again after a change of the dialog's height: they are counted from
// its bottom.
void PmDialog::place_children()
{
    WinWindow* w = win_from_hwnd_quiet(hwnd);
    if (!w) return;
    for (HWND k : w->children) {
        WinWindow* c = win_from_hwnd_quiet(k);
        auto* q = c ? static_cast<QWidget*>(c->native) : nullptr;
        if (q && q->parentWidget() == this) q->setGeometry(pm_child_rect(c, height()));
    }
}

// The background of the presentation parameters, else the desktop's window colour.
void PmDialog::paintEvent(QPaintEvent*)
{
    if (WinWindow* w = win_from_hwnd_quiet(hwnd); w && isWindow()) {
        QString title = QString::fromUtf8(w->text.c_str());
        if (windowTitle() != title) setWindowTitle(title);
    }
    QPainter p(this);
    LONG bg = dlg_prespar_rgb(hwnd, PP_BACKGROUNDCOLOR);
    p.fillRect(rect(), bg >= 0 ? pm_rgb(bg) : palette().color(QPalette::Window));
}

// A page sized by its notebook: the record follows, and the controls keep their distance from
// the lower left corner.
void PmDialog::resizeEvent(QResizeEvent*)
{
    if (WinWindow* w = win_from_hwnd_quiet(hwnd)) {
        std::lock_guard<std::mutex> g(win_lock);
        w->cx = width(), w->cy = height();
    }
    place_children();
}

// The desktop's close button (or its close key) is the system menu's close.
void PmDialog::closeEvent(QCloseEvent* e)
{
    e->ignore();
    if (win_from_hwnd_quiet(hwnd))
        WinPostMsg(hwnd, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(0, TRUE));
}

// ---- the native table ---------------------------------------------------------------------

// A dialog gets its widget, hidden until WinShowWindow or the modal loop shows it.
static void dialog_create(WinWindow* w)
{
    bool top = w->parent == HWND_DESKTOP || w->parent == HWND_OBJECT;
    QWidget* parent = top ? nullptr : pm_widget(w->parent);
    auto* d = new PmDialog(w->hwnd, parent, top || !parent);
    w->native = d;
    d->hide();
    if (top || !parent) {
        d->setGeometry(w->x, pm_screen_cy() - w->y - w->cy, w->cx, w->cy);
        // The desktop keeps the dialog above the window it belongs to.
        HWND owner = win_frame_of(w->owner);
        if (!owner) owner = dlg_top_dialog(w->owner);
        if (QWidget* o = pm_widget(owner); o && o->window()) {
            d->winId();
            o->window()->winId();
            if (d->windowHandle() && o->window()->windowHandle())
                d->windowHandle()->setTransientParent(o->window()->windowHandle());
        }
    } else {
        WinWindow* p = win_from_hwnd_quiet(w->parent);
        d->setGeometry(pm_child_rect(w, p ? p->cy : 0));
    }
}

// A control gets its widget inside its parent's; one whose parent has none is left without.
static void control_create(WinWindow* w)
{
    QWidget* parent = pm_widget(w->parent);
    if (!parent) return;
    auto* c = new PmControl(w->hwnd, parent);
    w->native = c;
    WinWindow* p = win_from_hwnd_quiet(w->parent);
    c->setGeometry(pm_child_rect(w, p ? p->cy : 0));
    c->setVisible(w->visible);
}

// Text, state or style of a control or dialog changed: its widget takes them.
static void control_changed(WinWindow* w)
{
    if (auto* c = dynamic_cast<PmControl*>(static_cast<QWidget*>(w->native)))
        c->sync();
    else if (auto* d = dynamic_cast<PmDialog*>(static_cast<QWidget*>(w->native)))
        d->sync();
}

// A dialog of its own comes to the front and takes the focus when shown.
static void show(WinWindow* w, bool on)
{
    auto* q = static_cast<QWidget*>(w->native);
    if (!q) return;
    if (on && q->isWindow()) {
        q->show();
        q->raise();
        q->activateWindow();
    } else {
        q->setVisible(on);
    }
}

// Carries a new position or size over to the widget.
static void place(WinWindow* w)
{
    auto* q = static_cast<QWidget*>(w->native);
    if (!q) return;
    if (q->isWindow()) {
        q->setGeometry(w->x, pm_screen_cy() - w->y - w->cy, w->cx, w->cy);
    } else if (WinWindow* p = win_from_hwnd_quiet(w->parent)) {
        q->setGeometry(pm_child_rect(w, p->cy));
    }
}

static void enable(WinWindow* w)
{
    if (auto* q = static_cast<QWidget*>(w->native)) q->setEnabled(w->enabled);
}

// The focus goes to the widget inside a control that takes it, where it has one.
static void set_focus(WinWindow* w)
{
    auto* q = static_cast<QWidget*>(w->native);
    if (!q) return;
    if (auto* c = dynamic_cast<PmControl*>(q); c && c->inner)
        c->inner->setFocus(Qt::OtherFocusReason);
    else
        q->setFocus(Qt::OtherFocusReason);
}

// A font's average character width and height: the dialog units templates are laid out in.
static void font_units(const char* font, LONG* cw, LONG* ch)
{
    QFontMetrics m(gpi_font_from_name(font));
    *cw = m.averageCharWidth();
    *ch = m.height();
}

void (*pm_modal_watch)(HWND dlg) = nullptr;

static void modal_start(WinWindow* w)
{
    if (pm_modal_watch) pm_modal_watch(w->hwnd);
}

static const WinDlgNative dlg_table = {
    dialog_create, control_create, control_changed, show,        place,
    enable,        set_focus,      font_units,      modal_start,
};

// The dialogs' Qt calls, for the platform's dialog code.
const WinDlgNative* winqt_dlg_table(void)
{
    return &dlg_table;
}
