// Acting on an entry: the desktop's opener and terminal, the clipboard, measuring again, and
// removal after a question, with the tree corrected at once.
#include "window/actions.h"

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos.h"
#include "platform/win.h"
#include "resources/karu3_dialog.h"
#include "resources/resources.h"
#include "scan/exclude.h"
#include "scan/findings.h"
#include "scan/scan.h"
#include "settings/drives.h"
#include "settings/largest.h"
#include "settings/setup.h"
#include "shell/globals.h"
#include "shell/names.h"
#include "shell/trace.h"
#include "window/navigate.h"
#include "window/winhelp.h"

// The drive's free space asked again after a removal, for the drive dialog.
static void refresh_free_space(const std::string& entry)
{
    int n = entry.empty() ? -1 : (entry[0] & ~0x20) - 'A';
    if (n < 2 || n > 25) return;
    query_drive((ULONG)n + 1, &drive_table[n].info, hwnd_client);
}

// The entry the popup menu was opened on; "" when the commands act on the selection.
static std::string menu_entry;

static std::string host_of(const std::string& entry)
{
    std::string host(8192, '\0');
    if (DosQueryHostName(entry.c_str(), &host[0], (ULONG)host.size()) != NO_ERROR) return "";
    host.resize(std::strlen(host.c_str()));
    return host;
}

static void start(PCSZ const* args, const char* dir)
{
    if (DosStartProgram(args, dir) != NO_ERROR)
        WinMessageBox(HWND_DESKTOP, hwnd_client, args[0], karu3_text(IDS_BOX_NOT_STARTED), 0,
                      MB_OK | MB_ERROR | MB_MOVEABLE);
}

static void open_files(const std::string& entry)
{
    std::string host = host_of(entry);
    if (host.empty()) return;
    PCSZ args[] = {"xdg-open", host.c_str(), nullptr};
    start(args, nullptr);
}

static void open_terminal(const std::string& entry)
{
    std::string host = host_of(entry);
    if (host.empty()) return;
    const char* terminal = std::getenv("TERMINAL");
    PCSZ args[] = {terminal && terminal[0] ? terminal : "x-terminal-emulator", nullptr};
    start(args, host.c_str());
}

static void copy_to_clipboard(const std::string& entry)
{
    std::string host = host_of(entry);
    if (!host.empty()) WinSetClipboardText(host.c_str());
}

// The figures of the entry in the published tree, for the question.
static bool figures_of(const std::string& entry, uint64_t* alloc, uint64_t* files)
{
    std::shared_ptr<const DirTree> tree = tree_root.load();
    const DirNode* node = tree ? find_node(entry.c_str(), tree->root, nullptr) : nullptr;
    if (!node) return false;
    *alloc = node->tree_alloc;
    *files = node->tree_files;
    return true;
}

// Why `path` stayed.
static void say_not_removed(HWND owner, const std::string& path, APIRET rc)
{
    std::string text = karu3_textf(IDS_REMOVE_FAILED, host_of(path).c_str(), (unsigned long)rc,
                                   DosQueryLastReason());
    WinMessageBox(HWND_DESKTOP, owner, text.c_str(), karu3_text(IDS_BOX_NOT_REMOVED), 0,
                  MB_OK | MB_ERROR | MB_MOVEABLE);
}

// The question before a removal; nothing is removed without "Ja". Default: No.
static bool asked(HWND owner, const char* text, bool for_good)
{
    ULONG answer = WinMessageBox(HWND_DESKTOP, owner, text,
                                 karu3_text(for_good ? IDS_BOX_DELETE : IDS_BOX_TO_TRASH), 0,
                                 MB_YESNO | MB_DEFBUTTON2 | MB_WARNING | MB_MOVEABLE);
    return answer == MBID_YES;
}

