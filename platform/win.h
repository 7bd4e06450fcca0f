// Window services: anchor block, message queue and loop, windows and their procedures, frames,
// menus, accelerators, dialogs, message boxes, pointers, presentation parameters, resources.
#pragma once

#include "platform/base.h"

typedef ULONG ERRORID;

// ---- Special window handles -------------------------------------------------------------

#define HWND_DESKTOP ((HWND)1)
#define HWND_OBJECT ((HWND)2)
#define HWND_TOP ((HWND)3)
#define HWND_BOTTOM ((HWND)4)

// ---- Messages ---------------------------------------------------------------------------

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_ENABLE 0x0004
#define WM_SHOW 0x0005
#define WM_MOVE 0x0006
#define WM_SIZE 0x0007
#define WM_ADJUSTWINDOWPOS 0x0008
#define WM_SETFOCUS 0x000F
#define WM_ACTIVATE 0x000D
#define WM_COMMAND 0x0020
#define WM_SYSCOMMAND 0x0021
#define WM_CONTROL 0x0030
#define WM_CLOSE 0x0029
#define WM_QUIT 0x002A
#define WM_PAINT 0x0023
#define WM_ERASEBACKGROUND 0x004F
#define WM_TIMER 0x0024
#define WM_INITDLG 0x003B
#define WM_MOUSEMOVE 0x0070
#define WM_BUTTON1DOWN 0x0071
#define WM_BUTTON1UP 0x0072
#define WM_BUTTON1DBLCLK 0x0073
#define WM_BUTTON2DOWN 0x0074
#define WM_BUTTON2UP 0x0075
#define WM_BUTTON2DBLCLK 0x0076
#define WM_BUTTON1CLICK 0x0411
#define WM_BUTTON2CLICK 0x0414
#define WM_CHAR 0x007A
#define WM_CONTEXTMENU 0x0404  // mp1: the point (window coordinates); mp2: TRUE from the pointer
#define WM_MENUSELECT 0x0034
#define WM_INITMENU 0x0033
#define WM_PRESPARAMCHANGED 0x005E
#define WM_USER 0x1000

// WM_COMMAND: mp2 low 16 bits tell where the command came from.
#define CMDSRC_PUSHBUTTON 1
#define CMDSRC_MENU 2
#define CMDSRC_ACCELERATOR 3
#define CMDSRC_OTHER 0

// WM_SYSCOMMAND commands (mp1 low 16 bits).
#define SC_SIZE 0x8000
#define SC_MOVE 0x8001
#define SC_MINIMIZE 0x8002
#define SC_MAXIMIZE 0x8003
#define SC_CLOSE 0x8004
#define SC_RESTORE 0x8008

// ---- Anchor block and message queue ------------------------------------------------------

HAB WinInitialize(ULONG flOptions);
BOOL WinTerminate(HAB hab);
HMQ WinCreateMsgQueue(HAB hab, LONG cmsg);
BOOL WinDestroyMsgQueue(HMQ hmq);

// Runs the window system's event loop until a message is queued; FALSE when it is WM_QUIT.
// hwndFilter and the message range are honoured as filters (0, 0, 0: everything).
BOOL WinGetMsg(HAB hab, QMSG* pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast);
MRESULT WinDispatchMsg(HAB hab, const QMSG* pqmsg);
// Callable from any thread; messages from one poster arrive in the order posted.
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// WM_TIMER (mp1: the id) to the window every dtTimeout ms until WinStopTimer; at most one waits
// in the queue. Ids 1 to TID_USERMAX.
#define TID_USERMAX 0x7FFF
ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout);
BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer);
// On the window thread the procedure runs at once; from another thread the call waits until
// the window thread has run it.
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// ---- Classes and windows ------------------------------------------------------------------

#define CS_SIZEREDRAW 0x00000004
#define CS_SYNCPAINT 0x02000000

#define WS_VISIBLE 0x80000000
#define WS_DISABLED 0x40000000
#define WS_CLIPCHILDREN 0x20000000
#define WS_CLIPSIBLINGS 0x10000000
#define WS_GROUP 0x00010000
#define WS_TABSTOP 0x00020000

