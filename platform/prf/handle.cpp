// The table of open profile handles and PrfCloseProfile.
#include <map>

#include "platform/prf/prf_private.h"

// Handles are counted, never reused, so a stale handle cannot reach a newer profile.
static std::mutex table_lock;
static std::map<HINI, std::shared_ptr<PrfProfile>> table;
static HINI next_handle = 1;

HINI prf_register(std::unique_ptr<PrfProfile> profile)
{
    std::lock_guard<std::mutex> hold(table_lock);
    HINI hini = next_handle++;
    table.emplace(hini, std::shared_ptr<PrfProfile>(std::move(profile)));
    return hini;
}

std::shared_ptr<PrfProfile> prf_lookup(HINI hini)
{
    std::lock_guard<std::mutex> hold(table_lock);
    auto it = table.find(hini);
    return it == table.end() ? nullptr : it->second;
}

std::shared_ptr<PrfProfile> prf_unregister(HINI hini)
{
    std::lock_guard<std::mutex> hold(table_lock);
    auto it = table.find(hini);
    if (it == table.end()) return nullptr;
    std::shared_ptr<PrfProfile> profile = std::move(it->second);
    table.erase(it);
    return profile;
}

void prf_release(PrfProfile* profile)
{
    for (sqlite3_stmt** stmt : {&profile->select, &profile->upsert, &profile->begin,
                                &profile->commit, &profile->rollback}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    sqlite3_close_v2(profile->db);
    profile->db = nullptr;
}

// PrfCloseProfile: closes a handle; a call still running on it finishes first.
BOOL PrfCloseProfile(HINI hini)
{
    std::shared_ptr<PrfProfile> profile = prf_unregister(hini);
    if (!profile) return FALSE;
    std::lock_guard<std::mutex> hold(profile->lock);
    prf_release(profile.get());
    return TRUE;
}
