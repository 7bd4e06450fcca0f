// Reading JSON with RapidJSON's SAX reader: iterative, so no depth of nesting reaches the
// stack, and numbers handed over as their text, so none past 64 bits is rounded.
#include <rapidjson/reader.h>

#include <vector>

#include "platform/dos.h"
#include "platform/store.h"

namespace {
// RapidJSON's input stream over a store file, read in blocks.
struct StoreInStream {
    typedef char Ch;
    HSTOREIN file;
    std::vector<char> block = std::vector<char>(256 * 1024);
    size_t at = 0, end = 0;
    uint64_t before = 0;  // bytes of the file ahead of the block
    APIRET failed = NO_ERROR;
    bool done = false;
    // Replaces a used-up block with the next one. Adding `end` to `before` while `at` returns to 0
    // keeps Tell steady: after a first full block it is 0 + 262144, then 262144 + 0. The end and
    // an error both set `done`, so the file is not read again after either.
    bool fill()
    {
        if (done) return false;
        before += end;
        at = end = 0;
        ULONG got = 0;
        failed = StoreRead(file, block.data(), (ULONG)block.size(), &got);
        if (failed || got == 0) {
            done = true;
            return false;
        }
        end = got;
        return true;
    }
    // The 0 is how RapidJSON sees the end of its input; a read error looks the same here and is
    // told apart by `failed`.
    char Peek()
    {
        if (at == end && !fill()) return 0;
        return block[at];
    }
    char Take()
    {
        if (at == end && !fill()) return 0;
        return block[at++];
    }
    size_t Tell() const { return (size_t)(before + at); }
    // The writing half of RapidJSON's stream interface, used only when parsing in place; here it
    // just has to exist.
    char* PutBegin() { return nullptr; }
    void Put(char) {}
    void Flush() {}
    size_t PutEnd(char*) { return 0; }
};

// What is wrong, by RapidJSON's code.
struct ParseWrong {
    rapidjson::ParseErrorCode code;
    ULONG why;
};
const ParseWrong parse_wrongs[] = {
    {rapidjson::kParseErrorDocumentEmpty, JSON_WRONG_EMPTY},
    {rapidjson::kParseErrorDocumentRootNotSingular, JSON_WRONG_TRAILING},
    {rapidjson::kParseErrorValueInvalid, JSON_WRONG_VALUE},
    {rapidjson::kParseErrorObjectMissName, JSON_WRONG_KEY},
    {rapidjson::kParseErrorObjectMissColon, JSON_WRONG_COLON},
    {rapidjson::kParseErrorObjectMissCommaOrCurlyBracket, JSON_WRONG_OBJECT_END},
    {rapidjson::kParseErrorArrayMissCommaOrSquareBracket, JSON_WRONG_ARRAY_END},
    {rapidjson::kParseErrorStringUnicodeEscapeInvalidHex, JSON_WRONG_UNICODE},
    {rapidjson::kParseErrorStringUnicodeSurrogateInvalid, JSON_WRONG_SURROGATE},
    {rapidjson::kParseErrorStringEscapeInvalid, JSON_WRONG_ESCAPE},
    {rapidjson::kParseErrorStringMissQuotationMark, JSON_WRONG_QUOTE},
    {rapidjson::kParseErrorStringInvalidEncoding, JSON_WRONG_ENCODING},
    {rapidjson::kParseErrorNumberTooBig, JSON_WRONG_NUMBER_BIG},
    {rapidjson::kParseErrorNumberMissFraction, JSON_WRONG_FRACTION},
    {rapidjson::kParseErrorNumberMissExponent, JSON_WRONG_EXPONENT},
};

ULONG parse_wrong(rapidjson::ParseErrorCode code)
{
    for (const ParseWrong& w : parse_wrongs)
        if (w.code == code) return w.why;
    return JSON_WRONG_OTHER;
}

// The number's text as one of the JSON_ kinds.
ULONG number_kind(const char* text, size_t cb, uint64_t* value)
{
    *value = 0;
    // The digits are not looked at, so the value handed on with a negative number is 0.
    if (cb > 0 && text[0] == '-') return JSON_NEGATIVE;
    for (size_t i = 0; i < cb; ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return JSON_FRACTION;
        unsigned digit = (unsigned)(c - '0');
        // Tests before multiplying, so nothing wraps. For 18446744073709551615 the last step
        // compares 1844674407370955161 with (UINT64_MAX - 5) / 10, which is the same, and it fits;
        // a last digit of 6 lowers the limit by one and gives JSON_TOO_BIG. The value counts only
        // with JSON_WHOLE.
        if (*value > (UINT64_MAX - digit) / 10) return JSON_TOO_BIG;
        *value = *value * 10 + digit;
    }
    return JSON_WHOLE;
}

// Passes the reader's events on to the caller's table. A FALSE from there makes RapidJSON stop
// with kParseErrorTermination. The texts lie in the reader's own memory and hold only during the
// call.
struct Handler {
    const JsonEvents* e;
    bool Null() { return e->null(e->context); }
    bool Bool(bool b) { return e->boolean(e->context, b ? TRUE : FALSE); }
    // With numbers kept as text the reader calls RawNumber instead of this and the next four,
    // which are there because its template names them.
    bool Int(int) { return false; }
    bool Uint(unsigned) { return false; }
    bool Int64(int64_t) { return false; }
    bool Uint64(uint64_t) { return false; }
    bool Double(double) { return false; }
    bool RawNumber(const char* text, rapidjson::SizeType cb, bool)
    {
        uint64_t value;
        ULONG kind = number_kind(text, cb, &value);
        return e->number(e->context, kind, value);
    }
    bool String(const char* text, rapidjson::SizeType cb, bool)
    {
        return e->string(e->context, text, cb);
    }
    bool StartObject() { return e->begin_object(e->context); }
    bool Key(const char* text, rapidjson::SizeType cb, bool)
    {
        return e->key(e->context, text, cb);
    }
    bool EndObject(rapidjson::SizeType) { return e->end_object(e->context); }
    bool StartArray() { return e->begin_array(e->context); }
    bool EndArray(rapidjson::SizeType) { return e->end_array(e->context); }
};
}  // namespace

