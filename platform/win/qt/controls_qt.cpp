// Controls on Qt: each control's state shown by a Qt widget, and what the user does with it
// handed back to the window semantics (clicks, typing, focus, Enter and double clicks).
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractListModel>
#include <QItemSelectionModel>
#include <QListView>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/gpi/gpi_surface.h"
#include "platform/win/qt/pm_access_qt.h"
#include "platform/win/qt/pm_dlg_qt.h"
#include "platform/win/qt/pm_qt.h"

// A list's items as its record holds them, each text read when the view asks for it: a list
// of a million lines costs one model reset, not a widget item per line.
class PmListItems : public QAbstractListModel {
  public:
    PmListItems(HWND h, QObject* parent) : QAbstractListModel(parent), hwnd(h) {}
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        DlgData* d = dlg_data(hwnd);
        if (!d || !index.isValid() || (size_t)index.row() >= d->items.size()) return QVariant();
        if (role != Qt::DisplayRole && role != Qt::EditRole) return QVariant();
        return QString::fromUtf8(d->items[index.row()].c_str());  // invalid bytes shown replaced
    }
    // The record's items are now what the view shows.
    void take(int count)
    {
        beginResetModel();
        rows = count;
        endResetModel();
    }

  private:
    HWND hwnd;
    int rows = 0;
};

namespace {

// The control a Qt widget stands for (its pm_hwnd property); 0 for none.
HWND hwnd_of(QObject* o)
{
    return (HWND)o->property("pm_hwnd").toULongLong();
}

// Alt or Ctrl with Page Down or Page Up turns the page of the notebook the widget lies in.
bool turn_page(QWidget* from, QKeyEvent* k)
{
    bool down = k->key() == Qt::Key_PageDown, up = k->key() == Qt::Key_PageUp;
    if ((!down && !up) || !(k->modifiers() & (Qt::AltModifier | Qt::ControlModifier))) return false;
    for (QWidget* w = from; w; w = w->parentWidget()) {
        auto* c = dynamic_cast<PmControl*>(w);
        if (!c || c->type != DK_NOTEBOOK) continue;
        DlgData* d = dlg_data(c->hwnd);
        if (!d || d->pages.empty()) return false;
        size_t at = 0;
        for (size_t i = 0; i < d->pages.size(); i++)
            if (d->pages[i].id == d->current_page) at = i;
        size_t n = d->pages.size();
        dlg_ctl_page_shown(c->hwnd, d->pages[(at + (down ? 1 : n - 1)) % n].id);
        c->sync();
        return true;
    }
    return false;
}

// Keys a list leaves to its owner, as WM_CHAR: Ctrl with a letter, Delete, the menu key and
// Shift+F10 (a list's cursor and typing keys stay its own).
bool owner_key(HWND h, QKeyEvent* k)
{
    ULONG vk = 0, ch = 0, kc = 0;
    if (!pm_key_codes(k, &vk, &ch, &kc)) return false;
    bool passed = ((kc & KC_CTRL) && ch) || vk == VK_DELETE || vk == VK_CONTEXTMENU ||
                  (vk == VK_F10 && (kc & KC_SHIFT));
    if (passed) dlg_char(h, vk, ch, kc);
    return passed;
}

// Enter and Esc go to the window semantics, which decide what they do; focus changes become
// the controls' notifications.
class PmKeys : public QObject {
  public:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        HWND h = hwnd_of(o);
        if (!h) return false;
        switch (e->type()) {
            case QEvent::KeyPress: {
                auto* k = static_cast<QKeyEvent*>(e);
                if (turn_page(static_cast<QWidget*>(o), k)) return true;
                ULONG vk = k->key() == Qt::Key_Return   ? VK_NEWLINE
                           : k->key() == Qt::Key_Enter  ? VK_ENTER
                           : k->key() == Qt::Key_Escape ? VK_ESC
                                                        : 0;
                // In a group of radio buttons the cursor keys are the group's.
                if (!vk && qobject_cast<QRadioButton*>(o))
                    vk = k->key() == Qt::Key_Up      ? VK_UP
                         : k->key() == Qt::Key_Down  ? VK_DOWN
                         : k->key() == Qt::Key_Left  ? VK_LEFT
                         : k->key() == Qt::Key_Right ? VK_RIGHT
                                                     : 0;
                if (!vk && qobject_cast<QListView*>(o) && owner_key(h, k)) return true;
                if (!vk) return false;
                dlg_key(h, vk);
                return true;
            }
            case QEvent::FocusIn:
                dlg_ctl_focus(h, true);
                return false;
            case QEvent::FocusOut:
                if (static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason)
                    dlg_ctl_focus(h, false);
                return false;
            default:
                return false;
        }
    }
};

