// The entries a window draws, handed over by the program, for screen readers: the window reads
// as a list with one item per entry, the selected one focused.
#include <QAccessibleWidget>
#include <QApplication>

#include <map>
#include <mutex>

#include "platform/win/qt/pm_access_qt.h"
#include "platform/win/qt/pm_qt.h"

namespace {

// Keeps, per window, the caption, entry texts and selection that a program hands over, and
// presents them to screen readers as a list. The setters may run on any thread: they change the
// record under items_lock, then queue announce to the application's thread, which raises the
// accessibility events. ClientAccess and its EntryAccess children hold no texts but copy the
// current record on each call, so they follow changes by themselves. The record lasts until
// pm_access_forget_items removes it.
struct Items {
    QString caption;
    QStringList texts;
    LONG selected = -1;
};

// written: any thread (WinSetAccessibleItems); read: window thread; guard: items_lock.
std::mutex items_lock;
// Having a record, even one with no entries, is what makes a client read as a list.
std::map<HWND, Items> items_of;

// Hands out a copy so that callers work without the lock. Qt shares the string data, so the copy
// is cheap. On false, out is left as it was.
bool items(HWND hwnd, Items* out)
{
    std::lock_guard<std::mutex> hold(items_lock);
    auto it = items_of.find(hwnd);
    if (it == items_of.end()) return false;
    *out = it->second;
    return true;
}

// Stands for a position, not for a text: after a change of the list the same object reads whatever
// is now at its index.
class EntryAccess : public PmPartAccess {
  public:
    EntryAccess(QWidget* w, QAccessibleInterface* parent, int index)
        : PmPartAccess(parent), w(w), index(index)
    {
    }
    bool isValid() const override { return w && index < up->childCount(); }
    QString text(QAccessible::Text t) const override
    {
        Items it;
        // The index is checked against the copy just taken, because another thread may have
        // shortened the list since isValid was asked.
        if (t != QAccessible::Name || !w || !items(hwnd(), &it) || index >= it.texts.size())
            return QString();
        return it.texts[index];
    }
    // The program hands over no positions, so each entry reports the rectangle of the whole
    // client.
    QRect rect() const override { return up->rect(); }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        Items it;
        s.selectable = s.focusable = true;
        // A selection of -1 matches no index. Focus also needs the window to have it, so an entry
        // in an inactive window is selected but not focused.
        s.selected = w && items(hwnd(), &it) && it.selected == index;
        s.focused = s.selected && w->hasFocus();
        return s;
    }

  private:
    // The cast holds because ClientAccess, which creates the entries, passes the widget of its
    // PmClient. Callers test w first.
    HWND hwnd() const { return static_cast<PmClient*>(w.data())->hwnd; }
    QPointer<QWidget> w;
    int index;
};

// A client without entries handed over is a plain client.
class ClientAccess : public QAccessibleWidget {
  public:
    explicit ClientAccess(PmClient* c) : QAccessibleWidget(c, QAccessible::Client), hwnd(c->hwnd) {}
    QAccessible::Role role() const override
    {
        Items it;
        return items(hwnd, &it) ? QAccessible::List : QAccessible::Client;
    }
    QString text(QAccessible::Text t) const override
    {
        Items it;
        if (t == QAccessible::Name && items(hwnd, &it)) return it.caption;
        return QAccessibleWidget::text(t);
    }
    int childCount() const override
    {
        Items it;
        int n = items(hwnd, &it) ? (int)it.texts.size() : 0;
        // Counting also drops cached items past the end: when 5 entries become 3, items 3 and 4
        // go. child and announce rely on this.
        kids.trim(n);
        return n;
    }
    QAccessibleInterface* child(int i) const override
    {
        if (i < 0 || i >= childCount()) return nullptr;
        auto* self = const_cast<ClientAccess*>(this);
        return kids.get(i, [&] { return new EntryAccess(widget(), self, i); });
    }
    int indexOfChild(const QAccessibleInterface* c) const override
    {
        // The cache is searched before childCount trims it, so c is not needed afterwards; an item
        // past the new end gives -1.
        int i = kids.index_of(c);
        return i < childCount() ? i : -1;
    }
    QAccessibleInterface* focusChild() const override
    {
        Items it;
        if (!widget()->hasFocus() || !items(hwnd, &it)) return nullptr;
        // Without a selection this asks for child -1, which is null.
        return child(it.selected);
    }
    // A point cannot be matched to an entry, since they all share one rectangle.
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    // A screen reader that moves the focus here (AT-SPI's GrabFocus) brings the window to the
    // front as well: keys then reach the chart.
    void doAction(const QString& name) override
    {
        if (name == setFocusAction() && widget()->isEnabled()) widget()->activateWindow();
        QAccessibleWidget::doAction(name);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.focusable = true;
        return s;
    }