// Runs the parser over the file and then sorts the outcome: file error, success, stopped by an
// event, bad input. For "[1," the reader reports a missing value at offset 3, but the input is
// used up there, so *why becomes JSON_WRONG_CUT; "[1,x]" fails at the same offset with input left
// and gives JSON_WRONG_VALUE. An empty file keeps its own code.
APIRET JsonRead(HSTOREIN hs, const JsonEvents* events, uint64_t* offset, ULONG* why)
{
    *offset = 0;
    *why = JSON_WRONG_OTHER;
    StoreInStream in;
    in.file = hs;
    Handler handler{events};
    rapidjson::Reader reader;
    // Without the encoding flag RapidJSON would pass malformed UTF-8 through to the events.
    const unsigned flags = rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag |
                           rapidjson::kParseNumbersAsStringsFlag;
    rapidjson::ParseResult result = reader.Parse<flags>(in, handler);
    *offset = result ? in.Tell() : result.Offset();
    // Must come first: the parser took a failed read for the end of the input, so its own result
    // says nothing about the file.
    if (in.failed) return in.failed;
    if (result) return NO_ERROR;
    if (result.Code() == rapidjson::kParseErrorTermination) return ERROR_INTERRUPT;
    // Whatever the reader missed at the end of the input, the file stopped too early.
    bool at_end = in.done && result.Offset() >= in.Tell();
    *why = at_end && result.Code() != rapidjson::kParseErrorDocumentEmpty
               ? JSON_WRONG_CUT
               : parse_wrong(result.Code());
    return ERROR_INVALID_DATA;
}