// The one filter every control's widget shares.
PmKeys* keys()
{
    static PmKeys* k = new PmKeys;
    return k;
}

}  // namespace

PmControl::PmControl(HWND ctl, QWidget* parent) : QWidget(parent), hwnd(ctl)
{
    DlgData* d = dlg_data(ctl);
    type = d ? d->type : DK_STATIC;
    build();
    sync();
}

// Ties a Qt widget to its control: keys and focus through the filter; Tab reaches it only
// with WS_TABSTOP.
static void hook(QWidget* q, HWND hwnd, bool tab_stop)
{
    q->setProperty("pm_hwnd", QVariant::fromValue((qulonglong)hwnd));
    q->installEventFilter(keys());
    q->setFocusPolicy(tab_stop ? Qt::StrongFocus : Qt::ClickFocus);
}

// Makes the Qt widgets of the control's kind.
void PmControl::build()
{
    WinWindow* w = win_from_hwnd_quiet(hwnd);
    ULONG style = w ? w->style : 0;
    bool tab_stop = style & WS_TABSTOP;
    HWND h = hwnd;
    switch (type) {
        case DK_STATIC:
            setAcceptDrops(true);
            break;
        case DK_BUTTON: {
            ULONG kind = style & 0x000F;
            if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX) {
                button = new QCheckBox(this);
            } else if (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON) {
                auto* r = new QRadioButton(this);
                r->setAutoExclusive(false);  // the groups of the template decide
                button = r;
            } else {
                auto* b = new QPushButton(this);
                b->setAutoDefault(false);
                b->setDefault(style & BS_DEFAULT);
                button = b;
            }
            QObject::connect(button, &QAbstractButton::clicked, this, [this, h] {
                dlg_ctl_clicked(h);
                if (win_from_hwnd_quiet(h)) sync();  // the record decides what the box shows
            });
            inner = button;
            break;
        }
        case DK_ENTRY:
            entry = new QLineEdit(this);
            entry->setFrame(style & ES_MARGIN);
            entry->setReadOnly(style & ES_READONLY);
            QObject::connect(
                entry, &QLineEdit::textEdited, this, [this, h, style](const QString& t) {
                    dlg_ctl_text_edited(h, t.toStdString());
                    DlgData* d = dlg_data(h);
                    WinWindow* rec = win_from_hwnd_quiet(h);
                    if (!d || !rec) return;
                    if (QString::fromUtf8(rec->text.c_str()) != entry->text()) sync();
                    // A full field hands the focus on.
                    if ((style & ES_AUTOTAB) && d->text_limit && rec->text.size() >= d->text_limit)
                        focusNextPrevChild(true);
                });
            inner = entry;
            break;
        case DK_LIST:
        case DK_COMBO: {
            bool simple = type == DK_LIST || (style & CBS_SIMPLE);
            if (simple) {
                list = new QListView(this);
                list_items = new PmListItems(h, list);
                list->setModel(list_items);
                list->setUniformItemSizes(true);
                list->setEditTriggers(QAbstractItemView::NoEditTriggers);
                list->setHorizontalScrollBarPolicy(type == DK_COMBO || (style & LS_HORZSCROLL)
                                                       ? Qt::ScrollBarAsNeeded
                                                       : Qt::ScrollBarAlwaysOff);
                list->setSelectionMode(QAbstractItemView::SingleSelection);
                // What is selected counts, not where the view's cursor stands (a view puts it on
                // its first item when it gets the focus).
                QObject::connect(list->selectionModel(), &QItemSelectionModel::selectionChanged,
                                 this, [this, h] {
                                     if (syncing || items_pending) return;
                                     QModelIndexList sel = list->selectionModel()->selectedRows();
                                     if (sel.isEmpty()) return;
                                     dlg_ctl_selected(h, sel.front().row());
                                     if (entry) sync();
                                 });
                // Only a double click takes an item; a single click just highlights it, whatever
                // the desktop's setting for activating items.
                QObject::connect(list, &QListView::doubleClicked, this,
                                 [h](const QModelIndex&) { dlg_ctl_enter(h); });
                // The right button asks the owner for a menu at the pointer (PM coordinates).
                list->setContextMenuPolicy(Qt::CustomContextMenu);
                QObject::connect(list, &QWidget::customContextMenuRequested, this,
                                 [this, h](const QPoint& at) {
                                     QPoint p = list->viewport()->mapTo(this, at);
                                     dlg_context_menu(h, p.x(), height() - 1 - p.y(), true);
                                 });
                hook(list, h, tab_stop);
                inner = list;
                if (type == DK_COMBO) {
                    entry = new QLineEdit(this);
                    QObject::connect(entry, &QLineEdit::textEdited, this, [h](const QString& t) {
                        dlg_ctl_text_edited(h, t.toStdString());
                    });
                    hook(entry, h, tab_stop);
                }
            } else {
                dropdown = new QComboBox(this);
                dropdown->setEditable(!(style & CBS_DROPDOWNLIST));
                QObject::connect(dropdown, QOverload<int>::of(&QComboBox::activated), this,
                                 [this, h](int row) {
                                     if (!syncing) dlg_ctl_selected(h, row);
                                 });
                inner = dropdown;
            }
            break;
        }
        case DK_NOTEBOOK:
            stack = new QStackedWidget(this);
            inner = stack;
            break;
        default:
            break;
    }
    if (inner && inner != list) hook(inner, h, tab_stop);
    if (inner) setFocusProxy(inner);
    layout_parts();
}

