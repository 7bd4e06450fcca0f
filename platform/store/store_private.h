// What the store's parts share.
#pragma once

#include <cstddef>

#include "platform/store.h"

// StoreWrite for any size.
APIRET store_write_bytes(HSTORE hs, const char* data, size_t cb);
