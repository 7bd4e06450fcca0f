// The menu bar in rows, its keyboard use, and menus shown as Qt popups (submenus and
// WinPopupMenu) with mnemonics and right-aligned accelerator texts.
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include "platform/win/qt/pm_access_qt.h"
#include "platform/win/qt/pm_qt.h"

// The one popup open: a new one closes it, as one menu at a time is open on the desktop.
QPointer<QMenu> pm_current_popup;

static const char* menu_font = "9.WarpSans";

// '~' marks the mnemonic; Qt marks it with '&', and a literal '&' doubles.
static QString qt_label(const std::string& text)
{
    std::string label, accel;
    char mn = 0;
    win_menu_split_text(text, &label, &accel, &mn);
    QString out;
    bool marked = false;
    QString l = QString::fromUtf8(label.c_str());
    for (QChar c : l) {
        if (c == '&') out += '&';
        if (!marked && mn && c == QChar(mn)) {
            out += '&';
            marked = true;
        }
        out += c;
    }
    if (!accel.empty()) out += '\t' + QString::fromUtf8(accel.c_str());
    return out;
}

// The menu window's items as a QMenu, submenus built the same way; a chosen item goes to
// win_menu_command.
QMenu* pm_build_menu(HWND menu, QWidget* parent)
{
    auto* qm = new QMenu(parent);
    qm->setProperty("pm_hwnd", (qulonglong)menu);
    qm->setFont(pm_window_font(menu, menu_font));
    WinWindow* m = win_from_hwnd_quiet(menu);
    if (!m) return qm;
    for (const WinMenuItem& it : m->items) {
        if (it.style & MIS_SEPARATOR) {
            qm->addSeparator();
            continue;
        }
        if (it.submenu) {
            QMenu* sub = pm_build_menu(it.submenu, qm);
            sub->setTitle(qt_label(it.text));
            QAction* a = qm->addMenu(sub);
            a->setData((int)it.id);
            a->setEnabled(!(it.attribute & MIA_DISABLED));
            continue;
        }
        QAction* a = qm->addAction(qt_label(it.text));
        a->setData((int)it.id);
        a->setEnabled(!(it.attribute & MIA_DISABLED));
        if (it.attribute & MIA_CHECKED) {
            a->setCheckable(true);
            a->setChecked(true);
        }
        USHORT id = it.id;
        QObject::connect(a, &QAction::triggered, [menu, id] { win_menu_command(menu, id); });
    }
    return qm;
}

// The action of item id in a built menu; null when it has none.
QAction* pm_menu_action(QMenu* m, USHORT id)
{
    if (!m) return nullptr;
    for (QAction* a : m->actions())
        if (!a->isSeparator() && a->data().toInt() == id) return a;
    return nullptr;
}

// WinPopupMenu on the desktop: the item asked for lies under the point, the menu on the screen.
BOOL pm_popup(WinWindow* menu, HWND, LONG x, LONG y, ULONG id, ULONG)
{
    if (pm_current_popup) pm_current_popup->close();
    QMenu* qm = pm_build_menu(menu->hwnd, nullptr);
    qm->setAttribute(Qt::WA_DeleteOnClose);
    QPoint at(x, pm_screen_cy() - 1 - y);
    qm->ensurePolished();
    qm->adjustSize();
    QAction* item = id ? pm_menu_action(qm, (USHORT)id) : nullptr;
    if (item) {
        // Qt puts the item's top edge at the point; move it so the point is inside it.
        QRect r = qm->actionGeometry(item);
        at -= QPoint(std::min(8, r.width() / 2), r.height() / 2);
    }
    qm->popup(at, item);
    pm_current_popup = qm;
    return qm->isVisible() ? TRUE : FALSE;
}

// ---- the menu bar --------------------------------------------------------------------------

PmMenuBar::PmMenuBar(HWND menu, QWidget* parent) : QWidget(parent), hwnd(menu)
{
    setFocusPolicy(Qt::ClickFocus);
    show();
}

// The rectangle of each item of the bar at a width, in rows, and how many rows there are.
std::vector<std::pair<USHORT, QRect>> PmMenuBar::layout(int width, int* rows) const
{
    std::vector<std::pair<USHORT, QRect>> out;
    WinWindow* m = win_from_hwnd_quiet(hwnd);
    *rows = 1;
    if (!m) return out;
    QFontMetrics fm(pm_window_font(hwnd, menu_font));
    int h = win_native ? win_native->menu_row_height : 20, x = 0, row = 0;
    for (size_t i = 0; i < m->items.size(); i++) {
        const WinMenuItem& it = m->items[i];
        std::string label;
        win_menu_split_text(it.text, &label, nullptr, nullptr);
        int w = fm.horizontalAdvance(QString::fromUtf8(label.c_str())) + 16;
        // A MIS_BREAK item starts a new row; so does one that no longer fits.
        if (i > 0 && ((it.style & MIS_BREAK) || (x > 0 && x + w > width))) {
            row++;
            x = 0;
        }
        out.push_back({it.id, QRect(x, row * h, w, h)});
        x += w;
    }
    *rows = row + 1;
    return out;
}

