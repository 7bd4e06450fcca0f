// Profile services: a keyed store of raw-byte values under application and key names.
#pragma once

#include "platform/base.h"

// Opens the profile file by absolute or working-directory-relative name; returns 0 on failure
// (empty name, a file that is not a profile, no access).
HINI PrfOpenProfile(HAB hab, PCSZ pszFileName);
BOOL PrfCloseProfile(HINI hini);
// TRUE when the key exists; *pulReqLen receives the stored length.
BOOL PrfQueryProfileSize(HINI hini, PCSZ pszApp, PCSZ pszKey, ULONG* pulReqLen);
// Copies at most *pulBufferMax bytes of the value; *pulBufferMax receives the count copied.
BOOL PrfQueryProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pBuffer, ULONG* pulBufferMax);
// Stores cchBufferMax bytes; every write is atomic.
BOOL PrfWriteProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, const void* pData,
                         ULONG cchBufferMax);
