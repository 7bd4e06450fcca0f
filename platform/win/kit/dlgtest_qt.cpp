// Test entry points for dialogs: a hook in every modal loop, message boxes answered in turn,
// keys and text through the desktop's key path, and where items and tabs are shown.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <cstring>
#include <deque>
#include <vector>

#include "platform/win/qt/pm_dlg_qt.h"
#include "platform/win/qt/pm_qt.h"
#include "platform/win/kit/win_dlgtest.h"
#include "platform/win/kit/win_test.h"

// Drives dialogs and message boxes the way a user would and reads back what their widgets show.
// Each modal loop reports to modal_started, which stacks the dialog and calls the test's hook from
// inside that loop, so a test can act while the program waits in it. Message boxes are found by a
// timer instead, recorded and answered from a queue. Keys and text go through Qt's window-level
// key entry, which delivers to the focus widget, so the focus is set before a key is sent.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text, bool autorep, ushort count);

namespace {

PFNDLGTEST dialog_hook = nullptr;
void* dialog_ctx = nullptr;
// Innermost dialog last. Ended dialogs stay in until win_dlgtest_active_dialog drops them.
std::vector<HWND> modal_stack;

std::deque<ULONG> answers;
struct Box {
    std::string text, caption;
};
std::vector<Box> boxes;
QTimer* box_timer = nullptr;

// Presses the button of the answer on a message box that shows now.
void answer_boxes()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible() || box->property("pm_answered").toBool()) continue;
        // The timer comes round every few milliseconds; the mark keeps a box from being recorded
        // twice or using up two answers.
        box->setProperty("pm_answered", true);
        boxes.push_back({box->text().toStdString(), box->windowTitle().toStdString()});
        QString want;
        if (!answers.empty()) {
            want = QString::fromUtf8(win_msgbox_button_text(answers.front()));
            answers.pop_front();
        }
        QList<QAbstractButton*> buttons = box->buttons();
        QAbstractButton* pick = nullptr;
        for (QAbstractButton* b : buttons)
            if (b->text() == want) pick = b;
        // The box lays its buttons out in its own order; the first of the style is the
        // first added.
        if (!pick && !buttons.isEmpty()) pick = buttons.front();
        // Queued, so the box closes after this loop has finished with its widgets.
        if (pick) QMetaObject::invokeMethod(pick, "click", Qt::QueuedConnection);
    }
}

WinWindow* record(HWND h)
{
    return win_from_hwnd_quiet(h);
}

// Gives null for a window whose widget is not a PmControl, such as the dialog itself.
PmControl* control(HWND h)
{
    WinWindow* w = record(h);
    return w ? dynamic_cast<PmControl*>(static_cast<QWidget*>(w->native)) : nullptr;
}

int qt_key(ULONG vk)
{
    switch (vk) {
        case VK_NEWLINE:
            return Qt::Key_Return;
        case VK_ENTER:
            return Qt::Key_Enter;
        case VK_ESC:
            return Qt::Key_Escape;
        case VK_TAB:
            return Qt::Key_Tab;
        case VK_BACKTAB:
            return Qt::Key_Backtab;
        case VK_DOWN:
            return Qt::Key_Down;
        case VK_UP:
            return Qt::Key_Up;
        case VK_LEFT:
            return Qt::Key_Left;
        case VK_RIGHT:
            return Qt::Key_Right;
        case VK_HOME:
            return Qt::Key_Home;
        case VK_END:
            return Qt::Key_End;
        case VK_DELETE:
            return Qt::Key_Delete;
        case VK_BACKSPACE:
            return Qt::Key_Backspace;
        case VK_SPACE:
            return Qt::Key_Space;
        case VK_PAGEUP:
            return Qt::Key_PageUp;
        case VK_PAGEDOWN:
            return Qt::Key_PageDown;
        case VK_CONTEXTMENU:
            return Qt::Key_Menu;
        case VK_F10:
            return Qt::Key_F10;
    }
    return 0;
}

// Prefers the widget inside a control, as that is the one that takes keys; other windows give
// their own widget.
QWidget* focus_target(HWND h)
{
    PmControl* c = control(h);
    if (c) return c->inner ? c->inner : c;
    WinWindow* w = record(h);
    return w ? static_cast<QWidget*>(w->native) : nullptr;
}

bool send_key(QWidget* target, int key, Qt::KeyboardModifiers mods, const QString& text)
{
    // The target only picks the window. Within it Qt hands the key to the widget with the focus.
    QWidget* top = target ? target->window() : QApplication::activeWindow();
    if (!top || !top->windowHandle()) return false;
    qt_handleKeyEvent(top->windowHandle(), QEvent::KeyPress, key, mods, text, false, 1);
    qt_handleKeyEvent(top->windowHandle(), QEvent::KeyRelease, key, mods, text, false, 1);
    QCoreApplication::processEvents();
    return true;
}

