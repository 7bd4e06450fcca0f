// Profile values: exact bytes, bounded reads, names, and handles that share a file.
#include <cstring>
#include <string>
#include <vector>

#include "platform/prf.h"
#include "tests/platform/prf/prf_fixture.h"

// Checks what a stored profile value looks like when it is read back, through the handle that
// wrote it and through others on the same file. SetUp takes the fresh directory from the base
// fixture and opens a profile in it, and TearDown closes that handle again. Most tests write
// through h and compare exact bytes, often with read_all, which asks for the size first and then
// for the data. Where a query changes its length argument, the tests set it again before the next
// call.
class PrfValues : public PrfDir {
  protected:
    void SetUp() override
    {
        PrfDir::SetUp();
        file = path("KARU3.INI");
        h = PrfOpenProfile(0, file.c_str());
        ASSERT_NE(h, NULLHANDLE);
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp failed, and h is then still NULLHANDLE.
        if (h) PrfCloseProfile(h);
    }
    // The whole stored value, read with a buffer as large as the size query says.
    static bool read_all(HINI hini, const char* app, const char* key, std::string* out)
    {
        ULONG size = 0;
        if (!PrfQueryProfileSize(hini, app, key, &size)) return false;
        std::string buf(size, '\0');
        ULONG len = size;
        // On return len holds the bytes copied. If it differs from the size query, the two calls
        // disagree about the same value, and that counts as a failure.
        if (!PrfQueryProfileData(hini, app, key, buf.data(), &len) || len != size) return false;
        *out = buf;
        return true;
    }
    std::string file;
    HINI h = NULLHANDLE;
};

TEST_F(PrfValues, RoundTripExactBytesThroughThisAndANewHandle)
{
    std::string all_bytes(256, '\0');
    for (int i = 0; i < 256; i++)
        all_bytes[i] = (char)i;
    std::string big(100000, '\0');
    // 251 is a prime, so the pattern does not line up with blocks sized by powers of two. A block
    // misplaced by 256 bytes would be off by 5 in its values.
    for (size_t i = 0; i < big.size(); i++)
        big[i] = (char)(i % 251);
    // Values with a nul inside carry an explicit length, since building a string from a bare
    // literal stops at the first nul. "karu3.dat", the nul and "garbage" make 9 + 1 + 7 = 17.
    const std::vector<std::pair<const char*, std::string>> values = {
        {"empty", ""},
        {"one", "x"},
        {"number", std::string("\x10\0\0\0", 4)},
        {"nuls", std::string(64, '\0')},
        {"text with nul inside", std::string("karu3.dat\0garbage", 17)},
        {"all bytes", all_bytes},
        {"big", big},
    };
    for (const auto& [key, value] : values)
        ASSERT_TRUE(PrfWriteProfileData(h, "App", key, value.data(), (ULONG)value.size())) << key;

    HINI other = PrfOpenProfile(0, file.c_str());
    ASSERT_NE(other, NULLHANDLE);
    // The second handle was opened after the writes, so what it returns must have come through the
    // file.
    for (HINI hini : {h, other}) {
        for (const auto& [key, value] : values) {
            std::string got;
            ASSERT_TRUE(read_all(hini, "App", key, &got)) << key;
            EXPECT_EQ(got, value) << key;
        }
    }
    PrfCloseProfile(other);
}

TEST_F(PrfValues, QueryDataCopiesAtMostTheBufferAndSaysHowMuch)
{
    ASSERT_TRUE(PrfWriteProfileData(h, "App", "Ten", "0123456789", 10));
    struct Case {
        ULONG buffer;
        ULONG copied;
    };
    // A buffer of 4 gets "0123" and leaves 76 of the 80 bytes untouched, while one of 64 gets the
    // ten bytes there are. A buffer of 0 still succeeds and copies nothing.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{4, 4}, Case{10, 10}, Case{64, 10}}) {
        char buf[80];
        // '#' does not occur in the value, so a byte written past the copied part shows up.
        memset(buf, '#', sizeof buf);
        ULONG len = c.buffer;
        EXPECT_TRUE(PrfQueryProfileData(h, "App", "Ten", buf, &len)) << c.buffer;
        EXPECT_EQ(len, c.copied) << c.buffer;
        EXPECT_EQ(std::string(buf, c.copied), std::string("0123456789", c.copied));
        EXPECT_EQ(std::string(buf + c.copied, sizeof buf - c.copied),
                  std::string(sizeof buf - c.copied, '#'))
            << "written past " << c.buffer;
    }
}

