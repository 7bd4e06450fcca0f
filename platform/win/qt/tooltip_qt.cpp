// Tool tips: the desktop shows a window's tip after the pointer rests on it.
#include <QToolTip>

#include "platform/win/qt/pm_qt.h"

BOOL WinSetToolTip(HWND hwnd, PCSZ pszText)
{
    QWidget* w = pm_widget(hwnd);
    if (!w) {
        win_set_error(PMERR_INVALID_HWND);
        return FALSE;
    }
    // Names are shown as they are: the text is escaped into a tip that keeps its lines.
    QString plain = QString::fromUtf8(pszText ? pszText : "");
    QString text = plain.isEmpty()
                       ? QString()
                       : "<p style=\"white-space:pre\">" + plain.toHtmlEscaped() + "</p>";
    if (w->toolTip() == text) return TRUE;
    // A tip of another entry must not stay on the screen until the pointer rests again.
    if (QToolTip::isVisible()) QToolTip::hideText();
    w->setToolTip(text);
    return TRUE;
}