// Frame creation flags.
#define FCF_TITLEBAR 0x00000001
#define FCF_SYSMENU 0x00000002
#define FCF_MENU 0x00000004
#define FCF_SIZEBORDER 0x00000008
#define FCF_MINBUTTON 0x00000010
#define FCF_MAXBUTTON 0x00000020
#define FCF_MINMAX (FCF_MINBUTTON | FCF_MAXBUTTON)
#define FCF_VERTSCROLL 0x00000040
#define FCF_HORZSCROLL 0x00000080
#define FCF_DLGBORDER 0x00000100
#define FCF_BORDER 0x00000200
#define FCF_SHELLPOSITION 0x00000400
#define FCF_TASKLIST 0x00000800
#define FCF_NOBYTEALIGN 0x00001000
#define FCF_ICON 0x00004000
#define FCF_ACCELTABLE 0x00008000
#define FCF_AUTOICON 0x40000000
#define FCF_STANDARD 0x0000CC3F

// Ids of the frame's controls.
#define FID_SYSMENU 0x8002
#define FID_TITLEBAR 0x8003
#define FID_MINMAX 0x8004
#define FID_MENU 0x8005
#define FID_CLIENT 0x8008

// Window classes: the names of the platform's own classes.
#define WC_FRAME ((PCSZ) "#1")
#define WC_COMBOBOX ((PCSZ) "#2")
#define WC_BUTTON ((PCSZ) "#3")
#define WC_MENU ((PCSZ) "#4")
#define WC_STATIC ((PCSZ) "#5")
#define WC_ENTRYFIELD ((PCSZ) "#6")
#define WC_LISTBOX ((PCSZ) "#7")
#define WC_TITLEBAR ((PCSZ) "#9")
#define WC_NOTEBOOK ((PCSZ) "#40")

BOOL WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle,
                      ULONG cbWindowData);
// Creates frame and client (of class pszClientClass, may be NULL for none). WM_CREATE reaches
// the client during the call. With FCF_MENU, FCF_ACCELTABLE, FCF_ICON the resources of id
// idResources come from the table given to WinSetResources.
HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, ULONG* pflCreateFlags, PCSZ pszClientClass,
                        PCSZ pszTitle, ULONG flStyleClient, HMODULE hmod, ULONG idResources,
                        HWND* phwndClient);
// A plain child window of a registered class or a platform class.
HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y,
                     LONG cx, LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id,
                     PVOID pCtlData, PVOID pPresParams);
BOOL WinDestroyWindow(HWND hwnd);
BOOL WinIsWindow(HAB hab, HWND hwnd);
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

#define QW_NEXT 0
#define QW_PREV 1
#define QW_TOP 2
#define QW_BOTTOM 3
#define QW_OWNER 4
#define QW_PARENT 5
HWND WinQueryWindow(HWND hwnd, LONG cmd);
HWND WinWindowFromID(HWND hwndParent, ULONG id);

// Window words. QWP_PFNWP reads and replaces the window procedure; QWL_STYLE the style bits;
// QWS_ID the id; QWS_XRESTORE..QWS_CYRESTORE the restore rectangle of a frame.
#define QWL_USER 0
#define QWL_STYLE (-2)
#define QWP_PFNWP (-3)
#define QWS_ID (-4)
#define QWS_XRESTORE (-5)
#define QWS_YRESTORE (-6)
#define QWS_CXRESTORE (-7)
#define QWS_CYRESTORE (-8)
#define QWS_XMINIMIZE (-9)
#define QWS_YMINIMIZE (-10)
PVOID WinQueryWindowPtr(HWND hwnd, LONG index);
BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p);
// The restore words hold 16 bits as on the original system: a position left of or below the
// screen's origin reads as a large positive value. WinQueryWindowLong gives the same words with
// their sign (and QWL_STYLE / QWS_ID as well), which is what a saved position should use.
USHORT WinQueryWindowUShort(HWND hwnd, LONG index);
BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT us);
ULONG WinQueryWindowULong(HWND hwnd, LONG index);
BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul);
LONG WinQueryWindowLong(HWND hwnd, LONG index);
// Puts pfnwp in front of the window's procedure and returns the one it replaced.
PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp);

BOOL WinSetWindowText(HWND hwnd, PCSZ pszText);
// The desktop's clipboard as UTF-8 text (our own calls); window thread. WinQueryClipboardText
// copies at most cbText - 1 bytes and a NUL and returns the bytes copied.
BOOL WinSetClipboardText(PCSZ pszText);
ULONG WinQueryClipboardText(PSZ pszText, ULONG cbText);
// Copies at most cchBufferMax - 1 bytes and a NUL; returns the bytes copied.
LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PSZ pchBuffer);
LONG WinQueryWindowTextLength(HWND hwnd);
BOOL WinEnableWindow(HWND hwnd, BOOL fEnable);
BOOL WinIsWindowEnabled(HWND hwnd);
BOOL WinShowWindow(HWND hwnd, BOOL fShow);
BOOL WinIsWindowVisible(HWND hwnd);
BOOL WinSetFocus(HWND hwndDesktop, HWND hwndFocus);
HWND WinQueryFocus(HWND hwndDesktop);
HWND WinQueryActiveWindow(HWND hwndDesktop);

