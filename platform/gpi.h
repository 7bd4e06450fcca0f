// Graphics: presentation spaces, colours, lines, paths, regions, patterns, fonts, text.
#pragma once

#include "platform/base.h"

typedef ULONG ERRORID;

// Results of the calls that return a LONG.
#define GPI_ERROR 0L
#define GPI_OK 1L
#define GPI_ALTERROR (-1L)

// Error ids reported by WinGetLastError after a Gpi call failed.
#define PMERR_INV_HPS 0x2001
#define PMERR_INV_PARAMETER 0x2002
#define PMERR_INV_COLOR_ATTR 0x2003
#define PMERR_INV_MIX_ATTR 0x2004
#define PMERR_INV_BACKGROUND_MIX_ATTR 0x2005
#define PMERR_INV_LINE_TYPE_ATTR 0x2006
#define PMERR_INV_PATTERN_ATTR 0x2007
#define PMERR_INV_COLOR_FORMAT 0x2008
#define PMERR_INV_COLOR_OPTIONS 0x2009
#define PMERR_INV_COLOR_START_INDEX 0x200A
#define PMERR_INV_COLOR_DATA 0x200B
#define PMERR_INV_HRGN 0x200C
#define PMERR_INV_PATH_ID 0x200D
#define PMERR_ALREADY_IN_PATH 0x200E
#define PMERR_NOT_IN_PATH 0x200F
#define PMERR_PATH_UNKNOWN 0x2010
#define PMERR_PATH_INCOMPLETE 0x2011
#define PMERR_PATH_EMPTY 0x2012
#define PMERR_INV_LENGTH_OR_COUNT 0x2013
#define PMERR_INV_COORDINATE 0x2014
#define PMERR_INV_BOX_CONTROL 0x2015
#define PMERR_INV_FILL_PATH_OPTIONS 0x2016
#define PMERR_THREAD_STOPPED 0x2017
#define PMERR_SURFACE_DESTROYED 0x2018
#define PMERR_INSUFFICIENT_MEMORY 0x2019

// ---- Colours ----------------------------------------------------------------------------

// Colour indices of the default logical colour table.
#define CLR_DEFAULT (-3L)
#define CLR_WHITE (-2L)
#define CLR_BLACK (-1L)
#define CLR_BACKGROUND 0L
#define CLR_BLUE 1L
#define CLR_RED 2L
#define CLR_PINK 3L
#define CLR_GREEN 4L
#define CLR_CYAN 5L
#define CLR_YELLOW 6L
#define CLR_NEUTRAL 7L
#define CLR_DARKGRAY 8L
#define CLR_DARKBLUE 9L
#define CLR_DARKRED 10L
#define CLR_DARKPINK 11L
#define CLR_DARKGREEN 12L
#define CLR_DARKCYAN 13L
#define CLR_BROWN 14L
#define CLR_PALEGRAY 15L

// RGB values (0x00RRGGBB) of the default table, index 0 to 15.
#define RGB_BLACK 0x00000000L
#define RGB_WHITE 0x00FFFFFFL
#define RGB_BLUE 0x000000FFL
#define RGB_RED 0x00FF0000L
#define RGB_PINK 0x00FF00FFL
#define RGB_GREEN 0x0000FF00L
#define RGB_CYAN 0x0000FFFFL
#define RGB_YELLOW 0x00FFFF00L

// GpiCreateLogColorTable options and formats.
#define LCOL_RESET 0x0001L
#define LCOL_PURECOLOR 0x0004L
#define LCOLF_DEFAULT 0L    // back to the default index table
#define LCOLF_INDRGB 1L     // table of (index, rgb) pairs
#define LCOLF_CONSECRGB 2L  // table of rgb values for consecutive indices from lStart
#define LCOLF_RGB 3L        // RGB mode: colour values are 0x00RRGGBB

// GpiQueryRGBColor / GpiQueryColorIndex options.
#define LCOLOPT_REALIZED 0x0001L

// Switches the colour mode or loads entries of the index table. In RGB mode every colour
// value passed afterwards is 0x00RRGGBB; CLR_BLACK, CLR_WHITE and CLR_DEFAULT keep their
// meaning in both modes.
BOOL GpiCreateLogColorTable(HPS hps, ULONG flOptions, LONG lFormat, LONG lStart, LONG lCount,
                            const LONG* alTable);
