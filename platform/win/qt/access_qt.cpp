// Screen readers read our frames, title bars, dialogs and controls through Qt's accessibility
// layer: the widgets that draw themselves answer with roles and names from their window texts.
#include <QAccessibleWidget>
#include <QRegularExpression>
#include <QLineEdit>
#include <QListView>
#include <QComboBox>
#include <QRadioButton>
#include <QToolButton>

#include "platform/win/qt/pm_access_qt.h"
#include "platform/win/qt/pm_dlg_qt.h"
#include "platform/win/qt/pm_qt.h"

// Answers Qt's requests for accessible objects: the installed factory tries the menu and item
// factories, then picks an interface by class name and dynamic_cast, or returns null so that Qt
// goes on looking. The interfaces keep little state of their own and look up window records and
// button rectangles at each call, so names and states follow the program. Title bar buttons are no
// widgets, so their interfaces are made on request and kept in a child cache. Entries and lists
// keep Qt's own interfaces and only get a name, set whenever their control syncs.
QString pm_access_plain(const std::string& text)
{
    std::string out;
    // A tab ends the name, a single tilde is dropped and a double one stands for itself:
    // "~Open\tCtrl+O" gives "Open", "A~~B" gives "A~B".
    for (size_t i = 0; i < text.size() && text[i] != '\t'; i++) {
        if (text[i] == '~' && !(i + 1 < text.size() && text[i + 1] == '~')) continue;
        if (text[i] == '~') i++;
        out += text[i];
    }
    return QString::fromUtf8(out.c_str());
}

// The result is the cache slot, not the child number; slots with id 0 hold no interface and are
// skipped.
int PmChildCache::index_of(const QAccessibleInterface* c) const
{
    for (size_t i = 0; i < ids.size(); i++)
        if (ids[i] && QAccessible::accessibleInterface(ids[i]) == c) return (int)i;
    return -1;
}

// Interfaces from slot n on are deleted through Qt's registry before their ids go, as the ids are
// the way to reach them. It never lengthens the list.
void PmChildCache::trim(size_t n)
{
    for (size_t i = n; i < ids.size(); i++)
        if (ids[i]) QAccessible::deleteAccessibleInterface(ids[i]);
    if (n < ids.size()) ids.resize(n);
}

namespace {

std::string window_text(HWND hwnd)
{
    // A handle without a window gives an empty text.
    WinWindow* w = win_from_hwnd_quiet(hwnd);
    return w ? w->text : std::string();
}

// A widget whose name is a window text.
class TextAccess : public QAccessibleWidget {
  public:
    // The source may be another window than the widget's own: a title bar passes its frame.
    TextAccess(QWidget* w, QAccessible::Role role, HWND source)
        : QAccessibleWidget(w, role), source(source)
    {
    }
    QString text(QAccessible::Text t) const override
    {
        // A name set on the widget itself goes before the window text.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return pm_access_plain(window_text(source));
        return QAccessibleWidget::text(t);
    }