// ---- Position and size ------------------------------------------------------------------

#define SWP_SIZE 0x0001
#define SWP_MOVE 0x0002
#define SWP_ZORDER 0x0004
#define SWP_SHOW 0x0008
#define SWP_HIDE 0x0010
#define SWP_NOREDRAW 0x0020
#define SWP_NOADJUST 0x0040
#define SWP_ACTIVATE 0x0080
#define SWP_DEACTIVATE 0x0100
#define SWP_MINIMIZE 0x0400
#define SWP_MAXIMIZE 0x0800
#define SWP_RESTORE 0x1000

// Positions are PM's: a frame's x, y is its lower left corner, y measured up from the bottom of
// the screen; a child's is relative to its parent's lower left corner.
BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl);
BOOL WinQueryWindowPos(HWND hwnd, SWP* pswp);
// The window's own rectangle: 0, 0, width, height.
BOOL WinQueryWindowRect(HWND hwnd, RECTL* prcl);
// The screen's size (SV_CXSCREEN, SV_CYSCREEN) and a few metrics.
#define SV_CXSCREEN 20
#define SV_CYSCREEN 21
#define SV_CXPOINTER 22
#define SV_CYPOINTER 23
#define SV_CYTITLEBAR 24
#define SV_CYMENU 25
LONG WinQuerySysValue(HWND hwndDesktop, LONG iSysValue);
// Converts points between windows' coordinates (HWND_DESKTOP: the screen).
BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, POINTL* prgptl, LONG cwpt);

// ---- Painting -----------------------------------------------------------------------------

// A presentation space over the window's image; any thread may take one and hold it.
HPS WinGetPS(HWND hwnd);
BOOL WinReleasePS(HPS hps);
// Inside WM_PAINT: validates the update region; returns a presentation space (hps ignored)
// and the update rectangle in prclPaint when given.
HPS WinBeginPaint(HWND hwnd, HPS hps, RECTL* prclPaint);
BOOL WinEndPaint(HPS hps);
// Marks the rectangle (NULL: all) for repainting; WM_PAINT follows once the queue is empty.
BOOL WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren);
BOOL WinInvalidateRegion(HWND hwnd, HRGN hrgn, BOOL fIncludeChildren);
BOOL WinUpdateWindow(HWND hwnd);
// Fills with a colour: an index of the presentation space's colour table, or an RGB value
// when the space is in RGB mode.
BOOL WinFillRect(HPS hps, const RECTL* prcl, LONG lColor);

// ---- Assistive technology ---------------------------------------------------------------

// What a window shows in its picture, for screen readers: a caption and one text per entry,
// iSelected the entry that has the selection (-1 none). Any thread; the texts are copied.
BOOL WinSetAccessibleItems(HWND hwnd, PCSZ pszCaption, ULONG cItems, const PCSZ* apszItems,
                           LONG iSelected);
// Only the selection moved to item iSelected (-1 none) of the texts handed over last.
BOOL WinSetAccessibleSelection(HWND hwnd, LONG iSelected);
// Only item iItem of the texts handed over last says something new; a screen reader hears it
// when it has the selection.
BOOL WinSetAccessibleItem(HWND hwnd, LONG iItem, PCSZ pszItem);

// ---- Errors -------------------------------------------------------------------------------

#define PMERR_INVALID_HWND 0x1001
#define PMERR_INVALID_HAB 0x1002
#define PMERR_INVALID_PARAMETER 0x1003
#define PMERR_RESOURCE_NOT_FOUND 0x100A
#define PMERR_INVALID_CLASS 0x1004
#define PMERR_NOT_ON_WINDOW_THREAD 0x1005
#define PMERR_NO_DISPLAY 0x1006
#define PMERR_INVALID_FLAG 0x1007
#define PMERR_PARAMETER_OUT_OF_RANGE 0x1008
#define PMERR_INVALID_PRESPARAM 0x1009

// The error block: offaoffszMsg is the offset from the block's start of an array of 16-bit
// offsets, each again from the block's start, of a zero-terminated text; the first is the
// message of the last error.
struct ERRINFO {
    ULONG cbFixedErrInfo;
    ERRORID idError;
    ULONG cDetailLevel;
    ULONG offaoffszMsg;
    ULONG offBinaryData;
};
ERRINFO* WinGetErrorInfo(HAB hab);
BOOL WinFreeErrorInfo(ERRINFO* perrinfo);
// The last error of the calling thread, which it also clears.
ERRORID WinGetLastError(HAB hab);

