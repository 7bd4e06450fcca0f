// The chart as a screen reader reads it: one item per legend line, in the legend's words.
#include <string>
#include <vector>

#include "chart/access.h"
#include "platform/win.h"
#include "shell/globals.h"
#include "shell/names.h"

// The texts begin with the blank that parts the legend's columns.
static std::string trimmed(const char* text)
{
    while (*text == ' ')
        text++;
    return text;
}

std::string entry_figures(const char* size, const char* share, const char* change)
{
    std::string words = trimmed(size);
    for (const char* more : {share, change})
        if (more[0]) words += ", " + trimmed(more);
    return words;
}

void hand_over_entries(const char* path, LONG lines, const DirEntry* sorted, LONG selected,
                       const std::string& rest)
{
    std::vector<std::string> texts(lines > 0 ? lines : 0);
    std::vector<PCSZ> items(texts.size());
    for (size_t i = 0; i < static_cast<size_t>(lines > 0 ? lines : 0); i++) {
        const DirEntry& e = sorted[i];
        texts[i] = display_name(e.name, 0) + ", " +
                   entry_figures(e.size_text, e.percent_text, e.change_text);
        items[i] = texts[i].c_str();
    }
    if (!rest.empty()) items.push_back(rest.c_str());
    WinSetAccessibleItems(hwnd_client, path, static_cast<ULONG>(items.size()), items.data(),
                          selected);
}

void hand_over_no_data(const char* path)
{
    PCSZ message = str_no_data;
    WinSetAccessibleItems(hwnd_client, path, 1, &message, -1);
}