static bool confirmed(const std::string& entry, bool for_good)
{
    uint64_t alloc = 0, files = 0;
    if (!figures_of(entry, &alloc, &files)) return false;
    std::string text =
        karu3_textf(for_good ? IDS_ASK_DELETE : IDS_ASK_TRASH, host_of(entry).c_str(),
                    (unsigned long long)alloc, (unsigned long long)files);
    return asked(hwnd_client, text.c_str(), for_good);
}

// Takes `entry` out of the published tree; the chart and the title follow at once. True when
// it went.
static bool take_out_shown(const std::string& entry, uint64_t* dirs = nullptr,
                           uint64_t* files = nullptr)
{
    std::string shown = copy_path(Pfad_Anzeige);
    if (take_out(entry, dirs, files) != NO_ERROR) return false;
    // The shown directory itself went: its parent is shown.
    if (path_within(shown, entry)) show_directory(parent_of(entry));
    request_redraw();
    set_title();
    return true;
}

// The entry's path becomes a stored exclusion and the entry leaves the tree, as the next
// scan will leave it out; nothing on the disk changes, so --read-only keeps it.
static void exclude_entry(const std::string& entry)
{
    if (tree_read_only()) return;
    std::string pattern = exclusion_for(entry);
    if (pattern.empty()) return;  // the drive's root stays
    if (pattern.size() >= kPatternMax) {
        std::string text =
            karu3_textf(IDS_EXCLUDE_TOO_LONG, host_of(entry).c_str(), kPatternMax - 1);
        WinMessageBox(HWND_DESKTOP, hwnd_client, text.c_str(), karu3_text(IDS_EXCLUDE_CAPTION), 0,
                      MB_OK | MB_ERROR | MB_MOVEABLE);
        return;
    }
    add_exclusion(pattern);
    uint64_t dirs = 0, files = 0;
    if (!take_out_shown(entry, &dirs, &files)) return;
    left_out_dirs += dirs;
    left_out_files += files;
    set_title();
}

// --read-only, the start page's box: nothing is removed, whatever the keys say.
static bool removal_switched_off(void)
{
    return Read_Only || Read_Only_Box;
}

static void remove_entry(const std::string& entry, bool for_good)
{
    if (removal_switched_off() || tree_read_only()) return;
    if (!confirmed(entry, for_good)) return;
    REMOVEREPORT report;
    APIRET rc =
        for_good ? DosDeleteTree(entry.c_str(), &report) : DosTrashTree(entry.c_str(), &report);
    if (rc != NO_ERROR) {
        say_not_removed(hwnd_client, entry, rc);
        return;
    }
    if (report.cLeft == 0) {
        take_out_shown(entry);
        refresh_free_space(entry);
        return;
    }
    std::string text =
        karu3_textf(IDS_REMOVE_LEFT, (unsigned long long)report.cLeft,
                    (unsigned long long)report.cbLeft, report.achFirst, report.achReason);
    WinMessageBox(HWND_DESKTOP, hwnd_client, text.c_str(),
                  karu3_text(for_good ? IDS_BOX_DELETE : IDS_BOX_TRASH), 0,
                  MB_OK | MB_WARNING | MB_MOVEABLE);
    // What stayed is measured, so the figures stay true.
    ask_measure_again(entry);
    refresh_free_space(entry);
}

bool on_entry_command(HWND client, USHORT id)
{
    static const USHORT commands[] = {ID_ENTRY_POPUP,    ID_ENTRY_AGAIN,  ID_ENTRY_FILES,
                                      ID_ENTRY_TERMINAL, ID_ENTRY_COPY,   ID_ENTRY_TRASH,
                                      ID_ENTRY_DELETE,   ID_ENTRY_EXCLUDE};
    if (std::find(std::begin(commands), std::end(commands), id) == std::end(commands)) return false;
    std::string entry = menu_entry.empty() ? selected_entry : menu_entry;
    menu_entry.clear();
    // The types view shows file types, no entries of the drive: nothing to act on.
    if (Typen_Ansicht) return true;
    if (id == ID_ENTRY_POPUP) {
        SWP swp;
        WinQueryWindowPos(client, &swp);
        if (!selected_entry.empty())
            show_entry_menu(client, swp.cx / 3, swp.cy / 2, selected_entry);
        return true;
    }
    if (id == ID_ENTRY_AGAIN) {
        // Ctrl+R measures the shown directory, the popup menu its entry.
        ask_measure_again(entry.empty() || entry == selected_entry ? copy_path(Pfad_Anzeige)
                                                                   : entry);
        return true;
    }
    if (entry.empty()) return true;
    if (id == ID_ENTRY_FILES) open_files(entry);
    if (id == ID_ENTRY_TERMINAL) open_terminal(entry);
    if (id == ID_ENTRY_COPY) copy_to_clipboard(entry);
    if (id == ID_ENTRY_TRASH) remove_entry(entry, false);
    if (id == ID_ENTRY_DELETE) remove_entry(entry, true);
    if (id == ID_ENTRY_EXCLUDE) exclude_entry(entry);
    return true;
}