// The RGB value of a colour: in index mode of an index of the table, in RGB mode the value
// itself. GPI_ALTERROR for a colour the mode does not know.
LONG GpiQueryRGBColor(HPS hps, ULONG flOptions, LONG lColor);
// The index (0 to 15) of the table entry nearest to an RGB value; GPI_ALTERROR on failure.
LONG GpiQueryColorIndex(HPS hps, ULONG flOptions, LONG lRgbColor);

BOOL GpiSetColor(HPS hps, LONG lColor);
LONG GpiQueryColor(HPS hps);
BOOL GpiSetBackColor(HPS hps, LONG lColor);
LONG GpiQueryBackColor(HPS hps);

// Foreground mix.
#define FM_DEFAULT 0L
#define FM_OR 1L
#define FM_OVERPAINT 2L
#define FM_XOR 4L
#define FM_LEAVEALONE 5L
BOOL GpiSetMix(HPS hps, LONG lMixMode);

// Background mix: what happens to pattern gaps and character cells.
#define BM_DEFAULT 0L
#define BM_OVERPAINT 2L
#define BM_LEAVEALONE 5L
BOOL GpiSetBackMix(HPS hps, LONG lMixMode);
LONG GpiQueryBackMix(HPS hps);

// ---- Lines and areas --------------------------------------------------------------------

#define LINETYPE_DEFAULT 0L
#define LINETYPE_DOT 1L
#define LINETYPE_SHORTDASH 2L
#define LINETYPE_DASHDOT 3L
#define LINETYPE_DOUBLEDOT 4L
#define LINETYPE_LONGDASH 5L
#define LINETYPE_DASHDOUBLEDOT 6L
#define LINETYPE_SOLID 7L
#define LINETYPE_INVISIBLE 8L
#define LINETYPE_ALTERNATE 9L
BOOL GpiSetLineType(HPS hps, LONG lLineType);
// Edges of regions painted and of lines drawn from now on are smoothed (antialiased) where
// the surface allows; a pattern stays a pattern inside them. Regions and their hit tests do
// not change. Off in a new presentation space.
BOOL GpiSetSmoothing(HPS hps, BOOL fSmooth);

// Area patterns (8 by 8 pixel cells; drawn at full resolution on high-density screens).
#define PATSYM_DEFAULT 0L
#define PATSYM_DENSE1 1L
#define PATSYM_DENSE2 2L
#define PATSYM_DENSE3 3L
#define PATSYM_DENSE4 4L
#define PATSYM_DENSE5 5L
#define PATSYM_DENSE6 6L
#define PATSYM_DENSE7 7L
#define PATSYM_DENSE8 8L
#define PATSYM_VERT 9L
#define PATSYM_HORIZ 10L
#define PATSYM_DIAG1 11L  // lines from lower left to upper right
#define PATSYM_DIAG2 12L  // as DIAG1, denser
#define PATSYM_DIAG3 13L  // lines from upper left to lower right
#define PATSYM_DIAG4 14L  // as DIAG3, denser
#define PATSYM_NOSHADE 15L
#define PATSYM_SOLID 16L
#define PATSYM_HALFTONE 17L
#define PATSYM_HATCH 18L
#define PATSYM_DIAGHATCH 19L
#define PATSYM_BLANK 64L
BOOL GpiSetPattern(HPS hps, LONG lPatternSymbol);

// The current position; GpiMove is the same as GpiSetCurrentPosition.
BOOL GpiSetCurrentPosition(HPS hps, const POINTL* pptlPoint);
BOOL GpiQueryCurrentPosition(HPS hps, POINTL* pptlPoint);
BOOL GpiMove(HPS hps, const POINTL* pptlPoint);
// A line from the current position to the point, which becomes the current position.
// Inside a path it adds to the path instead of drawing.
LONG GpiLine(HPS hps, const POINTL* pptlEndPoint);

// A rectangle between the current position and the opposite corner; corners are included.
#define DRO_FILL 1L
#define DRO_OUTLINE 2L
#define DRO_OUTLINEFILL 3L
LONG GpiBox(HPS hps, LONG lControl, const POINTL* pptlPoint, LONG lHRound, LONG lVRound);

// A straight line from the current position to the arc's start, then the arc of a circle of
// radius fxMultiplier around the centre, from fxStartAngle counter-clockwise through
// fxSweepAngle (degrees; all three 16.16 fixed point). The arc's end becomes the current
// position. Inside a path it adds to the path instead of drawing.
LONG GpiPartialArc(HPS hps, const POINTL* pptlCenter, FIXED fxMultiplier, FIXED fxStartAngle,
                   FIXED fxSweepAngle);

// ---- Paths and regions ------------------------------------------------------------------