RECTL pm_rect_in(QWidget* outer, QWidget* inner, QRect r)
{
    // Qt counts y from the top, PM from the bottom: in an outer widget 100 high, a rectangle at
    // top 10 with height 20 becomes yBottom 70 and yTop 90.
    QPoint tl = inner->mapTo(outer, r.topLeft());
    LONG h = outer->height();
    return RECTL{tl.x(), h - tl.y() - r.height(), tl.x() + r.width(), h - tl.y()};
}

}  // namespace

// Keeps the modal stack and hands each dialog to the test's hook once its loop runs.
static void modal_started(HWND dlg)
{
    modal_stack.push_back(dlg);
    if (!dialog_hook) return;
    WinWindow* w = record(dlg);
    ULONG id = w ? w->id : 0;
    // Copied now, so replacing the hook before the timer fires does not change who gets this
    // dialog.
    PFNDLGTEST fn = dialog_hook;
    void* ctx = dialog_ctx;
    QTimer::singleShot(0, qApp, [fn, ctx, dlg, id] {
        // The dialog may have ended before the timer fires.
        if (record(dlg)) fn(dlg, id, ctx);
    });
}

// Linked into a test, the kit watches every modal loop from the start.
[[maybe_unused]] static const bool watching_dialogs = (pm_modal_watch = modal_started, true);

void win_dlgtest_on_dialog(PFNDLGTEST fn, void* ctx)
{
    dialog_hook = fn;
    dialog_ctx = ctx;
}

HWND win_dlgtest_active_dialog(void)
{
    while (!modal_stack.empty()) {
        HWND h = modal_stack.back();
        DlgData* d = dlg_data(h);
        // Only a dialog whose loop still runs counts. Others are popped for good, which uncovers
        // the dialog below a nested one that has ended.
        if (d && d->done && !d->dismissed) return h;
        modal_stack.pop_back();
    }
    return 0;
}

void win_dlgtest_answer_boxes(const ULONG* mbids, ULONG count)
{
    // Starts afresh: unused answers and the record of earlier boxes are both dropped.
    answers.assign(mbids, mbids + count);
    boxes.clear();
    if (!qApp) return;  // no desktop yet: nothing could show
    if (!box_timer) {
        // A timer also fires inside a message box's own event loop, where the calling code is
        // stuck until a button is pressed.
        box_timer = new QTimer(qApp);
        box_timer->setInterval(5);
        QObject::connect(box_timer, &QTimer::timeout, answer_boxes);
    }
    box_timer->start();
}

ULONG win_dlgtest_box_count(void)
{
    return (ULONG)boxes.size();
}

static void copy_text(const std::string& s, PSZ buf, ULONG cb)
{
    if (!buf || !cb) return;
    // Cuts to fit and always ends with a zero: "Cancel" in a buffer of 4 becomes "Can".
    size_t n = std::min<size_t>(s.size(), cb - 1);
    memcpy(buf, s.data(), n);
    buf[n] = 0;
}

BOOL win_dlgtest_box(ULONG i, PSZ pszText, ULONG cchText, PSZ pszCaption, ULONG cchCaption)
{
    if (i >= boxes.size()) return FALSE;
    copy_text(boxes[i].text, pszText, cchText);
    copy_text(boxes[i].caption, pszCaption, cchCaption);
    return TRUE;
}

BOOL win_dlgtest_focus(HWND hwndCtl)
{
    QWidget* t = focus_target(hwndCtl);
    if (!t) return FALSE;
    // The window is activated first, because the focus takes effect only in the active window. The
    // mouse reason keeps a line edit from selecting its text, as Tab would.
    t->window()->activateWindow();
    t->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    return TRUE;
}

HWND win_dlgtest_focused(void)
{
    // The focus usually sits on a widget inside a control, so the parents are searched for the
    // first one with a handle.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (auto* c = dynamic_cast<PmControl*>(w)) return c->hwnd;
        if (auto* d = dynamic_cast<PmDialog*>(w)) return d->hwnd;
    }
    return 0;
}

BOOL win_dlgtest_key(HWND hwndCtl, ULONG vk, ULONG kc)
{
    int key = qt_key(vk);
    // A key missing from qt_key fails here, before the focus is moved.
    if (!key) return FALSE;
    QWidget* t = hwndCtl ? focus_target(hwndCtl) : QApplication::focusWidget();
    if (hwndCtl && !win_dlgtest_focus(hwndCtl)) return FALSE;
    Qt::KeyboardModifiers mods = (kc & KC_SHIFT ? Qt::ShiftModifier : Qt::NoModifier) |
                                 (kc & KC_CTRL ? Qt::ControlModifier : Qt::NoModifier);
    // Space is the one key in the table that gets text with it here.
    QString text = vk == VK_SPACE ? QString(" ") : QString();
    return send_key(t, key, mods, text);
}

