// Packed blocks: one zstd frame with its content size and checksum.
#include <zstd.h>

#include <cstdlib>

#include "platform/dos.h"
#include "platform/store.h"

// Packs a block into one checksummed zstd frame in malloc'd memory that the caller returns through
// PackFree, and unpacks it only if frame and contents have exactly the expected sizes.
APIRET PackBytes(const void* data, size_t cb, void** packed, size_t* packed_cb)
{
    *packed = nullptr;
    *packed_cb = 0;
    size_t room = ZSTD_compressBound(cb);
    void* out = std::malloc(room ? room : 1);
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    if (!out || !cctx) {
        std::free(out);
        ZSTD_freeCCtx(cctx);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, 3);
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1);
    size_t n = ZSTD_compress2(cctx, out, room, data, cb);
    ZSTD_freeCCtx(cctx);
    if (ZSTD_isError(n)) {
        std::free(out);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    *packed = out;
    *packed_cb = n;
    return NO_ERROR;
}

void PackFree(void* packed)
{
    std::free(packed);
}

APIRET UnpackBytes(const void* packed, size_t packed_cb, void* data, size_t cb)
{
    unsigned long long size = ZSTD_getFrameContentSize(packed, packed_cb);
    // zstd reports an unknown size or a bad header as huge values near 2^64, which fail this test
    // as well.
    if (size != cb) return ERROR_INVALID_DATA;
    // ZSTD_decompress accepts several frames in a row, so a second frame or stray bytes must be
    // refused here.
    if (ZSTD_findFrameCompressedSize(packed, packed_cb) != packed_cb) return ERROR_INVALID_DATA;
    size_t n = ZSTD_decompress(data, cb, packed, packed_cb);
    return ZSTD_isError(n) || n != cb ? ERROR_INVALID_DATA : NO_ERROR;
}