// Path 1 is the only path of a presentation space.
BOOL GpiBeginPath(HPS hps, LONG idPath);
BOOL GpiEndPath(HPS hps);
BOOL GpiCloseFigure(HPS hps);

#define FPATH_ALTERNATE 0L
#define FPATH_WINDING 2L
// Closes the open figures of the ended path and turns it into a region; the path is used up.
// Returns 0 on failure (error id for WinGetLastError). A region is independent of the
// presentation space and of any window: any presentation space may paint or test it.
HRGN GpiPathToRegion(HPS hps, LONG lPath, LONG lOptions);
// A region of rectangles (corners as in RECTL: right and top edges excluded).
HRGN GpiCreateRegion(HPS hps, LONG lCount, const RECTL* arclRectangles);
BOOL GpiDestroyRegion(HPS hps, HRGN hrgn);
// Paints the region in the current colour and pattern (gaps per the background mix).
LONG GpiPaintRegion(HPS hps, HRGN hrgn);

#define PRGN_ERROR 0L
#define PRGN_OUTSIDE 1L
#define PRGN_INSIDE 2L
LONG GpiPtInRegion(HPS hps, HRGN hrgn, const POINTL* pptlPoint);

#define RGN_ERROR 0L
#define RGN_NULL 1L
#define RGN_RECT 2L
#define RGN_COMPLEX 3L
// The smallest rectangle holding the region (right and top edges excluded).
LONG GpiQueryRegionBox(HPS hps, HRGN hrgn, RECTL* prclBound);

// Clipping of what the presentation space paints: GpiIntersectClipRectangle narrows it to the
// rectangle (right and top edges excluded) and returns RGN_RECT, or RGN_NULL when nothing is
// left; GpiSetClipRegion with NULLHANDLE lifts it (the only region it takes), phrgnOld gets 0.
// Inside the clip every pixel comes out as it would without it.
LONG GpiIntersectClipRectangle(HPS hps, const RECTL* prcl);
LONG GpiSetClipRegion(HPS hps, HRGN hrgn, HRGN* phrgnOld);

// ---- Fonts and text ---------------------------------------------------------------------

#define FACESIZE 32

// Metrics of the presentation space's current font, in pixels.
struct FONTMETRICS {
    CHAR szFamilyname[FACESIZE];
    CHAR szFacename[FACESIZE];
    LONG lEmHeight;  // em height
    LONG lXHeight;
    LONG lMaxAscender;   // above the baseline
    LONG lMaxDescender;  // below the baseline
    LONG lLowerCaseAscent;
    LONG lLowerCaseDescent;
    LONG lInternalLeading;
    LONG lExternalLeading;
    LONG lAveCharWidth;
    LONG lMaxCharInc;
    LONG lEmInc;
    LONG lMaxBaselineExt;     // ascender + descender
    SHORT sNominalPointSize;  // decipoints
    USHORT usWeightClass;     // 1 to 9, 5 normal
    USHORT fsType;            // FM_TYPE_ flags
};
#define FM_TYPE_FIXED 0x0001

BOOL GpiQueryFontMetrics(HPS hps, LONG lMetricsLength, FONTMETRICS* pfmMetrics);

// The text is UTF-8; bytes that are not valid UTF-8 are shown as replacement characters.
// Positions: lCount + 1 points from the current position; point i is where byte i's character
// starts (the bytes of one character share its start), point lCount where the text ends.
// alXincrements must be NULL.
BOOL GpiQueryCharStringPos(HPS hps, ULONG flOptions, LONG lCount, PCSZ pchString,
                           const LONG* alXincrements, POINTL* aptlPositions);
// Draws the text as plain text with its baseline at the point and its start there; the end
// becomes the current position. Under BM_OVERPAINT the character cells (the em box, lEmHeight
// high, split at the baseline in the font's proportion) are painted in the background colour
// first.
LONG GpiCharStringAt(HPS hps, const POINTL* pptlPoint, LONG lCount, PCSZ pchString);
LONG GpiCharString(HPS hps, LONG lCount, PCSZ pchString);

#define TXTBOX_TOPLEFT 0
#define TXTBOX_BOTTOMLEFT 1
#define TXTBOX_TOPRIGHT 2
#define TXTBOX_BOTTOMRIGHT 3
#define TXTBOX_CONCAT 4
#define TXTBOX_COUNT 5
// Corners of the text's box relative to its start on the baseline, and the concatenation
// point (where a following text would start).
BOOL GpiQueryTextBox(HPS hps, LONG lCount1, PCSZ pchString, LONG lCount2, POINTL* aptlPoints);
