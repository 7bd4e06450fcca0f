// The last scan's file types as entries of a chart.
#pragma once

#include "platform/base.h"
#include "scan/scan.h"

// Fills *array with new entries of the last scan's file types (free it with delete[]), the
// first holding the drive's total as a directory's first entry does; 0 and none without types.
LONG type_entries(DirEntry** array);
