// Files that last: written whole under a temporary name and renamed, read from the start;
// the JSON streams and packed blocks they hold.
#pragma once

#include "platform/base.h"

#ifndef ERROR_INVALID_DATA
#define ERROR_INVALID_DATA 13
#endif

// ---- Writing a file whole -------------------------------------------------------------

typedef struct StoreOut* HSTORE;

// Opens `name` for writing: the bytes go to a new file beside it (mode 0600) that takes the
// name only at StoreClose, so the name never holds half a file. "-" is standard output.
// The directories are made when missing (mode 0700).
APIRET StoreCreate(PCSZ name, HSTORE* phs);
// Writes all of the bytes (buffered); the first error stays and StoreClose returns it too.
APIRET StoreWrite(HSTORE hs, const void* data, ULONG cb);
// keep TRUE: flushes, syncs and renames the file onto its name; FALSE (or after an error):
// removes it. Returns the first error of the file.
APIRET StoreClose(HSTORE hs, BOOL keep);

// ---- Reading a file from its start --------------------------------------------------------

typedef struct StoreIn* HSTOREIN;

// Opens a regular file (or "-", standard input) to read.
APIRET StoreOpen(PCSZ name, HSTOREIN* phs);
// Up to cb bytes; *got 0 at the end.
APIRET StoreRead(HSTOREIN hs, void* data, ULONG cb, ULONG* got);
APIRET StoreInClose(HSTOREIN hs);

// ---- Writing JSON ---------------------------------------------------------------------------

typedef struct JsonOut* HJSONOUT;

// A JSON writer onto a store file; every name and text is written as its bytes.
HJSONOUT JsonOpen(HSTORE hs);
void JsonBeginArray(HJSONOUT hj);
void JsonEndArray(HJSONOUT hj);
void JsonBeginObject(HJSONOUT hj);
void JsonEndObject(HJSONOUT hj);
void JsonKey(HJSONOUT hj, PCSZ key);
void JsonString(HJSONOUT hj, const char* text, ULONG cb);
void JsonNumber(HJSONOUT hj, uint64_t value);
void JsonBool(HJSONOUT hj, BOOL value);
// A line end between values, as other tools write one entry a line.
void JsonNewline(HJSONOUT hj);
// Flushes the writer onto its file and frees it (the file stays open).
APIRET JsonClose(HJSONOUT hj);
// The error of the first write that failed so far, 0 while every write went through: a
// writer need not go on once its output is gone.
APIRET JsonQueryError(HJSONOUT hj);

// ---- Reading JSON as a stream of values -----------------------------------------------------

// A number as the reader found it.
#define JSON_WHOLE 0     // a whole number 0 .. 2^64-1: value holds it
#define JSON_NEGATIVE 1  // below zero
#define JSON_FRACTION 2  // with a fraction or an exponent
#define JSON_TOO_BIG 3   // a whole number past 64 bits

// The reader calls one of these per value; a call that returns FALSE ends the reading there.
struct JsonEvents {
    void* context;
    BOOL (*begin_array)(void* context);
    BOOL (*end_array)(void* context);
    BOOL (*begin_object)(void* context);
    BOOL (*end_object)(void* context);
    BOOL (*key)(void* context, const char* text, ULONG cb);
    BOOL (*string)(void* context, const char* text, ULONG cb);  // may hold a NUL
    BOOL (*number)(void* context, ULONG kind, uint64_t value);
    BOOL (*boolean)(void* context, BOOL value);
    BOOL (*null)(void* context);
};

// Why input is not JSON, for the caller's own text.
#define JSON_WRONG_OTHER 0        // anything the others do not name
#define JSON_WRONG_EMPTY 1        // the file is empty
#define JSON_WRONG_TRAILING 2     // data behind the value's end
#define JSON_WRONG_VALUE 3        // no JSON value where one must be
#define JSON_WRONG_KEY 4          // an object's key is missing
#define JSON_WRONG_COLON 5        // ':' missing
#define JSON_WRONG_OBJECT_END 6   // ',' or '}' missing
#define JSON_WRONG_ARRAY_END 7    // ',' or ']' missing
#define JSON_WRONG_UNICODE 8      // a bad unicode escape
#define JSON_WRONG_SURROGATE 9    // a bad surrogate pair
#define JSON_WRONG_ESCAPE 10      // a bad escape
#define JSON_WRONG_QUOTE 11       // a text that does not end
#define JSON_WRONG_ENCODING 12    // a text that is not UTF-8
#define JSON_WRONG_NUMBER_BIG 13  // a number too big to read
#define JSON_WRONG_FRACTION 14    // digits missing after the point
#define JSON_WRONG_EXPONENT 15    // the exponent is missing
#define JSON_WRONG_CUT 16         // the file ends inside the value

// Reads one JSON value from the file, any depth, without holding the document: names and
// texts must be UTF-8. Returns 0; ERROR_INTERRUPT when an event said stop; ERROR_INVALID_DATA
// for input that is not such JSON, with *why one of the JSON_WRONG_ codes; an error of the
// file. *offset is the byte at which the reading stopped.
APIRET JsonRead(HSTOREIN hs, const JsonEvents* events, uint64_t* offset, ULONG* why);

// ---- Packed blocks ------------------------------------------------------------------------

// Packs cb bytes (a zstd frame at a fast level, with its checksum) into *packed; 0 or
// ERROR_NOT_ENOUGH_MEMORY. PackFree frees it.
APIRET PackBytes(const void* data, size_t cb, void** packed, size_t* packed_cb);
void PackFree(void* packed);
// Unpacks a block that holds exactly `cb` bytes into data; ERROR_INVALID_DATA when it is not
// one frame of that size whose checksum holds.
APIRET UnpackBytes(const void* packed, size_t packed_cb, void* data, size_t cb);
