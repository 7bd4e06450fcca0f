// The desktop's clipboard, on Qt's: a text the user can paste anywhere.
#include <QClipboard>
#include <QGuiApplication>
#include <QString>

#include <cstring>

#include "platform/win.h"

// Called on the window thread, where Qt's clipboard lives.
BOOL WinSetClipboardText(PCSZ pszText)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || !pszText) return FALSE;
    clipboard->setText(QString::fromUtf8(pszText));
    return TRUE;
}

ULONG WinQueryClipboardText(PSZ pszText, ULONG cbText)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || cbText == 0) return 0;
    QByteArray text = clipboard->text().toUtf8();
    ULONG n = (ULONG)text.size() < cbText - 1 ? (ULONG)text.size() : cbText - 1;
    memcpy(pszText, text.constData(), n);
    pszText[n] = 0;
    return n;
}