  private:
    HWND source;
};

// The title bar's buttons, which it draws itself: the system menu, minimise, maximise (or
// restore) and close.
class TitleButtonAccess : public PmPartAccess, public QAccessibleActionInterface {
  public:
    TitleButtonAccess(PmTitleBar* bar, QAccessibleInterface* parent, int k)
        : PmPartAccess(parent), bar(bar), k(k)
    {
    }
    // Qt may hold this interface after the bar is destroyed or the button has gone; both make it
    // invalid.
    bool isValid() const override { return bar && !rect_local().isNull(); }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name) return QString();
        WinWindow* f = frame();
        static const PmFrameText names[] = {PM_TEXT_MINIMIZE, PM_TEXT_MAXIMIZE, PM_TEXT_CLOSE};
        // Must come before names[k], which has no entry for -1.
        if (k < 0) return pm_frame_text(PM_TEXT_SYSMENU, false);
        if (k == 1 && f && f->maximized) return pm_frame_text(PM_TEXT_RESTORE, false);
        return pm_frame_text(names[k], false);
    }
    QRect rect() const override
    {
        QRect r = rect_local();
        // Qt expects screen coordinates, while the bar's rectangles are in its own.
        return bar ? QRect(bar->mapToGlobal(r.topLeft()), r.size()) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::PushButton; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (k < 0) s.hasPopup = true;
        return s;
    }
    // Qt reaches the action methods only through this; the cast matters because the second base
    // lies at another address than the object.
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                 : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        WinWindow* f = frame();
        if (name != pressAction() || !f) return;
        if (k < 0) {
            bar->show_system_menu();
            return;
        }
        // For k = 1 the frame's state decides: maximized gives SC_RESTORE, otherwise SC_MAXIMIZE,
        // matching the name that text() reads out.
        USHORT sc = k == 2   ? SC_CLOSE
                    : k == 0 ? SC_MINIMIZE
                             : (f->maximized ? SC_RESTORE : SC_MAXIMIZE);
        // Posted, so the command is not carried out inside this call, which a close would
        // otherwise pull the bar from under.
        WinPostMsg(f->hwnd, WM_SYSCOMMAND, MPFROMSHORT(sc), MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

  private:
    QRect rect_local() const
    {
        if (!bar) return QRect();
        return k < 0 ? bar->sysmenu_rect() : bar->button_rect(k);
    }
    WinWindow* frame() const
    {
        // The bar's window is a child of the frame, so the frame is its parent; null when either
        // is gone.
        WinWindow* t = bar ? win_from_hwnd_quiet(bar->hwnd) : nullptr;
        return t ? win_from_hwnd_quiet(t->parent) : nullptr;
    }
    QPointer<PmTitleBar> bar;
    int k;  // -1 the system menu, else the button_rect index
};

// The title says where the program stands (directory, size, files, figures so far), so it
// reads as a status bar: Qt would hand a title bar to AT-SPI as a text, which screen readers
// take for an entry field, and a status bar is what their "read the status" command reads.
class TitleBarAccess : public TextAccess {
  public:
    TitleBarAccess(PmTitleBar* bar)
        : TextAccess(bar, QAccessible::StatusBar, win_frame_of(bar->hwnd)), bar(bar)
    {
    }
    // Counts only the buttons now present; child() and indexOfChild() must walk the same order and
    // skip the same ones.
    int childCount() const override
    {
        int n = 0;
        for (int k = -1; k < 3; k++)
            n += present(k);
        return n;
    }
    QAccessibleInterface* child(int i) const override
    {
        for (int k = -1; k < 3; k++) {
            if (!present(k)) continue;
            if (i-- == 0) {
                auto* self = const_cast<TitleBarAccess*>(this);
                // The slot is k + 1 whatever is hidden, so a button keeps its interface when
                // another comes or goes. Without a system menu, child 0 is minimise (k = 0), in
                // slot 1.
                return kids.get(k + 1, [&] { return new TitleButtonAccess(bar, self, k); });
            }
        }
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* c) const override
    {
        int at = kids.index_of(c), i = 0;
        for (int k = -1; k < 3 && at >= 0; k++) {
            // Turns a slot back into a child number: slot 1 is child 1 with a system menu and
            // child 0 without. A cached button that is no longer present gives -1.
            if (k + 1 == at) return present(k) ? i : -1;
            i += present(k);
        }
        return -1;
    }

  private:
    bool present(int k) const
    {
        return !(k < 0 ? bar->sysmenu_rect() : bar->button_rect(k)).isNull();
    }
    PmTitleBar* bar;
    // Mutable because child() is const yet fills it.
    mutable PmChildCache kids;
};

// A notebook's tab: a page tab, selected while its page shows.
class TabAccess : public QAccessibleWidget {
  public:
    explicit TabAccess(QToolButton* b) : QAccessibleWidget(b, QAccessible::PageTab) {}
    QString text(QAccessible::Text t) const override
    {
        // sync_notebook doubles each ampersand so that Qt shows it; this undoes it for reading.
        if (t == QAccessible::Name)
            return static_cast<QToolButton*>(widget())->text().replace("&&", "&");
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        // sync_notebook checks the button of the current page only.
        s.selected = static_cast<QToolButton*>(widget())->isChecked();
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        // A click runs the same handler as the mouse, so the notebook's record turns the page.
        if (name == pressAction()) static_cast<QToolButton*>(widget())->click();
    }
};

