// The "Global" settings read from the profile at start-up.
#pragma once

// Known drives of No_Drive: bit 2 (C) to bit 25 (Z).
#define NO_DRIVE_BITS 0x03FFFFFCu

// The longest "Exclude" value read: the stored patterns, each with its NUL.
const unsigned long kExcludeValueMax = 64 * 1024;

// Reads Auto_Start, Mousing_Scan_yes, Start_LW_yes, Start_Drive, No_Drive, Max_Path_Len,
// DruckerName, Spalten, Scan_Save, Exclude, Exclude_Caches and Read_Only, in this order, into their
// globals. A key that is missing, unfit or not valid leaves the global as it is. Returns the
// number of keys taken from the profile.
int load_global_settings(void);