void fit_entry_menu_to_view(HWND frame)
{
    WinSendMsg(WinWindowFromID(frame, FID_MENU), MM_SETITEMATTR, MPFROM2SHORT(IDM_ENTRY, FALSE),
               MPFROM2SHORT(MIA_DISABLED, Typen_Ansicht ? MIA_DISABLED : 0));
}

static HWND entry_menu;

static const USHORT removal_items[] = {ID_ENTRY_TRASH, ID_ENTRY_DELETE};
// The items that go and come back together: the removal items and the line above them.
static const USHORT removal_group[] = {ID_SEPARATOR, ID_ENTRY_TRASH, ID_ENTRY_DELETE};

// The menu that holds "Neu einlesen": the popup itself or the bar's "Eintrag".
static HWND holder_of_entry_items(HWND menu)
{
    MENUITEM item{};
    if (WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(IDM_ENTRY, FALSE), MPFROMP(&item)) &&
        item.hwndSubMenu)
        return item.hwndSubMenu;
    return menu;
}

// The removal items come back from a fresh copy of the entry menu, in the user's language.
static void insert_removal_items(HWND holder)
{
    HWND fresh = WinLoadMenu(HWND_DESKTOP, NULLHANDLE, ID_ENTRYMENU);
    if (!fresh) return;
    for (USHORT id : removal_group) {
        MENUITEM item{};
        char text[128] = "";
        if (!WinSendMsg(fresh, MM_QUERYITEM, MPFROM2SHORT(id, FALSE), MPFROMP(&item))) continue;
        WinSendMsg(fresh, MM_QUERYITEMTEXT, MPFROM2SHORT(id, sizeof text), MPFROMP(text));
        item.iPosition = MIT_END;
        WinSendMsg(holder, MM_INSERTITEM, MPFROMP(&item), MPFROMP(text));
    }
    WinDestroyWindow(fresh);
}

void fit_removal_items(HWND menu)
{
    if (!menu) return;
    HWND holder = holder_of_entry_items(menu);
    MENUITEM item{};
    bool present =
        WinSendMsg(holder, MM_QUERYITEM, MPFROM2SHORT(ID_ENTRY_TRASH, FALSE), MPFROMP(&item));
    if (!removal_switched_off()) {
        if (!present) insert_removal_items(holder);
        return;
    }
    if (!present) return;
    for (USHORT id : removal_group)
        WinSendMsg(holder, MM_DELETEITEM, MPFROM2SHORT(id, FALSE), MPVOID);
}