// ---- Keyboard -----------------------------------------------------------------------------

// WM_CHAR: mp1 = fs | repeat << 16 | scancode << 24; mp2 = character | virtual key << 16.
#define KC_NONE 0x0000
#define KC_CHAR 0x0001
#define KC_VIRTUALKEY 0x0002
#define KC_SCANCODE 0x0004
#define KC_SHIFT 0x0008
#define KC_CTRL 0x0010
#define KC_ALT 0x0020
#define KC_KEYUP 0x0040
#define KC_PREVDOWN 0x0080

#define VK_BUTTON1 0x01
#define VK_BUTTON2 0x02
#define VK_BACKSPACE 0x05
#define VK_TAB 0x06
#define VK_BACKTAB 0x07
#define VK_NEWLINE 0x08
#define VK_SHIFT 0x09
#define VK_CTRL 0x0A
#define VK_ALT 0x0B
#define VK_ESC 0x0F
#define VK_SPACE 0x10
#define VK_PAGEUP 0x11
#define VK_PAGEDOWN 0x12
#define VK_END 0x13
#define VK_HOME 0x14
#define VK_LEFT 0x15
#define VK_UP 0x16
#define VK_RIGHT 0x17
#define VK_DOWN 0x18
#define VK_INSERT 0x1A
#define VK_DELETE 0x1B
#define VK_ENTER 0x1E
#define VK_F1 0x20
#define VK_F2 0x21
#define VK_F3 0x22
#define VK_F4 0x23
#define VK_F5 0x24
#define VK_F6 0x25
#define VK_F7 0x26
#define VK_F8 0x27
#define VK_F9 0x28
#define VK_F10 0x29
#define VK_F11 0x2A
#define VK_F12 0x2B
// The back and forward buttons of a mouse and the browser keys of a keyboard.
#define VK_BROWSERBACK 0x2C
#define VK_BROWSERFORWARD 0x2D
#define VK_MENU VK_F10
// The keyboard's menu key (our own value).
#define VK_CONTEXTMENU 0x2E

// Accelerator flags of a table entry.
#define AF_CHAR 0x0001
#define AF_VIRTUALKEY 0x0002
#define AF_SCANCODE 0x0004
#define AF_SHIFT 0x0008
#define AF_CONTROL 0x0010
#define AF_ALT 0x0020
#define AF_LONEKEY 0x0040
#define AF_SYSCOMMAND 0x0100
#define AF_HELP 0x0200

// ---- Menus --------------------------------------------------------------------------------

#define MIS_TEXT 0x0001
#define MIS_BITMAP 0x0002
#define MIS_SEPARATOR 0x0004
#define MIS_SUBMENU 0x0010
#define MIS_BREAK 0x0400
#define MIS_STATIC 0x0100

#define MIA_CHECKED 0x2000
#define MIA_DISABLED 0x4000
#define MIA_HILITED 0x8000

#define MIT_END (-1)
#define MIT_NONE (-1)
#define MIT_ERROR (-1)

// One item: what MM_INSERTITEM takes (with the text in mp2) and MM_QUERYITEM gives back.
struct MENUITEM {
    SHORT iPosition;     // index among the items, MIT_END to append
    USHORT afStyle;      // MIS_ flags
    USHORT afAttribute;  // MIA_ flags
    USHORT id;
    HWND hwndSubMenu;
    ULONG hItem;
};

// Menu messages. mp1 and mp2 as noted; results are items counts, ids or TRUE/FALSE.
#define MM_INSERTITEM 0x0180          // mp1 MENUITEM*, mp2 text; returns the position or MIT_ERROR
#define MM_DELETEITEM 0x0181          // mp1 id | (include submenus) << 16; returns items left
#define MM_QUERYITEM 0x0182           // mp1 id | (include submenus) << 16, mp2 MENUITEM*
#define MM_SETITEMTEXT 0x0183         // mp1 id, mp2 text
#define MM_QUERYITEMCOUNT 0x0184      // returns the number of items
#define MM_QUERYITEMTEXT 0x0185       // mp1 id | buffer size << 16, mp2 buffer; returns the length
#define MM_SETITEMATTR 0x0186         // mp1 id | (include submenus) << 16, mp2 mask | value << 16
#define MM_QUERYITEMATTR 0x0187       // mp1 id | (include submenus) << 16, mp2 mask
#define MM_ITEMIDFROMPOSITION 0x0188  // mp1 position; returns the id or MIT_ERROR
#define MM_ITEMPOSITIONFROMID 0x0189  // mp1 id | (include submenus) << 16
#define MM_ENDMENUMODE 0x018A

