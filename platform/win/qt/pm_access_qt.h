// What our drawn widgets tell Qt's accessibility layer, and what its files share.
#pragma once

#include <QAccessible>

#include <string>
#include <vector>

#include "platform/base.h"

class PmControl;
class QWidget;

// Installs the interfaces of our widgets; once, after the application exists.
void pm_access_start();
// The widgets of an entry field or list take their name from the static texts before it.
void pm_access_name_control(PmControl* c);
// The menu bar's keyboard item moved: screen readers hear the item.
void pm_access_menu_hot(QWidget* bar);

// A window text as a screen reader reads it: without PM's '~' before a mnemonic ("~~" is a
// tilde) and without a "\t" accelerator text.
QString pm_access_plain(const std::string& text);

// The interfaces of children that are no widgets (menu items, chart entries): made once per
// position, kept by their parent and deleted with it or when the positions shrink.
class PmChildCache {
  public:
    ~PmChildCache() { trim(0); }
    template <class Make>
    QAccessibleInterface* get(int i, Make make)
    {
        if (i < 0) return nullptr;
        if ((size_t)i >= ids.size()) ids.resize(i + 1, 0);
        QAccessibleInterface* c = ids[i] ? QAccessible::accessibleInterface(ids[i]) : nullptr;
        if (!c) {
            c = make();
            ids[i] = QAccessible::registerAccessibleInterface(c);
        }
        return c;
    }
    int index_of(const QAccessibleInterface* c) const;
    // Deletes the interfaces of positions n and beyond.
    void trim(size_t n);

  private:
    std::vector<QAccessible::Id> ids;
};

// A part of a widget that is no widget of its own (a drawn button, an item): no object, the
// window of its parent, no children unless it says otherwise, texts that cannot be set.
class PmPartAccess : public QAccessibleInterface {
  public:
    explicit PmPartAccess(QAccessibleInterface* parent) : up(parent) {}
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return up->window(); }
    QAccessibleInterface* parent() const override { return up; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}

  protected:
    QAccessibleInterface* up;
};

// Factories of the files: an interface for the object, or nullptr when it is none of theirs.
QAccessibleInterface* pm_access_menu_factory(QObject* o);
QAccessibleInterface* pm_access_items_factory(QObject* o);
// The window is gone: its entries go with it.
void pm_access_forget_items(HWND hwnd);
// How many windows hold a list of entries.
size_t pm_access_item_lists(void);