void show_entry_menu(HWND client, LONG x, LONG y, const std::string& entry)
{
    if (!entry_menu) entry_menu = WinLoadMenu(HWND_DESKTOP, NULLHANDLE, ID_ENTRYMENU);
    if (!entry_menu) return;
    fit_removal_items(entry_menu);
    // A saved scan shows the items greyed: its tree is no drive's as it is now.
    bool removable = !tree_read_only();
    for (USHORT id : removal_items)
        WinSendMsg(entry_menu, MM_SETITEMATTR, MPFROM2SHORT(id, TRUE),
                   MPFROM2SHORT(MIA_DISABLED, removable ? 0 : MIA_DISABLED));
    // The drive's root is never left out.
    bool excludable = !tree_read_only() && !exclusion_for(entry).empty();
    WinSendMsg(entry_menu, MM_SETITEMATTR, MPFROM2SHORT(ID_ENTRY_EXCLUDE, TRUE),
               MPFROM2SHORT(MIA_DISABLED, excludable ? 0 : MIA_DISABLED));
    menu_entry = entry;
    const ULONG flags = PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_KEYBOARD;
    if (WinPopupMenu(client, client, entry_menu, x, y, 0, flags) != TRUE) menu_entry.clear();
}

// ---- A file of the largest files -----------------------------------------------------------

// The program path of a file of the largest.
static std::string path_of(const LargeFile& file)
{
    return file.dir_path + "\\" + file.name;
}

// The file leaves the tree and the findings: its directory and every ancestor lose it.
static void file_gone(const std::string& dir, const std::string& name)
{
    if (take_out_file(dir, name) != NO_ERROR) return;
    request_redraw();
    set_title();
}

static bool remove_file(HWND owner, const LargeFile& file, bool for_good)
{
    if (removal_switched_off() || tree_read_only()) return false;
    std::string path = path_of(file);
    std::string text = karu3_textf(for_good ? IDS_ASK_FILE_DELETE : IDS_ASK_FILE_TRASH,
                                   host_of(path).c_str(), (unsigned long long)file.bytes);
    if (!asked(owner, text.c_str(), for_good)) return false;
    APIRET rc = for_good ? DosDeleteFile(path.c_str()) : DosTrashFile(path.c_str());
    if (rc != NO_ERROR) {
        say_not_removed(owner, path, rc);
        return false;
    }
    file_gone(file.dir_path, file.name);
    refresh_free_space(path);
    return true;
}

static bool exclude_file(const LargeFile& file)
{
    if (tree_read_only()) return false;
    std::string path = path_of(file);
    std::string pattern = exclusion_for(path);
    if (pattern.empty() || pattern.size() >= kPatternMax) return false;
    add_exclusion(pattern);
    file_gone(file.dir_path, file.name);
    left_out_files += 1;
    set_title();
    return true;
}

// Opens the popup menu of a file of the largest at (x, y) of the dialog `owner`.
static void show_file_menu(HWND owner, LONG x, LONG y)
{
    static HWND menu;
    if (!menu) menu = WinLoadMenu(HWND_DESKTOP, NULLHANDLE, ID_FILEMENU);
    if (!menu) return;
    fit_removal_items(menu);
    bool changeable = !tree_read_only();
    for (USHORT id : {(USHORT)ID_ENTRY_TRASH, (USHORT)ID_ENTRY_DELETE, (USHORT)ID_ENTRY_EXCLUDE})
        WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(id, TRUE),
                   MPFROM2SHORT(MIA_DISABLED, changeable ? 0 : MIA_DISABLED));
    const ULONG flags = PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_KEYBOARD;
    WinPopupMenu(owner, owner, menu, x, y, 0, flags);
}

bool on_file_command(const FileCommand& ask)
{
    if (ask.command == ID_ENTRY_POPUP) {
        show_file_menu(ask.dialog, ask.at.x, ask.at.y);
        return false;
    }
    if (!ask.file) return false;
    const LargeFile& file = *ask.file;
    HWND owner = ask.dialog;
    std::string path = path_of(file);
    switch (ask.command) {
        case ID_ENTRY_FILES:
            // The file's directory: the file manager shows a directory, an opener would start
            // the file's program.
            open_files(file.dir_path);
            return false;
        case ID_ENTRY_COPY:
            copy_to_clipboard(path);
            return false;
        case ID_ENTRY_TRASH:
            return remove_file(owner, file, false);
        case ID_ENTRY_DELETE:
            return remove_file(owner, file, true);
        case ID_ENTRY_EXCLUDE:
            return exclude_file(file);
    }
    return false;
}