BOOL win_dlgtest_type(HWND hwndCtl, PCSZ pszText)
{
    if (!pszText) return FALSE;
    if (hwndCtl && !win_dlgtest_focus(hwndCtl)) return FALSE;
    // Read after the focus was set, so the text goes where the focus really ended up.
    QWidget* t = QApplication::focusWidget();
    if (!t) return FALSE;
    QString s = QString::fromUtf8(pszText);
    for (qsizetype i = 0; i < s.size(); i++) {
        QString one(s[i]);
        // A character outside the basic plane takes two QChars and is sent as one key press, not
        // as two halves.
        if (s[i].isHighSurrogate() && i + 1 < s.size()) one += s[++i];
        // Qt's key codes for ASCII equal the upper-case character, so 'a' gives 0x41. For others
        // the text alone carries the character.
        int key = one.size() == 1 && one[0].unicode() < 0x80 ? (int)one[0].toUpper().unicode()
                                                             : (int)Qt::Key_unknown;
        if (!send_key(t, key, Qt::NoModifier, one)) return FALSE;
    }
    return TRUE;
}

BOOL win_dlgtest_item_rect(HWND hwndCtl, LONG index, RECTL* prcl)
{
    PmControl* c = control(hwndCtl);
    if (!c || !prcl || index < 0) return FALSE;
    QCoreApplication::processEvents();  // items reach the widget in one go
    if (c->list) {
        QModelIndex it = c->list->model()->index((int)index, 0);
        if (!it.isValid()) return FALSE;
        // Scrolled into view first, since the rectangle is measured in the visible part of the
        // list.
        c->list->scrollTo(it);
        QRect r = c->list->visualRect(it);
        if (r.isEmpty()) return FALSE;
        *prcl = pm_rect_in(c, c->list->viewport(), r);
        return TRUE;
    }
    if (c->stack && (size_t)index < c->tab_buttons.size()) {
        QToolButton* t = c->tab_buttons[index];
        *prcl = pm_rect_in(c, t, t->rect());
        return TRUE;
    }
    return FALSE;
}

// Asks the widget before the record, so a test sees what the user sees. The record's text serves
// only controls without an entry, button, list or dropdown to ask.
BOOL win_dlgtest_shown_text(HWND hwndCtl, PSZ pszText, ULONG cch)
{
    PmControl* c = control(hwndCtl);
    if (!c) return FALSE;
    QCoreApplication::processEvents();
    QString t;
    if (c->entry && c->type == DK_ENTRY)
        t = c->entry->text();
    else if (c->button)
        t = c->button->text();
    else if (c->list)
        t = c->list->currentIndex().data().toString();
    else if (c->dropdown)
        t = c->dropdown->currentText();
    else if (WinWindow* w = record(hwndCtl))
        t = QString::fromUtf8(w->text.c_str());
    copy_text(t.toStdString(), pszText, cch);
    return TRUE;
}

BOOL win_dlgtest_visible(HWND hwndCtl)
{
    WinWindow* w = record(hwndCtl);
    auto* q = w ? static_cast<QWidget*>(w->native) : nullptr;
    return q && q->isVisible();
}

BOOL win_dlgtest_has_close_button(HWND hwndDlg)
{
    WinWindow* w = record(hwndDlg);
    auto* q = w ? static_cast<QWidget*>(w->native) : nullptr;
    return q && q->isWindow() && (q->windowFlags() & Qt::WindowCloseButtonHint);
}

BOOL win_dlgtest_choose(HWND hwndCombo, LONG index)
{
    PmControl* c = control(hwndCombo);
    if (!c || !c->dropdown) return FALSE;
    QCoreApplication::processEvents();
    if (index < 0 || index >= c->dropdown->count()) return FALSE;
    // The closed list steps with the cursor keys, each step a choice, as a user goes to it.
    if (!win_dlgtest_focus(hwndCombo)) return FALSE;
    // Home goes to item 0, and index presses of Down do the rest: item 3 takes four keys.
    send_key(c->dropdown, Qt::Key_Home, Qt::NoModifier, QString());
    for (LONG i = 0; i < index; i++)
        send_key(c->dropdown, Qt::Key_Down, Qt::NoModifier, QString());
    // Read back from the widget, so a key that was not accepted, or a handler that moved the
    // choice, gives FALSE.
    return c->dropdown->currentIndex() == index;
}
