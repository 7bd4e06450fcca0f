// A fresh profile name, log and settings per test, and readers of what the profile and the
// trace hold.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/prf.h"
#include "settings/profile.h"
#include "shell/globals.h"
#include "tests/platform/prf/prf_fixture.h"

class ProfileTest : public PrfDir {
  protected:
    void SetUp() override
    {
        PrfDir::SetUp();
        close_ini();
        ini_path = dir + "/KARU3.INI";
        log_path = dir + "/KARU3.LOG";
        trace_on = 0;
        clear_settings(&WindowSettings);
        Auto_Start = 1;
        Mousing_Scan_yes = 1;
        Start_LW_yes = 1;
        Start_Drive = 'C';
        No_Drive = 0;
        Max_Path_Len = 0;
        Read_Only_Box = 0;
        memset(DruckerName, 0, sizeof DruckerName);
        strcpy(DruckerName, "karu3.dat");
    }
    void TearDown() override
    {
        close_ini();
        trace_on = 0;
    }
    static void clear_settings(WindowSettingsRec* s)
    {
        for (auto* f : {&s->Pos_Left, &s->Pos_Bottom, &s->Pos_Lenght, &s->Pos_Height,
                        &s->Bar_Height, &s->Bar_Index, &s->Bar_Index1, &s->Prozent})
            *f = 0;
        s->Col_Background = 0;
        s->Bar_Col = 0;
        memset(s->Font_Name, 0, sizeof s->Font_Name);
    }
    // The stored bytes of a key, read through a handle of the test's own; "<missing>" when
    // there is none.
    std::string stored(const char* app, const char* key) const
    {
        HINI h = PrfOpenProfile(0, ini_path.c_str());
        if (!h) return "<no profile>";
        ULONG size = 0;
        std::string value = "<missing>";
        if (PrfQueryProfileSize(h, app, key, &size)) {
            value.assign(size, '\0');
            ULONG len = size;
            if (!PrfQueryProfileData(h, app, key, value.data(), &len)) value = "<unreadable>";
        }
        PrfCloseProfile(h);
        return value;
    }
    void store(const char* app, const char* key, const std::string& bytes) const
    {
        HINI h = PrfOpenProfile(0, ini_path.c_str());
        ASSERT_NE(h, NULLHANDLE);
        ASSERT_TRUE(PrfWriteProfileData(h, app, key, bytes.data(), (ULONG)bytes.size()));
        PrfCloseProfile(h);
    }
    // The lines of the trace log written from one source file, in order.
    std::vector<std::string> trace_lines(const std::string& source) const
    {
        std::string all = read_file(log_path);
        std::vector<std::string> lines;
        std::string marker = "|" + source + std::string(12 - source.size(), ' ') + "|";
        std::istringstream split(all);
        for (std::string line; std::getline(split, line);)
            if (line.find(marker) == 15) lines.push_back(line);
        return lines;
    }
};

// Little-endian bytes of a 32-bit number, as the profile stores it.
inline std::string le32(ULONG v)
{
    std::string b(4, '\0');
    for (int i = 0; i < 4; i++)
        b[i] = (char)((v >> (8 * i)) & 0xFF);
    return b;
}