// The template's groups make our radio buttons exclusive, not Qt's, which would read them as
// check boxes.
class RadioAccess : public QAccessibleWidget {
  public:
    explicit RadioAccess(QRadioButton* b) : QAccessibleWidget(b, QAccessible::RadioButton) {}
    QString text(QAccessible::Text t) const override
    {
        // Drops an ampersand not followed by another: "&Yes" gives "Yes", and "A&&B" gives "A&B",
        // as the first of the pair stays.
        if (t == QAccessible::Name) return button()->text().remove(QRegularExpression("&(?!&)"));
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = button()->isChecked();
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction()) button()->click();
    }

  private:
    QRadioButton* button() const { return static_cast<QRadioButton*>(widget()); }
};

QAccessibleInterface* control_access(PmControl* c)
{
    WinWindow* w = win_from_hwnd_quiet(c->hwnd);
    switch (c->type) {
        case DK_STATIC:
            return new TextAccess(c,
                                  w && (w->style & 0x000F) == SS_GROUPBOX ? QAccessible::Grouping
                                                                          : QAccessible::StaticText,
                                  c->hwnd);
        case DK_NOTEBOOK:
            return new QAccessibleWidget(c, QAccessible::PageTabList);
        default:
            return nullptr;  // the Qt widget inside answers for the control
    }
}

QAccessibleInterface* factory(const QString& key, QObject* o)
{
    // These two are asked first, for any class name, so what they answer never reaches the tests
    // below.
    if (QAccessibleInterface* i = pm_access_menu_factory(o)) return i;
    if (QAccessibleInterface* i = pm_access_items_factory(o)) return i;
    if (key == "QToolButton") {
        auto* b = static_cast<QToolButton*>(o);
        auto* c = dynamic_cast<PmControl*>(b->parentWidget());
        // Only a button lying directly in a notebook is a tab; other tool buttons stay with Qt.
        return c && c->type == DK_NOTEBOOK ? new TabAccess(b) : nullptr;
    }
    if (key == "QRadioButton") {
        auto* c = dynamic_cast<PmControl*>(static_cast<QWidget*>(o)->parentWidget());
        return c ? new RadioAccess(static_cast<QRadioButton*>(o)) : nullptr;
    }
    // Qt asks with the object's class name and then those of its bases, so our widgets are told
    // apart by cast under "QWidget".
    if (key != "QWidget") return nullptr;
    if (auto* f = dynamic_cast<PmFrameWidget*>(o))
        return new QAccessibleWidget(f, QAccessible::Window);
    if (auto* t = dynamic_cast<PmTitleBar*>(o)) return new TitleBarAccess(t);
    if (auto* d = dynamic_cast<PmDialog*>(o))
        return d->isWindow() ? new QAccessibleWidget(d, QAccessible::Dialog) : nullptr;
    if (auto* c = dynamic_cast<PmControl*>(o)) return control_access(c);
    return nullptr;
}

}  // namespace

void pm_access_start()
{
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(factory);
}

// The static texts right before a control in its dialog name it, as the label a user reads
// before it; without one the dialog's title does.
void pm_access_name_control(PmControl* c)
{
    // Other kinds bring their own text or take no name here.
    if (c->type != DK_ENTRY && c->type != DK_LIST && c->type != DK_COMBO) return;
    WinWindow* w = win_from_hwnd_quiet(c->hwnd);
    WinWindow* dlg = w ? win_from_hwnd_quiet(w->parent) : nullptr;
    if (!dlg) return;
    std::vector<std::string> labels;
    for (HWND k : dlg->children) {
        if (k == c->hwnd) break;
        DlgData* d = dlg_data(k);
        WinWindow* kw = win_from_hwnd_quiet(k);
        if (d && kw && d->type == DK_STATIC && !kw->text.empty())
            labels.push_back(kw->text);
        else
            labels.clear();
    }
    QString name;
    for (const std::string& l : labels)
        name += (name.isEmpty() ? "" : " ") + pm_access_plain(l);
    // Also reached when the labels hold nothing but mnemonic marks.
    if (name.isEmpty()) name = pm_access_plain(window_text(dlg_top_dialog(c->hwnd)));
    for (QWidget* q : {(QWidget*)c->list, (QWidget*)c->entry, (QWidget*)c->dropdown})
        if (q && q->accessibleName() != name) q->setAccessibleName(name);
}
