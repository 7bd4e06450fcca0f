// GUI test helpers: start-up, message recording and sequence tables, pixel checks.
#include "tests/support/gui.h"

#include <algorithm>
#include <cstdio>

// Records the messages that test windows receive, compares them with expected tables, and reads
// pixels and list texts back from windows. gui_start comes first, then gui_watch sets the filter
// and empties the record, and window procedures add to gui_messages through gui_record.
// gui_sequence_is and gui_recorded only read that shared record, so it keeps growing until the
// next gui_watch.
std::vector<MsgRecord> gui_messages;
static std::vector<ULONG> watched;

HAB gui_start()
{
    // Kept for the whole process, so later calls return the same handle and make no second queue.
    // A failed start leaves it 0 and the next call tries again.
    static HAB hab = 0;
    if (hab) return hab;
    hab = WinInitialize(0);
    if (hab) WinCreateMsgQueue(hab, 0);
    return hab;
}

void gui_watch(std::vector<ULONG> msgs)
{
    watched = std::move(msgs);
    gui_messages.clear();
}

void gui_record(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    bool was_posted = win_test_posted() != 0;
    // An empty watch list means that every message is kept.
    if (!watched.empty() && std::find(watched.begin(), watched.end(), msg) == watched.end()) return;
    gui_messages.push_back(MsgRecord{hwnd, msg, was_posted, mp1, mp2});
}

MRESULT gui_recording_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    gui_record(hwnd, msg, mp1, mp2);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

std::string gui_msg_name(ULONG msg)
{
    static const std::pair<ULONG, const char*> names[] = {
        {WM_CREATE, "WM_CREATE"},
        {WM_DESTROY, "WM_DESTROY"},
        {WM_SHOW, "WM_SHOW"},
        {WM_SIZE, "WM_SIZE"},
        {WM_PAINT, "WM_PAINT"},
        {WM_COMMAND, "WM_COMMAND"},
        {WM_CLOSE, "WM_CLOSE"},
        {WM_QUIT, "WM_QUIT"},
        {WM_MOUSEMOVE, "WM_MOUSEMOVE"},
        {WM_BUTTON1DOWN, "WM_BUTTON1DOWN"},
        {WM_BUTTON1UP, "WM_BUTTON1UP"},
        {WM_BUTTON1CLICK, "WM_BUTTON1CLICK"},
        {WM_BUTTON1DBLCLK, "WM_BUTTON1DBLCLK"},
        {WM_BUTTON2DOWN, "WM_BUTTON2DOWN"},
        {WM_BUTTON2UP, "WM_BUTTON2UP"},
        {WM_BUTTON2CLICK, "WM_BUTTON2CLICK"},
        {WM_CHAR, "WM_CHAR"},
        {WM_PRESPARAMCHANGED, "WM_PRESPARAMCHANGED"},
        {WM_SYSCOMMAND, "WM_SYSCOMMAND"},
        {WM_ENABLE, "WM_ENABLE"},
        {WM_USER, "WM_USER"},
        {WM_ERASEBACKGROUND, "WM_ERASEBACKGROUND"},
    };
    for (auto& [m, n] : names)
        if (m == msg) return n;
    char buf[32];
    // Numbers outside the table still get a readable name, with at least four hexadecimal digits.
    snprintf(buf, sizeof buf, "0x%04X", (unsigned)msg);
    return buf;
}

static std::string describe(const std::vector<MsgRecord>& got)
{
    std::string s;
    for (auto& r : got)
        s += "  " + gui_msg_name(r.msg) + (r.posted ? " posted\n" : " sent\n");
    return s;
}

::testing::AssertionResult gui_sequence_is(HWND hwnd, std::vector<MsgExpect> want)
{
    std::vector<MsgRecord> got;
    // Filters by window first, so messages to other windows neither break the order nor count as
    // unexpected.
    for (auto& r : gui_messages)
        if (!hwnd || r.hwnd == hwnd) got.push_back(r);
    size_t g = 0;
    for (size_t w = 0; w < want.size(); w++) {
        // g moves only on a match, while w always moves on. With A sent, B optional and C posted
        // in the table and only A and C received, A takes g to 1, B is passed over, and C takes g
        // to 2, the end of the record. An entry with neither sent nor posted accepts both ways.
        bool how_ok = g < got.size() && got[g].msg == want[w].msg &&
                      (!(want[w].how & (sent | posted)) ||
                       ((want[w].how & posted) ? got[g].posted : !got[g].posted));
        if (how_ok) {
            g++;
            continue;
        }
        if (want[w].how & optional) continue;
        return ::testing::AssertionFailure() << "expected " << gui_msg_name(want[w].msg)
                                             << ((want[w].how & posted) ? " posted" : " sent")
                                             << " at position " << g << "; received:\n"
                                             << describe(got);
    }
    // Every received message must be used up, so extra ones after the last match fail the
    // comparison too.
    if (g != got.size())
        return ::testing::AssertionFailure() << "unexpected messages after the table; received:\n"
                                             << describe(got);
    return ::testing::AssertionSuccess();
}

std::vector<MsgRecord> gui_recorded(ULONG msg)
{
    std::vector<MsgRecord> v;
    for (auto& r : gui_messages)
        if (r.msg == msg) v.push_back(r);
    return v;
}

LONG gui_pixel(HWND hwnd, LONG x, LONG y)
{
    return win_test_pixel(hwnd, x, y);
}

LONG gui_count_other_colour(HWND hwnd, RECTL r, ULONG rgb)
{
    // The area is not clipped to the window, so any part of the rectangle outside it counts as
    // another colour. A rectangle of 10 by 5 with 42 matching pixels gives 50 - 42 = 8; an empty
    // or inverted one has area 0.
    LONG all = std::max<LONG>(r.xRight - r.xLeft, 0) * std::max<LONG>(r.yTop - r.yBottom, 0);
    LONG same = gui_count_colour(hwnd, r, rgb);
    return same < 0 ? -1 : all - same;
}

LONG gui_count_colour(HWND hwnd, RECTL r, ULONG rgb, LONG step)
{
    LONG cx = 0, cy = 0;
    // The first call only asks for the size, the second fills a buffer of that size. -1 tells a
    // failed image from a count of 0.
    if (!win_test_image(hwnd, &cx, &cy, nullptr, 0)) return -1;
    std::vector<ULONG> px((size_t)cx * cy);
    if (!win_test_image(hwnd, &cx, &cy, px.data(), (ULONG)px.size())) return -1;
    LONG n = 0;
    // The rectangle is clipped to the image, which keeps the index inside px; its top and right
    // edges are excluded. step must be positive or the loops would not advance.
    for (LONG y = std::max<LONG>(r.yBottom, 0); y < std::min(r.yTop, cy); y += step)
        for (LONG x = std::max<LONG>(r.xLeft, 0); x < std::min(r.xRight, cx); x += step)
            if (px[(size_t)y * cx + x] == (rgb & 0xFFFFFF)) n++;
    return n;
}

std::vector<std::string> gui_list_items(HWND list)
{
    std::vector<std::string> out;
    LONG n = (LONG)LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, MPVOID, MPVOID));
    for (LONG i = 0; i < n; i++) {
        // Zeroed for each item, so a query that writes nothing gives an empty string and not the
        // text of the item before.
        char buf[1024] = {0};
        WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof buf), MPFROMP(buf));
        out.push_back(buf);
    }
    return out;
}
