// The widths of the entries' texts and names cut to fit.
#pragma once

#include <string>

#include "platform/base.h"
#include "scan/scan.h"

// Fills the size and share texts and the three widths of every entry; returns n. In a
// directory of more than MEASURED_NAMES entries only the names that can be the widest are
// measured; the others get a width estimated from the widths of their characters.
#define MEASURED_NAMES 128
LONG measure_entry_texts(HPS ps, LONG n, DirEntry* entries, LONG* max_name_width,
                         LONG* max_size_width, LONG* max_percent_width);
// As measure_entry_texts for entries that still hold their full paths: the names are measured
// in the form display_name gives them, which is built only for the names measured.
LONG measure_chart_texts(HPS ps, LONG n, DirEntry* entries, ULONG max_len, LONG* max_name_width,
                         LONG* max_size_width, LONG* max_percent_width);
// Measures every entry's change_text into its change_width; returns the widest.
LONG measure_change_texts(HPS ps, LONG n, DirEntry* entries);

// The width of a text in the current font; an empty text measures 0.
LONG text_width(HPS ps, const char* text, size_t len);
// The name as it fits into max_width pixels: cut at a character boundary with "..." when
// it is wider.
std::string fit_name(HPS ps, const std::string& name, LONG max_width);