// A menu window (a popup menu) built from the resource menu idMenu; its owner gets the
// commands.
HWND WinLoadMenu(HWND hwndFrame, HMODULE hmod, ULONG idMenu);

#define PU_POSITIONONITEM 0x0001
#define PU_HCONSTRAIN 0x0002
#define PU_VCONSTRAIN 0x0004
#define PU_NONE 0x0000
#define PU_MOUSEBUTTON1DOWN 0x0008
#define PU_MOUSEBUTTON2DOWN 0x0010
#define PU_SELECTITEM 0x0020
#define PU_MOUSEBUTTON1 0x0040
#define PU_MOUSEBUTTON2 0x0080
#define PU_KEYBOARD 0x0200
// Shows the menu at x, y of hwndParent (PM coordinates); with PU_POSITIONONITEM the item idItem
// lies under that point; with PU_HCONSTRAIN and PU_VCONSTRAIN the menu is kept on the screen.
// Returns TRUE when shown; the chosen command reaches hwndOwner as WM_COMMAND.
BOOL WinPopupMenu(HWND hwndParent, HWND hwndOwner, HWND hwndMenu, LONG x, LONG y, LONG idItem,
                  ULONG fs);

// ---- Message boxes ------------------------------------------------------------------------

#define MB_OK 0x0000
#define MB_OKCANCEL 0x0001
#define MB_RETRYCANCEL 0x0002
#define MB_ABORTRETRYIGNORE 0x0003
#define MB_YESNO 0x0004
#define MB_YESNOCANCEL 0x0005
#define MB_CANCEL 0x0006
#define MB_ENTER 0x0007
#define MB_ICONQUESTION 0x0010
#define MB_ICONEXCLAMATION 0x0020
#define MB_WARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x0030
#define MB_INFORMATION MB_ICONASTERISK
#define MB_ICONHAND 0x0040
#define MB_ERROR MB_ICONHAND
#define MB_DEFBUTTON1 0x0000
#define MB_DEFBUTTON2 0x0100
#define MB_DEFBUTTON3 0x0200
#define MB_APPLMODAL 0x0000
#define MB_SYSTEMMODAL 0x1000
#define MB_MOVEABLE 0x4000

#define MBID_OK 1
#define MBID_CANCEL 2
#define MBID_ABORT 3
#define MBID_RETRY 4
#define MBID_IGNORE 5
#define MBID_YES 6
#define MBID_NO 7
#define MBID_ENTER 9
#define MBID_ERROR 0xFFFF

// Shows the box modally (its owner disabled meanwhile; texts are plain text) and returns the
// MBID_ of the button pressed.
ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow,
                    ULONG flStyle);

// ---- Pointers -----------------------------------------------------------------------------

#define SPTR_ARROW 1
#define SPTR_TEXT 2
#define SPTR_WAIT 3
#define SPTR_SIZE 4
#define SPTR_MOVE 5
#define SPTR_ILLEGAL 18

// The pointer shown over the program's windows now.
HPOINTER WinQueryPointer(HWND hwndDesktop);
// A system pointer; with fCopy FALSE the system's own, which is never freed.
HPOINTER WinQuerySysPointer(HWND hwndDesktop, LONG iptr, BOOL fCopy);
// A pointer from the resource table, with its hot spot.
HPOINTER WinLoadPointer(HWND hwndDesktop, HMODULE hmod, ULONG idres);
// Shows the pointer over the program's windows (hwndDesktop must be HWND_DESKTOP).
BOOL WinSetPointer(HWND hwndDesktop, HPOINTER hptrNew);
BOOL WinDestroyPointer(HPOINTER hptr);
// Releases a pointer loaded by WinLoadPointer.
BOOL WinFreeFileIcon(HPOINTER hptr);
// Where the mouse is, in screen coordinates (PM: y up).
BOOL WinQueryPointerPos(HWND hwndDesktop, POINTL* pptl);

// The text the desktop shows beside the pointer once it has rested on the window (NULL or ""
// none); a shown tip that no longer fits the text goes. Window thread.
BOOL WinSetToolTip(HWND hwnd, PCSZ pszText);

// ---- Presentation parameters ---------------------------------------------------------------

