// cmake --install into a prefix under DESTDIR: the files, and what the desktop's own
// validators say of the menu entries, the AppStream data and the manual pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/packaging/tool_run.h"
#include "tests/support/batch_run.h"
#include "tests/support/env.h"

namespace fs = std::filesystem;

class InstalledTree : public ::testing::Test {
  protected:
    std::string dest, prefix;
    void SetUp() override
    {
#ifdef KARU3_SANITIZED
        GTEST_SKIP() << "a sanitizer build is not what is installed";
#endif
        dest = karu3_test_home() + "/dest";
        prefix = dest + "/opt/karu3";
        ToolRun r = run_tool({"cmake", "--install", KARU3_BUILD_DIR, "--prefix", "/opt/karu3"},
                             env_with({{"DESTDIR", dest}}), karu3_test_home());
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    }
    std::string at(const std::string& rel)
    {
        return prefix + "/" + rel;
    }
};

// Exactly the programs, menu entries, icons, metadata, manual pages and the guide, under the
// prefix given and below DESTDIR, nothing outside.
TEST_F(InstalledTree, HoldsItsFilesUnderThePrefix)
{
    EXPECT_EQ(files_below(prefix), installed_files());
    EXPECT_EQ(files_below(dest).size(), installed_files().size());
    for (const char* program : {"bin/karu3", "bin/karu3post", "bin/karu3pal"}) {
        auto perms = fs::status(at(program)).permissions();
        EXPECT_NE(perms & fs::perms::others_exec, fs::perms::none) << program;
        ToolRun r = run_tool({at(program), "--version"}, env_with({}), karu3_test_home());
        EXPECT_EQ(r.exit_code, 0) << program << r.err;
    }
    // Each picture is as big as the folder it lies in says.
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        std::string side = std::to_string(size);
        unsigned w = 0, h = 0;
        ASSERT_TRUE(
            png_size(at("share/icons/hicolor/" + side + "x" + side + "/apps/karu3.png"), &w, &h));
        EXPECT_EQ(w, (unsigned)size);
        EXPECT_EQ(h, (unsigned)size);
    }
    std::string svg = read_file(at("share/icons/hicolor/scalable/apps/karu3.svg"));
    EXPECT_NE(svg.find("<svg"), std::string::npos);
}

// The test kits (karu3_dos_kit, karu3_win_kit) stay out of the programs: none of their names
// is in an installed binary's symbol table.
TEST_F(InstalledTree, ProgramsHoldNoTestKitSymbol)
{
    struct Program {
        const char* path;
        const char* known;  // a name the program has, so an unreadable table cannot pass
    };
    for (const Program& p :
         {Program{"bin/karu3", "DosFindFirst"}, Program{"bin/karu3post", "DosPostEventSem"},
          Program{"bin/karu3pal", "main"}}) {
        SCOPED_TRACE(p.path);
        ToolRun r = run_tool({"nm", "-C", at(p.path)}, env_with({}), karu3_test_home());
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_NE(r.out.find(p.known), std::string::npos) << "nm shows no " << p.known;
        for (const char* kit : {"win_test_", "win_dlgtest_", "dos_hook", "pm_dlgtest"}) {
            size_t at_kit = r.out.find(kit);
            if (at_kit == std::string::npos) continue;
            size_t from = r.out.rfind('\n', at_kit) + 1;
            ADD_FAILURE() << "holds " << r.out.substr(from, r.out.find('\n', at_kit) - from);
        }
    }
}

