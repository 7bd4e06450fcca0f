// Message boxes on Qt: plain texts, German buttons, a modal loop that keeps the queue running.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "platform/win/qt/pm_qt.h"

// Builds a QMessageBox from a PM style, shows it without exec(), and returns an MBID_ value from
// its button list. The signal handlers and win_modal_loop share a local flag that ends the wait.
void (*pm_box_watch)(const PmShownBox& shown) = nullptr;

ULONG pm_message_box(HWND owner, PCSZ text, PCSZ caption, ULONG style)
{
    HWND frame = win_frame_of(owner);
    QWidget* parent = pm_widget(frame);
    QMessageBox box(parent);
    box.setTextFormat(Qt::PlainText);  // a name in the text must never be read as markup
    box.setText(QString::fromUtf8(text));
    box.setWindowTitle(QString::fromUtf8(caption));
    box.setWindowModality(Qt::ApplicationModal);
    // Without icon bits no case matches and the box stays without an icon.
    switch (style & 0x00F0) {
        case MB_ICONHAND:
            box.setIcon(QMessageBox::Critical);
            break;
        case MB_ICONEXCLAMATION:
            box.setIcon(QMessageBox::Warning);
            break;
        case MB_ICONASTERISK:
            box.setIcon(QMessageBox::Information);
            break;
        case MB_ICONQUESTION:
            box.setIcon(QMessageBox::Question);
            break;
    }
    std::vector<ULONG> ids;
    win_msgbox_buttons(style, &ids);
    std::vector<std::pair<QAbstractButton*, ULONG>> buttons;
    for (size_t i = 0; i < ids.size(); i++) {
        ULONG id = ids[i];
        QMessageBox::ButtonRole role = id == MBID_CANCEL || id == MBID_NO || id == MBID_ABORT
                                           ? QMessageBox::RejectRole
                                           : QMessageBox::AcceptRole;
        QPushButton* b = box.addButton(QString::fromUtf8(win_msgbox_button_text(id)), role);
        buttons.push_back({b, id});
        // The default bits count in steps of MB_DEFBUTTON2: 0 picks the first button, one step the
        // second, two steps the third.
        if ((style & 0x0F00) == MB_DEFBUTTON2 * i) box.setDefaultButton(b);
        // The last reject button wins: with ids in the order Yes, No, Cancel, Escape means Cancel.
        if (role == QMessageBox::RejectRole) box.setEscapeButton(b);
    }
    if (!box.escapeButton() && buttons.size() == 1) box.setEscapeButton(buttons[0].first);

    bool done = false;
    // Needs at least one id, as front() on an empty vector is undefined.
    ULONG result = ids.front();
    QObject::connect(&box, &QMessageBox::buttonClicked, [&](QAbstractButton* b) {
        for (auto& [qb, id] : buttons)
            if (qb == b) result = id;
        done = true;
    });
    QObject::connect(&box, &QDialog::finished, [&](int) { done = true; });
    box.show();
    // Called after both connects, so a watcher that clicks a button here already sets result and
    // done before the loop starts.
    if (pm_box_watch) pm_box_watch(PmShownBox{&box, text, caption, style, &buttons});
    win_modal_loop(&done);
    box.hide();
    return result;
}