#define PP_FOREGROUNDCOLOR 1
#define PP_FOREGROUNDCOLORINDEX 2
#define PP_BACKGROUNDCOLOR 3
#define PP_BACKGROUNDCOLORINDEX 4
#define PP_HILITEFOREGROUNDCOLOR 5
#define PP_HILITEFOREGROUNDCOLORINDEX 6
#define PP_HILITEBACKGROUNDCOLOR 7
#define PP_HILITEBACKGROUNDCOLORINDEX 8
#define PP_BORDERCOLOR 13
#define PP_BORDERCOLORINDEX 14
#define PP_FONTNAMESIZE 15
#define PP_FONTHANDLE 16
#define PP_ACTIVECOLOR 18
#define PP_ACTIVECOLORINDEX 19
#define PP_INACTIVECOLOR 20
#define PP_INACTIVECOLORINDEX 21
#define PP_ACTIVETEXTFGNDCOLOR 22
#define PP_ACTIVETEXTFGNDCOLORINDEX 23
#define PP_ACTIVETEXTBGNDCOLOR 24
#define PP_ACTIVETEXTBGNDCOLORINDEX 25
#define PP_INACTIVETEXTFGNDCOLOR 26
#define PP_INACTIVETEXTFGNDCOLORINDEX 27
#define PP_INACTIVETEXTBGNDCOLOR 28
#define PP_INACTIVETEXTBGNDCOLORINDEX 29
#define PP_MENUFOREGROUNDCOLOR 34
#define PP_MENUBACKGROUNDCOLOR 36
#define PP_USER 0x8000

// WinQueryPresParam options.
#define QPF_NOINHERIT 0x0001      // only the window's own value
#define QPF_ID1COLORINDEX 0x0002  // a value found for id1 is a colour index: give it as RGB
#define QPF_ID2COLORINDEX 0x0004  // the same for id2
#define QPF_PURERGBCOLOR 0x0008   // an RGB value is given back only when it is a pure colour
#define QPF_VALIDFLAGS 0x000F

// Sets the value (copied) and sends WM_PRESPARAMCHANGED (mp1 = id) to the window; windows that
// inherit it get the same message.
BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, PVOID pbParam);
// Looks for id1 and id2 on the window and, without QPF_NOINHERIT, along its owner chain;
// the nearest window that holds either decides, id1 before id2 on the same window. Returns
// the bytes copied (0: not found) and the attribute found in *pulId.
ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, ULONG* pulId, ULONG cbBuf, PVOID pbBuf,
                        ULONG fs);
BOOL WinRemovePresParam(HWND hwnd, ULONG id);

// ---- Strings --------------------------------------------------------------------------------

// Copies string idString of the resource table (UTF-8) into the buffer; returns its length.
LONG WinLoadString(HAB hab, HMODULE hmod, ULONG idString, LONG cchMax, PSZ pchBuffer);

// ---- Dialogs and controls --------------------------------------------------------------------

#define DID_OK 1
#define DID_CANCEL 2
#define DID_ERROR 0xFFFF

// Runs the dialog idDlg modally (posted messages of other windows are still handled) and
// returns the result given to WinDismissDlg.
ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams);
// Creates the dialog idDlg (not modal) and returns it; WM_INITDLG has reached its procedure.
HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams);
BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult);
MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
ULONG WinProcessDlg(HWND hwndDlg);
BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText);
ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer);
MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2);

// Control styles.
#define SS_TEXT 0x0001
#define SS_GROUPBOX 0x0005
#define DT_LEFT 0x0000
#define DT_CENTER 0x0100
#define DT_RIGHT 0x0200
#define DT_TOP 0x0000
#define DT_VCENTER 0x0400
#define DT_BOTTOM 0x0800
#define DT_WORDBREAK 0x4000
#define DT_MNEMONIC 0x2000

#define BS_PUSHBUTTON 0x0000
#define BS_CHECKBOX 0x0001
#define BS_AUTOCHECKBOX 0x0002
#define BS_RADIOBUTTON 0x0003
#define BS_AUTORADIOBUTTON 0x0004
#define BS_DEFAULT 0x0400

#define ES_LEFT 0x0000
#define ES_AUTOSCROLL 0x0004
#define ES_MARGIN 0x0008
#define ES_AUTOTAB 0x0010
#define ES_READONLY 0x0020

#define LS_MULTIPLESEL 0x0001
#define LS_HORZSCROLL 0x0004

#define CBS_SIMPLE 0x0001
#define CBS_DROPDOWN 0x0002
#define CBS_DROPDOWNLIST 0x0004