// The items in the menu colours; the item in keyboard use highlighted while the bar has
// the focus.
void PmMenuBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    LONG bg = win_prespar_rgb(hwnd, PP_MENUBACKGROUNDCOLOR, true);
    LONG fg = win_prespar_rgb(hwnd, PP_MENUFOREGROUNDCOLOR, true);
    p.fillRect(rect(), bg >= 0 ? pm_rgb(bg) : QColor(0xe4, 0xe4, 0xe4));
    p.setFont(pm_window_font(hwnd, menu_font));
    int rows;
    auto items = layout(width(), &rows);
    WinWindow* m = win_from_hwnd_quiet(hwnd);
    for (size_t i = 0; m && i < items.size() && i < m->items.size(); i++) {
        if ((int)i == hot && hasFocus()) p.fillRect(items[i].second, QColor(0x2c, 0x5a, 0x9a));
        p.setPen((int)i == hot && hasFocus() ? QColor(Qt::white)
                 : (m->items[i].attribute & MIA_DISABLED)
                     ? QColor(Qt::gray)
                     : (fg >= 0 ? pm_rgb(fg) : QColor(Qt::black)));
        QString label = qt_label(m->items[i].text).section('\t', 0, 0);
        p.drawText(items[i].second, Qt::AlignCenter | Qt::TextShowMnemonic, label);
    }
}

// Opens an item's submenu below it, its first entry active; an item without one is a command.
void PmMenuBar::open_item(USHORT id)
{
    WinWindow* m = win_from_hwnd_quiet(hwnd);
    if (!m) return;
    int rows;
    auto items = layout(width(), &rows);
    for (size_t i = 0; i < items.size() && i < m->items.size(); i++) {
        if (items[i].first != id) continue;
        const WinMenuItem& it = m->items[i];
        if (it.attribute & MIA_DISABLED) return;
        if (!it.submenu) {
            win_menu_command(hwnd, id);
            return;
        }
        if (pm_current_popup) pm_current_popup->close();
        QMenu* qm = pm_build_menu(it.submenu, nullptr);
        qm->setAttribute(Qt::WA_DeleteOnClose);
        pm_current_popup = qm;
        qm->popup(mapToGlobal(items[i].second.bottomLeft() + QPoint(0, 1)));
        if (!qm->actions().isEmpty()) qm->setActiveAction(qm->actions().first());
        return;
    }
}

// The bar in keyboard use (F10, Alt alone): its first item highlighted.
void PmMenuBar::focus_bar()
{
    hot = 0;
    setFocus(Qt::ShortcutFocusReason);
    update();
    pm_access_menu_hot(this);
}

void PmMenuBar::mousePressEvent(QMouseEvent* e)
{
    int rows;
    for (auto& [id, r] : layout(width(), &rows))
        if (r.contains(e->position().toPoint())) {
            open_item(id);
            return;
        }
}

// The keys of a bar in keyboard use: arrows move, Enter and Down open, Esc and F10 give the
// focus back to the client, a mnemonic opens its item.
void PmMenuBar::keyPressEvent(QKeyEvent* e)
{
    WinWindow* m = win_from_hwnd_quiet(hwnd);
    int n = m ? (int)m->items.size() : 0;
    switch (e->key()) {
        case Qt::Key_Left:
            hot = n ? (hot + n - 1) % n : -1;
            break;
        case Qt::Key_Right:
            hot = n ? (hot + 1) % n : -1;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Down:
            if (hot >= 0 && hot < n) open_item(m->items[hot].id);
            break;
        case Qt::Key_Escape:
        case Qt::Key_F10:
            if (QWidget* c = pm_widget(WinWindowFromID(m ? m->parent : 0, FID_CLIENT)))
                c->setFocus();
            break;
        default:
            if (m && !e->text().isEmpty() &&
                !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
                if (USHORT id = win_menu_mnemonic(hwnd, e->text().at(0).toLatin1())) {
                    open_item(id);
                    break;
                }
            // Anything else (F2, Ctrl+E, ...) goes on to the frame and its accelerators.
            e->ignore();
            return;
    }
    update();
    pm_access_menu_hot(this);
}

// Leaving keyboard use takes the highlight off.
void PmMenuBar::focusOutEvent(QFocusEvent*)
{
    hot = -1;
    update();
}
