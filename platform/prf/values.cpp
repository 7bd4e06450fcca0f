// Reading and writing single values: PrfQueryProfileSize, PrfQueryProfileData,
// PrfWriteProfileData.
#include <cstdint>
#include <cstring>

#include "platform/prf/prf_private.h"

// Ends the read, so that the next call sees what other handles have written since.
static void finish_value(PrfProfile* p)
{
    sqlite3_reset(p->select);
    sqlite3_clear_bindings(p->select);
}

// Runs the select of (app, key) on a locked, open profile. On TRUE the statement stands on
// the row and the caller must reset it; on FALSE it is already reset.
static bool find_value(PrfProfile* p, PCSZ app, PCSZ key)
{
    sqlite3_stmt* s = p->select;
    if (sqlite3_bind_text(s, 1, app, -1, SQLITE_TRANSIENT) != SQLITE_OK ||
        sqlite3_bind_text(s, 2, key, -1, SQLITE_TRANSIENT) != SQLITE_OK ||
        sqlite3_step(s) != SQLITE_ROW) {
        finish_value(p);
        return false;
    }
    prf_answered(p->path);
    return true;
}

// PrfQueryProfileSize: TRUE when the key exists; the stored length goes to *pulReqLen.
BOOL PrfQueryProfileSize(HINI hini, PCSZ pszApp, PCSZ pszKey, ULONG* pulReqLen)
{
    if (!pszApp || !pszKey || !pulReqLen) return FALSE;
    std::shared_ptr<PrfProfile> p = prf_lookup(hini);
    if (!p) return FALSE;
    std::lock_guard<std::mutex> hold(p->lock);
    if (!p->db || !find_value(p.get(), pszApp, pszKey)) return FALSE;
    *pulReqLen = (ULONG)sqlite3_column_bytes(p->select, 0);
    finish_value(p.get());
    return TRUE;
}

// PrfQueryProfileData: copies at most *pulBufferMax bytes of the value; *pulBufferMax gets
// the number copied. A longer value is cut, never written past the buffer.
BOOL PrfQueryProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pBuffer, ULONG* pulBufferMax)
{
    if (!pszApp || !pszKey || !pulBufferMax || (!pBuffer && *pulBufferMax > 0)) return FALSE;
    std::shared_ptr<PrfProfile> p = prf_lookup(hini);
    if (!p) return FALSE;
    std::lock_guard<std::mutex> hold(p->lock);
    if (!p->db || !find_value(p.get(), pszApp, pszKey)) return FALSE;
    const void* data = sqlite3_column_blob(p->select, 0);
    ULONG stored = (ULONG)sqlite3_column_bytes(p->select, 0);
    ULONG count = stored < *pulBufferMax ? stored : *pulBufferMax;
    if (count > 0) memcpy(pBuffer, data, count);
    *pulBufferMax = count;
    finish_value(p.get());
    return TRUE;
}

static bool step_done(sqlite3_stmt* s)
{
    int rc = sqlite3_step(s);
    sqlite3_reset(s);
    return rc == SQLITE_DONE;
}

// PrfWriteProfileData: stores cchBufferMax bytes (0 stores an empty value) in a transaction of
// its own, so a reader sees the old value or the new one, never a part.
BOOL PrfWriteProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, const void* pData, ULONG cchBufferMax)
{
    if (!pszApp || !pszKey || (!pData && cchBufferMax > 0) || cchBufferMax > INT32_MAX)
        return FALSE;
    std::shared_ptr<PrfProfile> p = prf_lookup(hini);
    if (!p) return FALSE;
    std::lock_guard<std::mutex> hold(p->lock);
    if (!p->db) return FALSE;

    // BEGIN IMMEDIATE takes the write lock up front: waiting for it is then safe, where
    // upgrading a read lock could deadlock against another writer.
    if (!step_done(p->begin)) return FALSE;
    sqlite3_stmt* s = p->upsert;
    static const char empty = 0;
    bool ok = sqlite3_bind_text(s, 1, pszApp, -1, SQLITE_TRANSIENT) == SQLITE_OK &&
              sqlite3_bind_text(s, 2, pszKey, -1, SQLITE_TRANSIENT) == SQLITE_OK &&
              sqlite3_bind_blob(s, 3, cchBufferMax ? pData : &empty, (int)cchBufferMax,
                                SQLITE_TRANSIENT) == SQLITE_OK &&
              step_done(s);
    sqlite3_clear_bindings(s);
    if (ok && step_done(p->commit)) {
        prf_answered(p->path);
        return TRUE;
    }
    // A commit that timed out leaves the transaction open; end it so the handle stays usable.
    if (!sqlite3_get_autocommit(p->db)) step_done(p->rollback);
    return FALSE;
}