#define BKS_BACKPAGESBR 0x0001
#define BKS_MAJORTABRIGHT 0x0010
#define BKS_SQUARETABS 0x0000
#define BKS_STATUSTEXTCENTER 0x0200
#define BKS_TABTEXTCENTER 0x2000
#define BKS_SPIRALBIND 0x0400

// Control messages.
#define BM_CLICK 0x0120
#define BM_QUERYCHECK 0x0124
#define BM_SETCHECK 0x0125

#define LIT_END (-1)
#define LIT_SORTASCENDING (-2)
#define LIT_NONE (-1)
#define LIT_FIRST (-1)
#define LIT_ERROR (-3)
#define LM_QUERYITEMCOUNT 0x0160
#define LM_INSERTITEM 0x0161  // mp1 index or LIT_END, mp2 text; returns the index
#define LM_DELETEITEM 0x0163
#define LM_SELECTITEM 0x0164      // mp1 index, mp2 TRUE to select
#define LM_QUERYSELECTION 0x0165  // mp1 LIT_FIRST or the index to search after
#define LM_SETITEMTEXT 0x0166
#define LM_QUERYITEMTEXTLENGTH 0x0167
#define LM_QUERYITEMTEXT 0x0168  // mp1 index | buffer size << 16, mp2 buffer
#define LM_DELETEALL 0x016E
// mp1 the LBOXINFO below, mp2 an array of its ulItemCount texts; returns how many went in.
// The list takes them all in one change, however many there are.
#define LM_INSERTMULTITEMS 0x01A4
typedef struct _LBOXINFO {
    LONG lItemIndex;  // where the first goes, or LIT_END
    ULONG ulItemCount;
    ULONG reserved;
    ULONG reserved2;
} LBOXINFO, *PLBOXINFO;

#define EM_SETTEXTLIMIT 0x0143

// Notifications in WM_CONTROL: mp1 = control id | code << 16, mp2 = the control.
#define BN_CLICKED 1
#define BN_DBLCLICKED 2
#define EN_SETFOCUS 0x0001
#define EN_KILLFOCUS 0x0002
#define EN_CHANGE 0x0004
#define LN_SELECT 1
#define LN_SETFOCUS 2
#define LN_KILLFOCUS 3
#define LN_ENTER 5
#define CBN_EFCHANGE 1
#define CBN_LBSELECT 4
#define CBN_ENTER 7

// Notebook.
#define BKA_FIRST 0x0004
#define BKA_LAST 0x0002
#define BKA_NEXT 0x0008
#define BKA_PREV 0x0010
#define BKA_TOP 0x0020
#define BKA_MAJOR 0x0040
#define BKA_MINOR 0x0080
#define BKA_AUTOPAGESIZE 0x0100
#define BKA_STATUSTEXTON 0x0001
#define BKA_MAJORTAB 0x0001
#define BKA_MINORTAB 0x0002
#define BKA_PAGEBUTTON 0x0100

#define BKM_INSERTPAGE 0x0353  // mp1 page id (0), mp2 style | order << 16; returns id
#define BKM_DELETEPAGE 0x0354
#define BKM_SETSTATUSLINETEXT 0x0358  // mp1 page id, mp2 text
#define BKM_SETTABTEXT 0x0359         // mp1 page id, mp2 text
#define BKM_SETPAGEWINDOWHWND 0x035A  // mp1 page id, mp2 page window
#define BKM_SETDIMENSIONS 0x035B      // mp1 width | height << 16, mp2 BKA_MAJORTAB etc.
#define BKM_TURNTOPAGE 0x035C
#define BKM_QUERYPAGECOUNT 0x035D

// ---- Resources ------------------------------------------------------------------------------

// The program's resources are data it registers once; the platform finds them by id.

struct PMMENUTEMPLATE;
// One menu item: text in UTF-8 with '~' before the mnemonic and "\t" before the accelerator
// text that is shown right-aligned.
struct PMMENUITEMDEF {
    USHORT id;
    USHORT style;      // MIS_TEXT, MIS_SUBMENU, MIS_SEPARATOR, MIS_BREAK
    USHORT attribute;  // MIA_
    PCSZ text;
    const PMMENUTEMPLATE* submenu;  // the items of a MIS_SUBMENU item
};
struct PMMENUTEMPLATE {
    ULONG id;  // menu id; 0 for a submenu
    const PMMENUITEMDEF* items;
    ULONG count;
};

struct PMACCEL {
    USHORT fs;   // AF_ flags
    USHORT key;  // the character (AF_CHAR) or VK_ key (AF_VIRTUALKEY)
    USHORT cmd;
};
struct PMACCELTABLE {
    ULONG id;
    const PMACCEL* accels;
    ULONG count;
};

