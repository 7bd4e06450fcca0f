// The notebook control: pages with their tab and status texts and windows, the page shown,
// the sizes of its tabs.
#include <algorithm>

#include "platform/win/dlg_private.h"

namespace {

// Handles a notebook's messages by changing the DlgData record found from the window handle: the
// page list, the current page and the tab sizes. Pages are found by id, and deleting, turning to
// or changing an unknown page answers FALSE and changes nothing. A successful change ends in
// dlg_ctl_changed, and messages without a case here go on to dlg_ctl_common. dlg_ctl_page_shown
// sets the current page from outside the message path, without that notice.
DlgPage* page_of(DlgData* d, ULONG id)
{
    for (DlgPage& p : d->pages)
        if (p.id == id) return &p;
    return nullptr;
}

MRESULT notebook_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    DlgData* d = dlg_data(hwnd);
    // A window without dialog data still gets the common handling; past this line d is never null.
    if (!d) return dlg_ctl_common(hwnd, msg, mp1, mp2);
    switch (msg) {
        case BKM_INSERTPAGE: {
            USHORT style = SHORT1FROMMP(mp2), order = SHORT2FROMMP(mp2);
            DlgPage page{d->next_page_id++, style, "", "", 0};
            // The end is the default place. It also serves BKA_NEXT and BKA_PREV when mp1 names no
            // page.
            auto at = d->pages.end();
            if (order == BKA_FIRST) {
                at = d->pages.begin();
            } else if (order == BKA_NEXT || order == BKA_PREV) {
                // insert puts the page in front of at. With pages 1, 2, 3 and mp1 = 2, BKA_NEXT
                // stops before 3 and BKA_PREV before 2.
                for (auto it = d->pages.begin(); it != d->pages.end(); ++it)
                    if (it->id == LONGFROMMP(mp1)) at = order == BKA_NEXT ? it + 1 : it;
            }
            d->pages.insert(at, page);
            // 0 stands for no current page, so a page put into an empty notebook becomes current;
            // later inserts leave the choice alone.
            if (!d->current_page) d->current_page = page.id;
            dlg_ctl_changed(hwnd);
            return MRFROMLONG(page.id);
        }
        case BKM_DELETEPAGE: {
            auto it = std::find_if(d->pages.begin(), d->pages.end(),
                                   [&](const DlgPage& p) { return p.id == LONGFROMMP(mp1); });
            if (it == d->pages.end()) return MRFROMLONG(FALSE);
            d->pages.erase(it);
            // With pages 4, 5, 6 and 5 current, deleting 5 makes 4 current, while deleting 6
            // leaves 5. The test uses mp1 because the erase has ended the use of it.
            if (d->current_page == LONGFROMMP(mp1))
                d->current_page = d->pages.empty() ? 0 : d->pages[0].id;
            dlg_ctl_changed(hwnd);
            return MRFROMLONG(TRUE);
        }
        case BKM_SETSTATUSLINETEXT:
        case BKM_SETTABTEXT:
            if (DlgPage* p = page_of(d, LONGFROMMP(mp1))) {
                (msg == BKM_SETTABTEXT ? p->tab : p->status) = mp2 ? (const char*)mp2 : "";
                dlg_ctl_changed(hwnd);
                return MRFROMLONG(TRUE);
            }
            return MRFROMLONG(FALSE);
        case BKM_SETPAGEWINDOWHWND:
            if (DlgPage* p = page_of(d, LONGFROMMP(mp1))) {
                p->window = (HWND)(uintptr_t)mp2;
                dlg_ctl_changed(hwnd);
                return MRFROMLONG(TRUE);
            }
            return MRFROMLONG(FALSE);
        case BKM_SETDIMENSIONS: {
            LONG cx = SHORT1FROMMP(mp1), cy = SHORT2FROMMP(mp1);
            switch (SHORT1FROMMP(mp2)) {
                case BKA_MAJORTAB:
                    d->major_cx = cx, d->major_cy = cy;
                    break;
                case BKA_MINORTAB:
                    d->minor_cx = cx, d->minor_cy = cy;
                    break;
                case BKA_PAGEBUTTON:
                    d->button_cx = cx, d->button_cy = cy;
                    break;
                default:
                    // An unknown kind of tab returns before the change notice, with no size
                    // stored.
                    return MRFROMLONG(FALSE);
            }
            dlg_ctl_changed(hwnd);
            return MRFROMLONG(TRUE);
        }
        case BKM_TURNTOPAGE:
            if (!page_of(d, LONGFROMMP(mp1))) return MRFROMLONG(FALSE);
            d->current_page = LONGFROMMP(mp1);
            dlg_ctl_changed(hwnd);
            return MRFROMLONG(TRUE);
        case BKM_QUERYPAGECOUNT:
            return MRFROMLONG(d->pages.size());
    }
    return dlg_ctl_common(hwnd, msg, mp1, mp2);
}

}  // namespace

PFNWP dlg_notebook_proc(void)
{
    return notebook_proc;
}

void dlg_ctl_page_shown(HWND hwnd, ULONG page_id)
{
    // Only records the page: unlike BKM_TURNTOPAGE it calls no dlg_ctl_changed. An unknown page is
    // ignored.
    if (DlgData* d = dlg_data(hwnd); d && page_of(d, page_id)) d->current_page = page_id;
}
