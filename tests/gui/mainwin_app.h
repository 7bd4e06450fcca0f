// The whole program started in the test's own process on the offscreen platform.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win.h"
#include "tests/support/batch_run.h"

// The slice colours the tests give the profile, so a slice can be found by its colour.
extern const uint32_t test_slice_colors[48];

// How long the drawing may take to settle before it counts as hung: long, for a loaded
// machine or a sanitizer build; a drawing that settles ends the wait at once.
constexpr int hang_ms = 60000;

struct MainApp {
    BatchFixture f;
    bool ended = false;
    int exit_code = -1;

    // The fixture drive T: under the test's home; the profile holds Auto_Start as given and,
    // with_colours, test_slice_colors.
    explicit MainApp(uint16_t auto_start = 1, bool with_colours = true);
    ~MainApp();
    // Starts the program with -I<profile> and the arguments (default "T:").
    bool start(std::vector<std::string> args = {"T:"});
    // Handles events until done() or timeout_ms.
    bool pump_until(const std::function<bool()>& done, int timeout_ms = 10000);
    std::string title();
    // Waits for the chart of a directory with `files` files in its tree.
    bool wait_for_chart(const std::string& path, int files);
    // The client's pixels (PM rows, bottom first) and its size.
    std::vector<uint32_t> pixels(HWND hwnd, LONG* cx, LONG* cy);
    // Waits until nothing is drawn nor due: the window's queue empty, neither drawing thread
    // at work or woken (the chart's nor the progress bar's).
    bool settle();
    // The client's pixels once the drawing has settled.
    std::vector<uint32_t> settled_pixels(HWND hwnd, LONG* cx, LONG* cy);
    // Paints the progress bar again once the chart has settled (a redraw of the chart paints
    // over it) and waits until it shows in `bar`; false when it does not.
    bool show_bar(LONG bar);
    // How many pixels of the settled client have the colour; a point of it (client coordinates).
    long count_color(uint32_t rgb, POINTL* where = nullptr);
    // Pumps until the message loop would end, then runs the shutdown; returns the exit code.
    int finish(int timeout_ms = 10000);
};

// Colours of the first chart entries of T: (big, the drive's own files, small).
#define BIG test_slice_colors[0]
#define OWN test_slice_colors[1]
#define SMALL test_slice_colors[2]

// The client's width and height, the frame's width.
LONG client_width(void);
LONG client_height(void);
LONG frame_width(void);
// Whether the point of the client lies in a slice of the last drawing.
bool on_a_slice(LONG x, LONG y);

// The name of a parameterised case from its `what` text: letters and digits, '_' between.
std::string case_name(const char* what);
template <class P>
struct CaseName {
    std::string operator()(const P& info) const { return case_name(info.param.what); }
};

// The chart's list as a screen reader reads it (through Qt's accessibility interface).
std::vector<std::string> chart_items();

// A value of the profile as a 32-bit number; -1 when it is not there.
int64_t profile_long(const std::string& ini, const char* app, const char* key);
