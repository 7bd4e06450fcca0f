// The drawing threads: the chart and the progress bar.
#pragma once

#include "platform/base.h"

// Redraws the chart whenever sem_torte is posted; ends with the program.
void torte(void* args);
// Paints the progress bar whenever sem_pfad_gefunden is posted.
void pfad_gefunden(void* args);
// The progress bar's rectangle for a client whose right edge is `right`.
RECTL progress_bar_rect(LONG right, USHORT percent, LONG bar_height);