// Places the parts of a control made of several widgets inside its rectangle.
void PmControl::layout_parts()
{
    QRect r = rect();
    if (type == DK_COMBO && list && entry) {
        // The list always shows, above its entry field.
        int eh = entry->sizeHint().height();
        list->setGeometry(0, 0, r.width(), std::max(r.height() - eh, 0));
        entry->setGeometry(0, std::max(r.height() - eh, 0), r.width(), eh);
    } else if (dropdown) {
        // The rectangle includes the list when it drops; the field sits at its top.
        dropdown->setGeometry(0, 0, r.width(), std::min(dropdown->sizeHint().height(), r.height()));
    } else if (stack) {
        DlgData* d = dlg_data(hwnd);
        int tw = d && d->major_cx ? d->major_cx : 75, th = d && d->major_cy ? d->major_cy : 25;
        // Major tabs down the right edge, the pages to their left.
        stack->setGeometry(4, 4, std::max(r.width() - tw - 10, 0), std::max(r.height() - 8, 0));
        for (size_t i = 0; i < tab_buttons.size(); i++)
            tab_buttons[i]->setGeometry(r.width() - tw - 2, 6 + (int)i * (th + 2), tw, th);
    } else if (inner) {
        inner->setGeometry(r);
    }
}

void PmControl::resizeEvent(QResizeEvent*)
{
    layout_parts();
}

// The presentation parameters' colours on the widget's palette; the desktop's where none is set.
void PmControl::sync_colours(QWidget* target)
{
    if (!target) return;
    QPalette pal = target->palette();
    LONG fg = dlg_prespar_rgb(hwnd, PP_FOREGROUNDCOLOR);
    LONG bg = win_prespar_rgb(hwnd, PP_BACKGROUNDCOLOR, false);
    if (fg >= 0)
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            pal.setColor(role, pm_rgb(fg));
    else if (dlg_prespar_rgb(hwnd, PP_BACKGROUNDCOLOR) >= 0)
        pal.setColor(QPalette::WindowText, Qt::black);  // labels on the template's background
    if (bg >= 0)
        for (auto role : {QPalette::Base, QPalette::Button})
            pal.setColor(role, pm_rgb(bg));
    if (pal != target->palette()) target->setPalette(pal);
}

