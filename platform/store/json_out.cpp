// Writing JSON with RapidJSON's writer onto a store file.
#include <rapidjson/writer.h>

#include <vector>

#include "platform/dos.h"
#include "platform/store.h"
#include "platform/store/store_private.h"

namespace {
// RapidJSON's output stream over a store file. A line end asked for between values goes
// behind the comma that separates them, as other tools write one entry a line.
struct StoreStream {
    typedef char Ch;
    HSTORE file;
    std::vector<char> bytes;
    bool newline = false;
    APIRET failed = NO_ERROR;
    void Put(char c)
    {
        bytes.push_back(c);
        if (newline && c == ',') bytes.push_back('\n');
        newline = false;
        if (bytes.size() >= 64 * 1024) Flush();
    }
    void Flush()
    {
        if (!failed) failed = store_write_bytes(file, bytes.data(), bytes.size());
        bytes.clear();
    }
};
}  // namespace

struct JsonOut {
    StoreStream stream;
    rapidjson::Writer<StoreStream> writer{stream};
};

HJSONOUT JsonOpen(HSTORE hs)
{
    auto out = new JsonOut;
    out->stream.file = hs;
    return out;
}

void JsonBeginArray(HJSONOUT hj)
{
    hj->writer.StartArray();
}

void JsonEndArray(HJSONOUT hj)
{
    hj->writer.EndArray();
}

void JsonBeginObject(HJSONOUT hj)
{
    hj->writer.StartObject();
}

void JsonEndObject(HJSONOUT hj)
{
    hj->writer.EndObject();
}

void JsonKey(HJSONOUT hj, PCSZ key)
{
    hj->writer.Key(key);
}

void JsonString(HJSONOUT hj, const char* text, ULONG cb)
{
    hj->writer.String(text, cb);
}

void JsonNumber(HJSONOUT hj, uint64_t value)
{
    hj->writer.Uint64(value);
}

void JsonBool(HJSONOUT hj, BOOL value)
{
    hj->writer.Bool(value != FALSE);
}

void JsonNewline(HJSONOUT hj)
{
    hj->stream.newline = true;
}

APIRET JsonQueryError(HJSONOUT hj)
{
    return hj ? hj->stream.failed : ERROR_INVALID_HANDLE;
}

APIRET JsonClose(HJSONOUT hj)
{
    if (!hj) return ERROR_INVALID_HANDLE;
    hj->stream.Flush();
    APIRET rc = hj->stream.failed;
    delete hj;
    return rc;
}