  private:
    HWND hwnd;
    mutable PmChildCache kids;
};

// On the window thread: the list changed; a screen reader hears the entry now selected.
void announce(HWND hwnd, bool moved)
{
    // This runs some time after the change, so the widget is looked up anew and may be gone.
    QWidget* w = pm_widget(hwnd);
    if (!w || !QAccessible::isActive()) return;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    if (!iface) return;
    iface->childCount();  // drops the items that are gone
    QAccessibleEvent reorder(iface, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
    QAccessibleEvent name(iface, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&name);
    // The focus event comes last, when the reader has been told of the new list. Without moved it
    // is left out, so a mere change of texts does not have the selected entry read again.
    if (QAccessibleInterface* sel = moved ? iface->focusChild() : nullptr) {
        QAccessibleEvent focus(sel, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

}  // namespace

QAccessibleInterface* pm_access_items_factory(QObject* o)
{
    auto* c = dynamic_cast<PmClient*>(o);
    return c ? new ClientAccess(c) : nullptr;
}

BOOL WinSetAccessibleItems(HWND hwnd, PCSZ pszCaption, ULONG cItems, const PCSZ* apszItems,
                           LONG iSelected)
{
    Items now;
    now.caption = QString::fromUtf8(pszCaption ? pszCaption : "");
    // A null array or null entry becomes an empty text. The count stays cItems, so indices agree
    // with the program's.
    for (ULONG i = 0; i < cItems; i++)
        now.texts << QString::fromUtf8(apszItems && apszItems[i] ? apszItems[i] : "");
    // With 3 items, 0 to 2 are kept, while 3 or -5 becomes -1, no selection.
    now.selected = iSelected >= 0 && (ULONG)iSelected < cItems ? iSelected : -1;
    bool moved;
    {
        // Checked under the list's guard, so a window that goes meanwhile is forgotten after
        // this and never left with a list.
        std::lock_guard<std::mutex> hold(items_lock);
        {
            // win_lock is taken inside items_lock; code that needs both must keep this order or
            // risk a deadlock.
            std::lock_guard<std::mutex> live(win_lock);
            if (!win_from_hwnd_quiet(hwnd)) return FALSE;
        }
        Items& was = items_of[hwnd];
        // Compared before the old record is overwritten. A new window starts with -1 and no
        // caption, so a first list with entry 0 selected counts as moved; new entry texts alone do
        // not.
        moved = was.selected != now.selected || was.caption != now.caption;
        was = std::move(now);
    }
    // The queued call carries the handle, not a widget pointer, as the window may go before it
    // runs.
    if (qApp)
        QMetaObject::invokeMethod(
            qApp, [hwnd, moved] { announce(hwnd, moved); }, Qt::QueuedConnection);
    return TRUE;
}

BOOL WinSetAccessibleSelection(HWND hwnd, LONG iSelected)
{
    {
        std::lock_guard<std::mutex> hold(items_lock);
        auto it = items_of.find(hwnd);
        if (it == items_of.end()) return FALSE;
        LONG now = iSelected >= 0 && iSelected < it->second.texts.size() ? iSelected : -1;
        // Setting the same selection again succeeds without an announcement.
        if (now == it->second.selected) return TRUE;
        it->second.selected = now;
    }
    if (qApp)
        QMetaObject::invokeMethod(
            qApp, [hwnd] { announce(hwnd, true); }, Qt::QueuedConnection);
    return TRUE;
}

BOOL WinSetAccessibleItem(HWND hwnd, LONG iItem, PCSZ pszItem)
{
    QString text = QString::fromUtf8(pszItem ? pszItem : "");
    {
        std::lock_guard<std::mutex> hold(items_lock);
        auto it = items_of.find(hwnd);
        if (it == items_of.end() || iItem < 0 || iItem >= it->second.texts.size()) return FALSE;
        if (it->second.texts[iItem] == text) return TRUE;
        it->second.texts[iItem] = text;
        // Other entries are changed silently; the reader gets their new text when it next asks.
        if (it->second.selected != iItem) return TRUE;
    }
    if (qApp)
        QMetaObject::invokeMethod(
            qApp, [hwnd] { announce(hwnd, true); }, Qt::QueuedConnection);
    return TRUE;
}

// Has to run after the window can no longer be looked up, or a late WinSetAccessibleItems could
// store a list again. A window without a list is no error.
void pm_access_forget_items(HWND hwnd)
{
    std::lock_guard<std::mutex> hold(items_lock);
    items_of.erase(hwnd);
}

size_t pm_access_item_lists(void)
{
    std::lock_guard<std::mutex> hold(items_lock);
    return items_of.size();
}
