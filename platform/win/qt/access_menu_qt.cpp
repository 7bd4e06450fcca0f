// The menu bar for screen readers: its items with their submenus, key texts and actions, read
// from the menu windows (the submenus exist as Qt menus only while they are open).
#include <QAccessibleWidget>

#include "platform/win/qt/pm_access_qt.h"
#include "platform/win/qt/pm_qt.h"

namespace {

// Presents the menu bar as a tree for screen readers, built on demand from the items of the menu
// windows. BarAccess answers for the bar, and an ItemAccess stands for one index in one menu,
// making children for its submenu in the same way to any depth. No item data is stored: item()
// looks up the menu and index afresh, so a menu that is gone or shorter gives null instead of a
// stale pointer. Actions go back as menu commands or open a submenu from the bar, and
// pm_access_menu_hot reports the hot item as focused.
class ItemAccess : public PmPartAccess, public QAccessibleActionInterface {
  public:
    ItemAccess(PmMenuBar* bar, HWND menu, int index, QAccessibleInterface* parent)
        : PmPartAccess(parent), bar(bar), menu(menu), index(index)
    {
    }
    bool isValid() const override { return bar && item(); }
    int childCount() const override
    {
        const WinWindow* sub = submenu();
        return sub ? (int)sub->items.size() : 0;
    }
    QAccessibleInterface* child(int i) const override
    {
        const WinWindow* sub = submenu();
        if (!sub || i < 0 || i >= (int)sub->items.size()) return nullptr;
        // The child gets the submenu's handle and an index, not a pointer into its items, which
        // may move when the menu changes.
        HWND h = sub->hwnd;
        auto* self = const_cast<ItemAccess*>(this);
        return kids.get(i, [&] { return new ItemAccess(bar, h, i, self); });
    }
    int indexOfChild(const QAccessibleInterface* c) const override
    {
        int i = kids.index_of(c);
        return i < childCount() ? i : -1;
    }
    QString text(QAccessible::Text t) const override
    {
        const WinMenuItem* it = item();
        if (!it) return QString();
        if (t == QAccessible::Name) return pm_access_plain(it->text);
        if (t == QAccessible::Accelerator) return accel_text();
        return QString();
    }
    QRect rect() const override
    {
        // Only items on the bar itself have a place here; those in submenus report an empty
        // rectangle.
        if (!bar || menu != bar->hwnd) return QRect();
        int rows;
        // Laid out again for the present width, so the rectangle follows the bar's size. The
        // result is relative to the bar and is mapped to screen coordinates, which accessibility
        // uses.
        auto items = bar->layout(bar->width(), &rows);
        if (index >= (int)items.size()) return QRect();
        QRect r = items[index].second;
        return QRect(bar->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override
    {
        const WinMenuItem* it = item();
        return it && (it->style & MIS_SEPARATOR) ? QAccessible::Separator : QAccessible::MenuItem;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const WinMenuItem* it = item();
        if (!it) return s;
        s.disabled = (it->attribute & MIA_DISABLED) != 0;
        // An item reads as checkable only while it is checked; an unchecked one reads as a plain
        // item.
        s.checkable = s.checked = (it->attribute & MIA_CHECKED) != 0;
        s.hasPopup = it->submenu != 0;
        s.focusable = menu == bar->hwnd;
        // hot is an index into the bar, so it is compared only for items that sit there. Otherwise
        // item 2 of a submenu would seem focused along with item 2 of the bar.
        s.focused = s.focusable && bar->hasFocus() && bar->hot == index;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        // The cast to the action base comes first: with two base classes its address can differ
        // from this, and the void pointer would lose that.
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                 : nullptr;
    }
    QStringList actionNames() const override
    {
        const WinMenuItem* it = item();
        // Separators and disabled items offer no action. doAction checks against this list, so it
        // refuses them as well.
        if (!it || (it->style & MIS_SEPARATOR) || (it->attribute & MIA_DISABLED)) return {};
        return {it->submenu ? showMenuAction() : pressAction()};
    }
    void doAction(const QString& name) override
    {
        const WinMenuItem* it = item();
        if (!it || !actionNames().contains(name)) return;
        // An item without a submenu sends its command through the menu it sits in. One with a
        // submenu is opened only on the bar, since open_item belongs to the bar.
        if (!it->submenu)
            win_menu_command(menu, it->id);
        else if (menu == bar->hwnd)
            bar->open_item(it->id);
    }
    QStringList keyBindingsForAction(const QString&) const override
    {
        QString k = accel_text();
        // No key text gives an empty list, not a list with one empty key.
        return k.isEmpty() ? QStringList() : QStringList{k};
    }

  private:
    const WinMenuItem* item() const
    {
        // The pointer leads into the menu's own items, so it is for use at once and must not be
        // kept over a change of the menu.
        WinWindow* m = win_from_hwnd_quiet(menu);
        return m && index < (int)m->items.size() ? &m->items[index] : nullptr;
    }
    const WinWindow* submenu() const
    {
        const WinMenuItem* it = item();
        // Null covers both an item without a submenu and a submenu window that no longer exists.
        return it && it->submenu ? win_from_hwnd_quiet(it->submenu) : nullptr;
    }
    QString accel_text() const
    {
        const WinMenuItem* it = item();
        if (!it) return QString();
        std::string accel;
        win_menu_split_text(it->text, nullptr, &accel, nullptr);
        return QString::fromUtf8(accel.c_str());
    }
    QPointer<PmMenuBar> bar;
    HWND menu;
    int index;
    mutable PmChildCache kids;
};

class BarAccess : public QAccessibleWidget {
  public:
    explicit BarAccess(PmMenuBar* b) : QAccessibleWidget(b, QAccessible::MenuBar), bar(b) {}
    int childCount() const override
    {
        WinWindow* m = win_from_hwnd_quiet(bar->hwnd);
        int n = m ? (int)m->items.size() : 0;
        // Cached items past the end are dropped at each count, so child and indexOfChild, which
        // call this, work with the present length.
        kids.trim(n);
        return n;
    }
    QAccessibleInterface* child(int i) const override
    {
        if (i < 0 || i >= childCount()) return nullptr;
        auto* self = const_cast<BarAccess*>(this);
        return kids.get(i, [&] { return new ItemAccess(bar, bar->hwnd, i, self); });
    }
    int indexOfChild(const QAccessibleInterface* c) const override
    {
        // Searched before the count trims the cache; an item past the end then gives -1.
        int i = kids.index_of(c);
        return i < childCount() ? i : -1;
    }
    QAccessibleInterface* focusChild() const override
    {
        // A negative hot means no item is marked, and without keyboard focus the bar has no
        // focused child either.
        return bar->hasFocus() && bar->hot >= 0 ? child(bar->hot) : nullptr;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // x and y are screen coordinates, as are the item rectangles, so they compare directly. A
        // point outside the items gives null.
        for (int i = 0; i < childCount(); i++)
            if (child(i)->rect().contains(x, y)) return child(i);
        return nullptr;
    }

  private:
    PmMenuBar* bar;
    mutable PmChildCache kids;
};

}  // namespace

QAccessibleInterface* pm_access_menu_factory(QObject* o)
{
    // Null for other objects leaves them to Qt's other factories.
    auto* b = dynamic_cast<PmMenuBar*>(o);
    return b ? new BarAccess(b) : nullptr;
}

void pm_access_menu_hot(QWidget* bar)
{
    // Without an active accessibility client no interface objects are built.
    if (!QAccessible::isActive()) return;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(bar);
    // focusChild is null once the bar loses focus or no item is hot, so leaving the menu raises no
    // event here.
    if (QAccessibleInterface* item = iface ? iface->focusChild() : nullptr) {
        QAccessibleEvent ev(item, QAccessible::Focus);
        QAccessible::updateAccessibility(&ev);
    }
}