TEST_F(PrfValues, ApplicationsAndKeysAreSeparateExactNames)
{
    // The names differ by case alone, or contain quotes, SQL and placeholder characters, which
    // must be taken as plain text. Two empty names form a valid pair too.
    const std::vector<std::pair<const char*, const char*>> names = {
        {"KARU3", "Color"},
        {"Slice", "Color"},
        {"slice", "Color"},
        {"Slice", "color"},
        {"Global", "'; DROP TABLE profile; --"},
        {"Glo\"bal", "Key ?1 %s"},
        {"", ""},
    };
    for (size_t i = 0; i < names.size(); i++) {
        // The index is repeated in all four bytes, so entry 3 stores 0x03030303 and a value read
        // from the wrong entry is recognised.
        ULONG v = (ULONG)i * 0x01010101u;
        ASSERT_TRUE(PrfWriteProfileData(h, names[i].first, names[i].second, &v, 4));
    }
    for (size_t i = 0; i < names.size(); i++) {
        ULONG v = 0xDEADBEEF, len = 4;
        ASSERT_TRUE(PrfQueryProfileData(h, names[i].first, names[i].second, &v, &len));
        EXPECT_EQ(v, (ULONG)i * 0x01010101u) << names[i].first << "/" << names[i].second;
    }
    // A missing key fails and leaves both outputs alone.
    ULONG v = 0xDEADBEEF, len = 4, size = 77;
    EXPECT_FALSE(PrfQueryProfileSize(h, "Slice", "Colour", &size));
    EXPECT_FALSE(PrfQueryProfileData(h, "Slice", "Colour", &v, &len));
    EXPECT_EQ(size, 77u);
    EXPECT_EQ(v, 0xDEADBEEFu);
    EXPECT_EQ(len, 4u);
}

TEST_F(PrfValues, AShorterValueReplacesALongerOneWhole)
{
    ASSERT_TRUE(PrfWriteProfileData(h, "KARU3", "Font_Name", "10.System Proportional", 22));
    ASSERT_TRUE(PrfWriteProfileData(h, "KARU3", "Font_Name", "8.Helv", 6));
    std::string got;
    // Since read_all takes its length from the size query, a leftover tail of the 22-byte value
    // would show here.
    ASSERT_TRUE(read_all(h, "KARU3", "Font_Name", &got));
    EXPECT_EQ(got, "8.Helv");
}

TEST_F(PrfValues, BadHandlesAndArgumentsFail)
{
    char buf[4];
    ULONG len = sizeof buf;
    HINI closed = PrfOpenProfile(0, file.c_str());
    ASSERT_NE(closed, NULLHANDLE);
    ASSERT_TRUE(PrfCloseProfile(closed));
    HINI reopened = PrfOpenProfile(0, file.c_str());
    EXPECT_NE(reopened, closed) << "a handle value is never handed out twice";
    // Three kinds of bad handle: none, one that was valid until it was closed, and a number that
    // no open returned here.
    for (HINI bad : {NULLHANDLE, closed, (HINI)0x7fffffff}) {
        EXPECT_FALSE(PrfWriteProfileData(bad, "App", "Key", "x", 1));
        EXPECT_FALSE(PrfQueryProfileSize(bad, "App", "Key", &len));
        EXPECT_FALSE(PrfQueryProfileData(bad, "App", "Key", buf, &len));
        EXPECT_FALSE(PrfCloseProfile(bad));
    }
    EXPECT_FALSE(PrfWriteProfileData(h, nullptr, "Key", "x", 1));
    EXPECT_FALSE(PrfWriteProfileData(h, "App", nullptr, "x", 1));
    EXPECT_FALSE(PrfWriteProfileData(h, "App", "Key", nullptr, 1));
    // The key must exist from here on, so that the failures below come from the null arguments and
    // not from a missing value.
    ASSERT_TRUE(PrfWriteProfileData(h, "App", "Key", "x", 1));
    EXPECT_FALSE(PrfQueryProfileSize(h, "App", "Key", nullptr));
    EXPECT_FALSE(PrfQueryProfileData(h, "App", "Key", nullptr, &len));
    EXPECT_FALSE(PrfQueryProfileData(h, "App", "Key", buf, nullptr));
    EXPECT_FALSE(PrfQueryProfileData(h, nullptr, "Key", buf, &len));
    PrfCloseProfile(reopened);
}

TEST_F(PrfValues, LongLivedAndPerCallHandlesSeeEachOthersWrites)
{
    // h stays open for the whole run, as the display settings' handle does; the others live
    // for one call each, as the single-value calls do.
    for (ULONG round = 1; round <= 20; round++) {
        // Both numbers change with the round, 3000 and 21 in round 3, so a handle that answers
        // from an outdated copy fails in the next round at the latest.
        ULONG mine = round * 1000, got = 0, len = 4;
        ASSERT_TRUE(PrfWriteProfileData(h, "KARU3", "Pos_Left", &mine, 4));

        HINI once = PrfOpenProfile(0, file.c_str());
        ASSERT_NE(once, NULLHANDLE);
        ASSERT_TRUE(PrfQueryProfileData(once, "KARU3", "Pos_Left", &got, &len));
        EXPECT_EQ(got, mine);
        ULONG theirs = round * 7;
        ASSERT_TRUE(PrfWriteProfileData(once, "Global", "No_Drive", &theirs, 4));
        PrfCloseProfile(once);

        len = 4;
        ASSERT_TRUE(PrfQueryProfileData(h, "Global", "No_Drive", &got, &len));
        EXPECT_EQ(got, theirs) << "round " << round;
    }
}
