// Seconds since 1970 and calendar fields, both ways, in local time or UTC.
#include <ctime>

#include "platform/dos.h"

// Splits a count of seconds into calendar fields through the C library and packs such fields back
// into a count; a failed call leaves the caller's output untouched.
APIRET DosTimeToDateTime(int64_t time, ULONG zone, DATETIME* pdt)
{
    if (!pdt) return ERROR_INVALID_PARAMETER;
    std::time_t t = (std::time_t)time;
    std::tm tm;
    if (!(zone == DT_UTC ? gmtime_r(&t, &tm) : localtime_r(&t, &tm)))
        return ERROR_INVALID_PARAMETER;
    // The year must fit the unsigned 16-bit field, so this check comes before the narrowing casts.
    if (tm.tm_year + 1900 < 0 || tm.tm_year + 1900 > 65535) return ERROR_INVALID_PARAMETER;
    pdt->hours = (UCHAR)tm.tm_hour;
    pdt->minutes = (UCHAR)tm.tm_min;
    pdt->seconds = (UCHAR)tm.tm_sec;
    pdt->hundredths = 0;
    pdt->day = (UCHAR)tm.tm_mday;
    pdt->month = (UCHAR)(tm.tm_mon + 1);
    pdt->year = (USHORT)(tm.tm_year + 1900);
    // Minutes west of UTC: an offset of +3600 seconds gives -60, and UTC gives 0.
    pdt->timezone = (SHORT)(-tm.tm_gmtoff / 60);
    pdt->weekday = (UCHAR)tm.tm_wday;
    return NO_ERROR;
}

APIRET DosDateTimeToTime(const DATETIME* pdt, int64_t* ptime)
{
    if (!pdt || !ptime) return ERROR_INVALID_PARAMETER;
    std::tm tm = {};
    tm.tm_year = pdt->year - 1900;
    tm.tm_mon = pdt->month - 1;
    tm.tm_mday = pdt->day;
    tm.tm_hour = pdt->hours;
    tm.tm_min = pdt->minutes;
    tm.tm_sec = pdt->seconds;
    // Reads the fields as UTC whatever pdt->timezone holds, and carries out-of-range values over:
    // 31 April counts as 1 May.
    std::time_t t = timegm(&tm);
    if (t == (std::time_t)-1) return ERROR_INVALID_PARAMETER;
    *ptime = (int64_t)t;
    return NO_ERROR;
}