// The list's items and selection as the control holds them; a list whose items did not change
// is left as it is (its scroll position stays).
void PmControl::sync_items()
{
    items_pending = false;
    DlgData* d = dlg_data(hwnd);
    if (!d) return;
    syncing = true;
    if (list) {
        if (d->items_changes != items_shown) {
            list_items->take((int)d->items.size());
            items_shown = d->items_changes;
        }
        QModelIndex at = list_items->index(d->selection == LIT_NONE ? -1 : (int)d->selection);
        if (!at.isValid()) {
            list->clearSelection();
            list->setCurrentIndex(QModelIndex());
        } else if (list->currentIndex() != at || !list->selectionModel()->isSelected(at)) {
            list->setCurrentIndex(at);
        }
    } else if (dropdown) {
        bool same = dropdown->count() == (int)d->items.size();
        for (int i = 0; same && i < dropdown->count(); i++)
            same = dropdown->itemText(i) == QString::fromUtf8(d->items[i].c_str());
        if (!same) {
            dropdown->clear();
            for (auto& t : d->items)
                dropdown->addItem(QString::fromUtf8(t.c_str()));
        }
        dropdown->setCurrentIndex(d->selection == LIT_NONE ? -1 : d->selection);
    }
    syncing = false;
}

// The notebook's pages and tabs as the control holds them; the current page shown.
void PmControl::sync_notebook()
{
    DlgData* d = dlg_data(hwnd);
    if (!d || !stack) return;
    HWND h = hwnd;
    while (page_slots.size() < d->pages.size()) {
        auto* slot = new QWidget;
        auto* lay = new QVBoxLayout(slot);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(2);
        auto* status = new QLabel(slot);
        status->setTextFormat(Qt::PlainText);
        status->setAlignment(Qt::AlignCenter);
        if (dlg_prespar_rgb(h, PP_BACKGROUNDCOLOR) >= 0) {
            QPalette pal = status->palette();
            pal.setColor(QPalette::WindowText, Qt::black);
            status->setPalette(pal);
        }
        lay->addStretch(1);
        lay->addWidget(status);
        stack->addWidget(slot);
        page_slots.push_back(slot);
        page_status.push_back(status);
        auto* tab = new QToolButton(this);
        tab->setCheckable(true);
        tab->setAutoRaise(false);
        tab->setFocusPolicy(Qt::NoFocus);
        size_t index = tab_buttons.size();
        QObject::connect(tab, &QToolButton::clicked, this, [this, h, index] {
            DlgData* dd = dlg_data(h);
            if (!dd || index >= dd->pages.size()) return;
            dlg_ctl_page_shown(h, dd->pages[index].id);
            sync();
        });
        tab->show();
        tab_buttons.push_back(tab);
    }
    for (size_t i = 0; i < d->pages.size() && i < page_slots.size(); i++) {
        const DlgPage& p = d->pages[i];
        tab_buttons[i]->setText(QString::fromUtf8(p.tab.c_str()).replace('&', "&&"));
        tab_buttons[i]->setChecked(p.id == d->current_page);
        page_status[i]->setText((p.style & BKA_STATUSTEXTON) ? QString::fromUtf8(p.status.c_str())
                                                             : QString());
        WinWindow* pw = win_from_hwnd_quiet(p.window);
        auto* q = pw ? static_cast<QWidget*>(pw->native) : nullptr;
        if (q && q->parentWidget() != page_slots[i]) {
            auto* lay = static_cast<QVBoxLayout*>(page_slots[i]->layout());
            delete lay->takeAt(0);  // the stretch that held the place
            lay->insertWidget(0, q, 1);
            pw->visible = true;
            q->show();
        }
        if (p.id == d->current_page) stack->setCurrentIndex((int)i);
    }
    layout_parts();
}