// A 32 x 32 image as rows of characters, top row first; each character is looked up in the
// palette, a character not in it is transparent.
struct PMPALENTRY {
    CHAR ch;
    ULONG rgb;
};
struct PMPOINTERDEF {
    ULONG id;
    const char* const* rows;  // 32 rows of 32 characters
    const PMPALENTRY* palette;
    ULONG cpalette;
    LONG xHotspot;  // from the left edge
    LONG yHotspot;  // from the bottom edge
};
// An icon: PNG bytes, or the pixel-row form of a pointer when png is NULL.
struct PMICONDEF {
    ULONG id;
    const unsigned char* png;
    ULONG cbPng;
    const char* const* rows;
    const PMPALENTRY* palette;
    ULONG cpalette;
};

// A text of the string table in each language (UTF-8); WinLoadString picks the user's.
struct PMSTRINGDEF {
    ULONG id;
    PCSZ text;     // German
    PCSZ english;  // English
};
// The English of a German text of a menu or dialog template (their texts are German).
struct PMTEXTDEF {
    PCSZ german;
    PCSZ english;
};

// A presentation parameter of a template: a colour (text NULL) or a text such as a font name.
struct PMPRESPARAMDEF {
    ULONG id;
    ULONG rgb;
    PCSZ text;
};
struct PMCONTROLDEF {
    PCSZ cls;     // WC_STATIC, WC_BUTTON, WC_ENTRYFIELD, WC_LISTBOX, WC_COMBOBOX, WC_NOTEBOOK
    ULONG style;  // class style bits with WS_TABSTOP, WS_GROUP, WS_VISIBLE
    USHORT id;
    PCSZ text;
    SHORT x, y, cx, cy;  // dialog units, origin at the dialog's lower left
    const PMPRESPARAMDEF* presparams;
    ULONG cpresparams;
};
struct PMDLGTEMPLATE {
    ULONG id;
    PCSZ text;           // frame title
    SHORT x, y, cx, cy;  // dialog units, origin lower left
    ULONG flFrame;       // FCF_TITLEBAR, FCF_SYSMENU, FCF_DLGBORDER
    ULONG style;         // WS_VISIBLE etc.
    const PMPRESPARAMDEF* presparams;
    ULONG cpresparams;
    const PMCONTROLDEF* controls;
    ULONG ccontrols;
};

// ---- Calls of our own ---------------------------------------------------------------------
// Not of the API named above; they stand beside it for what a Linux desktop program needs:
// boxes answered at once in batch runs, resources registered as data, template texts in the
// user's language, the application's name.

// Batch runs: with TRUE, WinMessageBox writes "<caption>: <text>" to stderr and returns at
// once with the answer that changes nothing: MBID_NO for a Yes/No box, MBID_CANCEL where there
// is a Cancel button, else MBID_OK.
BOOL WinSetNoWait(BOOL fNoWait);

struct PMRESOURCES {
    const PMMENUTEMPLATE* menus;
    ULONG cmenus;
    const PMACCELTABLE* accels;
    ULONG caccels;
    const PMPOINTERDEF* pointers;
    ULONG cpointers;
    const PMICONDEF* icons;
    ULONG cicons;
    const PMSTRINGDEF* strings;
    ULONG cstrings;
    const PMDLGTEMPLATE* dialogs;
    ULONG cdialogs;
    const PMTEXTDEF* english;  // the English of the templates' texts
    ULONG cenglish;
};
// Registers the program's resources (kept by reference: the tables must live for the run).
BOOL WinSetResources(const PMRESOURCES* pres);
// Lookups for the platform and the dialog code; NULL when the id is not there.
const PMMENUTEMPLATE* WinQueryMenuTemplate(ULONG id);
const PMACCELTABLE* WinQueryAccelTemplate(ULONG id);
// The command the key of a WM_CHAR (mp1, mp2) has in accelerator table `id`; 0 for none. A
// dialog uses it to give its keys the main window's meaning.
ULONG WinQueryAccelCommand(ULONG id, MPARAM mp1, MPARAM mp2);
const PMDLGTEMPLATE* WinQueryDlgTemplate(ULONG id);
// A template's German text in the user's language (DosQueryLanguage); the text itself when
// the language is German or the catalogue has no other.
PCSZ WinQueryText(PCSZ pszGerman);

// Names the program for the desktop's task list (the application id of its windows).
BOOL WinSetApplicationName(PCSZ pszName);