TEST_F(InstalledTree, MenuEntriesPassDesktopFileValidate)
{
    for (const char* entry : {"karu3", "karu3pal"}) {
        SCOPED_TRACE(entry);
        std::string file = at(std::string("share/applications/") + entry + ".desktop");
        ToolRun r = run_tool({"desktop-file-validate", file}, env_with({}), karu3_test_home());
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        EXPECT_EQ(r.out + r.err, "");
        // The entry starts an installed program, shows the installed icon and is known by the
        // window class the program gives its windows.
        std::string exec = desktop_key(file, "Exec");
        std::string program = exec.substr(0, exec.find(' '));
        EXPECT_TRUE(fs::is_regular_file(at("bin/" + program))) << exec;
        EXPECT_EQ(desktop_key(file, "Icon"), "karu3");
        EXPECT_EQ(desktop_key(file, "StartupWMClass"), program);
        EXPECT_NE(desktop_key(file, "Name[de]"), "");
        EXPECT_NE(desktop_key(file, "GenericName[de]"), "");
        EXPECT_NE(desktop_key(file, "Comment[de]"), "");
        EXPECT_NE(desktop_key(file, "Comment"), "");
    }
    // A file manager hands the menu entry a folder.
    EXPECT_EQ(desktop_key(at("share/applications/karu3.desktop"), "Exec"), "karu3 %f");
    EXPECT_EQ(desktop_key(at("share/applications/karu3.desktop"), "MimeType"), "inode/directory;");
}

TEST_F(InstalledTree, MetainfoPassesAppstreamcliValidate)
{
    std::string file = at("share/metainfo/org.karu3.karu3.metainfo.xml");
    ToolRun r = run_tool({"appstreamcli", "validate", "--no-net", "--pedantic", file}, env_with({}),
                         karu3_test_home());
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // Pedantic hints would be listed before the verdict.
    EXPECT_EQ(r.out.find("P: "), std::string::npos) << r.out;
    std::string xml = read_file(file);
    EXPECT_NE(xml.find("<launchable type=\"desktop-id\">karu3.desktop</launchable>"),
              std::string::npos);
    EXPECT_NE(xml.find(std::string("<release version=\"") + KARU3_PROJECT_VERSION + "\""),
              std::string::npos);
    EXPECT_NE(xml.find("docs/window.png</image>"), std::string::npos);
}

// man reads each page without a warning, in German, with the sections a reader looks for.
TEST_F(InstalledTree, ManualPagesReadWithoutWarnings)
{
    struct Page {
        const char* dir;
        const char* name;
        std::vector<const char*> sections;
    } pages[] = {
        {"share/man/de/man1/",
         "karu3",
         {"ÜBERSICHT", "OPTIONEN", "LAUFWERKE", "KARU3_DRIVES", "DATEIEN", "BERICHT",
          "SEMAPHOREN UND TRACE-PIPE", "EXIT-STATUS", "UMGEBUNG", "BEISPIELE"}},
        {"share/man/de/man1/",
         "karu3post",
         {"ÜBERSICHT", "OPTIONEN", "DATEIEN", "EXIT-STATUS", "BEISPIELE"}},
        {"share/man/de/man1/", "karu3pal", {"ÜBERSICHT", "OPTIONEN", "EXIT-STATUS"}},
        {"share/man/man1/",
         "karu3",
         {"SYNOPSIS", "OPTIONS", "DRIVES", "KARU3_DRIVES", "FILES", "REPORT",
          "SEMAPHORES AND TRACE PIPE", "EXIT STATUS", "ENVIRONMENT", "EXAMPLES"}},
        {"share/man/man1/",
         "karu3post",
         {"SYNOPSIS", "OPTIONS", "FILES", "EXIT STATUS", "EXAMPLES"}},
        {"share/man/man1/", "karu3pal", {"SYNOPSIS", "OPTIONS", "EXIT STATUS"}},
    };
    for (const Page& p : pages) {
        std::string file = at(std::string(p.dir) + p.name + ".1.gz");
        SCOPED_TRACE(file);
        ToolRun r = run_tool({"man", "--warnings", "-l", file},
                             env_with({{"LC_ALL", "C.UTF-8"},
                                       {"MANWIDTH", "80"},
                                       {"MAN_KEEP_FORMATTING", ""},
                                       {"MANPAGER", "cat"},
                                       {"PAGER", "cat"}}),
                             karu3_test_home());
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find("--help"), std::string::npos);
        for (const char* s : p.sections)
            EXPECT_NE(r.out.find(s), std::string::npos) << s;
    }
}