// Takes font, text, check state, items and colours from the control's record.
void PmControl::sync()
{
    WinWindow* w = win_from_hwnd_quiet(hwnd);
    DlgData* d = dlg_data(hwnd);
    if (!w || !d) return;
    syncing = true;
    // Lists change item by item; the font is looked up again only when its name changed.
    std::string font_name = dlg_prespar_text(hwnd, PP_FONTNAMESIZE);
    if (!font_known || font_name != shown_font) {
        setFont(pm_dialog_font(hwnd));
        shown_font = font_name;
        font_known = true;
    }
    QString text = QString::fromUtf8(w->text.c_str());
    switch (type) {
        case DK_BUTTON: {
            QString shown = pm_mnemonic_text(w->text, true);
            if (button->text() != shown) button->setText(shown);
            if (button->isCheckable() || dynamic_cast<QCheckBox*>(button) ||
                dynamic_cast<QRadioButton*>(button)) {
                button->setCheckable(true);
                if (button->isChecked() != (d->check != 0)) button->setChecked(d->check != 0);
            }
            if (dynamic_cast<QRadioButton*>(button))
                button->setFocusPolicy(dlg_radio_takes_tab(hwnd) ? Qt::StrongFocus
                                                                 : Qt::ClickFocus);
            break;
        }
        case DK_ENTRY:
            if (entry->text() != text) entry->setText(text);
            break;
        case DK_LIST:
        case DK_COMBO:
            if (entry && entry->text() != text) entry->setText(text);
            if (!items_pending) {
                items_pending = true;
                // Many items are inserted one by one; the widget takes them all at once.
                QTimer::singleShot(0, this, [this] { sync_items(); });
            }
            break;
        case DK_NOTEBOOK:
            sync_notebook();
            break;
        default:
            break;
    }
    sync_colours(inner ? inner : this);
    if (entry && entry != inner) sync_colours(entry);
    pm_access_name_control(this);
    syncing = false;
    update();
}

// A static text draws itself: its colours, alignment and word wrap; always plain text.
void PmControl::paintEvent(QPaintEvent*)
{
    WinWindow* w = win_from_hwnd_quiet(hwnd);
    if (!w) return;
    if (type != DK_STATIC) {
        // WinSetWindowText only asks for a repaint; the widget catches up here.
        if ((entry && entry->text() != QString::fromUtf8(w->text.c_str())) ||
            (button && button->text() != pm_mnemonic_text(w->text, true)))
            QTimer::singleShot(0, this, [this] { sync(); });
        return;
    }
    QPainter p(this);
    LONG bg = dlg_prespar_rgb(hwnd, PP_BACKGROUNDCOLOR);
    if (bg >= 0) p.fillRect(rect(), pm_rgb(bg));
    LONG fg = dlg_prespar_rgb(hwnd, PP_FOREGROUNDCOLOR);
    // Text on a background the template chose stays black, whatever the desktop's theme.
    p.setPen(fg >= 0   ? pm_rgb(fg)
             : bg >= 0 ? QColor(Qt::black)
                       : palette().color(QPalette::WindowText));
    p.setFont(font());
    ULONG s = w->style;
    int flags = (s & DT_CENTER)  ? Qt::AlignHCenter
                : (s & DT_RIGHT) ? Qt::AlignRight
                                 : Qt::AlignLeft;
    flags |= (s & DT_VCENTER) ? Qt::AlignVCenter : (s & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
    if (s & DT_WORDBREAK) flags |= Qt::TextWordWrap;
    bool mnemonic = s & DT_MNEMONIC;
    if (mnemonic) flags |= Qt::TextShowMnemonic;
    p.drawText(rect(), flags,
               mnemonic ? pm_mnemonic_text(w->text, true) : QString::fromUtf8(w->text.c_str()));
}

void PmControl::dragEnterEvent(QDragEnterEvent* e)
{
    if (pm_drop_accepts(e->mimeData())) e->acceptProposedAction();
}

void PmControl::dropEvent(QDropEvent* e)
{
    if (pm_drop_apply(hwnd, e->mimeData(), e->modifiers())) e->acceptProposedAction();
}
