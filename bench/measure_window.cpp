// Measures the drill's program in its real window on a private 1920 × 1080
// Xvfb with software OpenGL, and a second build of it ("before") in the same
// run, the two taking turns part by part so that both meet the same machine:
// - start-up to the window and to its first picture;
// - the share of a core the whole process, and the X server beside it,
//   spend while the drill waits with nothing changing, in the window and in
//   each full-screen position: at the title, in the name field, in the
//   five-second pause, in the answer field, on the statistics, at the exit
//   question;
// - key to screen in the name field, in the window and in full screen;
// - pictures shown per second during the opening animation and a reading's
//   drawing (DAMAGE reports on the window, and distinct pictures read back);
// - the memory of a run of 50 readings;
// - key to screen in the name field while a report page waits on a frozen
//   print server, and whether the page is printed after the thaw;
// - the time from the page's last change to its picture on the screen, from
//   inside this build's own program (run_program with observers), since
//   only that knows when the page changed.
//
//   measure_window PROGRAM [BEFORE_PROGRAM]
//   measure_window --start-up PROGRAM [BEFORE_PROGRAM]   # start-up alone, 10 runs; a .exe runs under Wine
//   measure_window --wine
//
// With --wine it measures the Windows build's program under Wine instead
// (tests/support/wine.h finds the build), in a Wine prefix of its own: the
// waiting program's share of a core with Wine's server and its other
// processes beside it, in the window and each full-screen position, and
// key to screen in the name field. Wine takes no sent key events, so there
// the keys go in through the XTEST extension to the focused window.
//
// Keys go to the window as X key events sent straight from here, so no
// helper process sits between the clock reading and the key; the window is
// read through shared memory, and in full screen only where the typed
// letter appears, so that the reading does not load the server.
// This process starts no thread of its own: the in-process program is a
// forked child of a single-threaded parent.

#include "cups_server.h"
#include "display/program.h"
#include "running_program.h"
#include "runtime.h"
#include "shared_memory_reader.h"
#include "window_damage.h"
#include "wine.h"
#include "xvfb.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using SteadyClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr ScreenSize screen_size { 1920, 1080 };
constexpr auto cpu_sample = 2500ms;
constexpr int positions = 5; // the window, then the four full-screen positions
const char* const position_names[positions]
    = { "window", "full screen stretched", "stretched smooth", "aspect kept", "aspect kept smooth" };

double ms_between(SteadyClock::time_point a, SteadyClock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

std::int64_t now_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch()).count();
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto index
        = std::min(values.size() - 1, static_cast<std::size_t>(p / 100.0 * static_cast<double>(values.size())));
    return values[index];
}

std::string format(const char* pattern, double a, double b = 0, double c = 0)
{
    char text[128];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

// The table: one row per figure, a column per program.
struct Results {
    std::vector<std::string> order;
    std::map<std::string, std::array<std::string, 2>> cells;
    std::map<std::string, std::string> targets;

    void set(const std::string& row, int column, const std::string& value, const std::string& target = "")
    {
        if (cells.find(row) == cells.end()) {
            order.push_back(row);
            cells[row] = { "", "" };
        }
        cells[row][static_cast<std::size_t>(column)] = value;
        if (!target.empty()) {
            targets[row] = target;
        }
        std::printf("  %s: %s\n", row.c_str(), value.c_str());
        std::fflush(stdout);
    }
};

// CPU time in nanoseconds of all the process's threads, from the scheduler's statistics.
std::uint64_t process_cpu_ns(pid_t process)
{
    std::uint64_t sum = 0;
    const std::string tasks = "/proc/" + std::to_string(process) + "/task";
    DIR* directory = opendir(tasks.c_str());
    if (directory == nullptr) {
        return 0;
    }
    while (dirent* entry = readdir(directory)) {
        if (entry->d_name[0] != '.') {
            std::ifstream file(tasks + "/" + entry->d_name + "/schedstat");
            std::uint64_t ns = 0;
            file >> ns;
            sum += ns;
        }
    }
    closedir(directory);
    return sum;
}

struct CpuShares {
    double program = 0; // of one core
    double server = 0;
};

CpuShares cpu_over(pid_t program, pid_t server, std::chrono::milliseconds span)
{
    const std::uint64_t program_before = process_cpu_ns(program);
    const std::uint64_t server_before = process_cpu_ns(server);
    const auto from = SteadyClock::now();
    std::this_thread::sleep_for(span);
    const double elapsed = ms_between(from, SteadyClock::now()) * 1e6;
    return { static_cast<double>(process_cpu_ns(program) - program_before) / elapsed,
        static_cast<double>(process_cpu_ns(server) - server_before) / elapsed };
}

// The processes started in the Wine prefix `prefix` (they carry it in
// their environment), but for `program`: Wine's server in `server`, its
// service processes in `others`.
void find_wine_processes(const std::string& prefix, pid_t program, pid_t& server, std::vector<pid_t>& others)
{
    server = -1;
    others.clear();
    const std::string marker = "WINEPREFIX=" + prefix;
    DIR* directory = opendir("/proc");
    if (directory == nullptr) {
        return;
    }
    while (dirent* entry = readdir(directory)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0 || pid == program) {
            continue;
        }
        std::ifstream environ_file("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
        std::string variable;
        bool in_prefix = false;
        while (std::getline(environ_file, variable, '\0')) {
            in_prefix = in_prefix || variable == marker;
        }
        if (!in_prefix) {
            continue;
        }
        std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind("wineserver", 0) == 0) {
            server = pid;
        } else {
            others.push_back(pid);
        }
    }
    closedir(directory);
}

long status_kb(pid_t process, const char* field)
{
    std::ifstream file("/proc/" + std::to_string(process) + "/status");
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::stol(line.substr(std::strlen(field) + 1));
        }
    }
    return -1;
}

// What the in-process program tells through its observers, in memory shared
// with the measuring parent. Each field has one writer thread.
struct PageTimes {
    // The drill thread, after a step that moved the visible page's change count.
    std::atomic<std::uint64_t> latest_change { 0 };
    std::atomic<std::int64_t> latest_change_ns { 0 };
    // The window thread, after each buffer swap; the time is the first swap
    // of a frame built from that change count.
    std::atomic<std::uint64_t> frames_shown { 0 };
    std::atomic<std::uint64_t> latest_shown_change { 0 };
    std::atomic<std::int64_t> latest_shown_ns { 0 };
};

// This build's program, forked from here and watched from inside.
class InProcessProgram {
public:
    explicit InProcessProgram(const std::string& display)
    {
        void* memory = mmap(nullptr, sizeof(PageTimes), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) {
            return;
        }
        times_ = new (memory) PageTimes;
        process_ = fork();
        if (process_ == 0) {
            run_child(display, *times_);
        }
    }
    ~InProcessProgram()
    {
        if (process_ > 0) {
            kill(process_, SIGKILL);
            waitpid(process_, nullptr, 0);
        }
        if (times_ != nullptr) {
            munmap(times_, sizeof(PageTimes));
        }
    }
    InProcessProgram(const InProcessProgram&) = delete;
    InProcessProgram& operator=(const InProcessProgram&) = delete;

    [[nodiscard]] pid_t process() const { return process_; }
    [[nodiscard]] const PageTimes& times() const { return *times_; }

private:
    [[noreturn]] static void run_child(const std::string& display, PageTimes& times)
    {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        static char name[] = "calibro";
        static char* arguments[] = { name, nullptr };
        int count = 1;
        run_program(count, arguments, [&times](Runtime& runtime) {
            runtime.step_observer = [&times](DrillRuntime& observed, std::int32_t) {
                const std::uint64_t change = observed.screen.visible_changes.load(std::memory_order_acquire);
                if (change != times.latest_change.load(std::memory_order_relaxed)) {
                    times.latest_change_ns.store(now_ns(), std::memory_order_relaxed);
                    times.latest_change.store(change, std::memory_order_release);
                }
            };
            runtime.frame_shown_observer = [&times](Runtime&, std::uint64_t page_change) {
                times.frames_shown.fetch_add(1, std::memory_order_relaxed);
                if (page_change != times.latest_shown_change.load(std::memory_order_relaxed)) {
                    times.latest_shown_ns.store(now_ns(), std::memory_order_relaxed);
                    times.latest_shown_change.store(page_change, std::memory_order_release);
                }
            };
        });
    }

    pid_t process_ = -1;
    PageTimes* times_ = nullptr;
};

// The time from the page's last change to its first picture on the screen,
// read once the picture has stood still.
std::string last_change_to_screen(const PageTimes& times)
{
    const std::uint64_t change = times.latest_change.load(std::memory_order_acquire);
    if (change == 0) {
        return "n/a (the page's change count does not move)";
    }
    if (times.latest_shown_change.load(std::memory_order_acquire) != change) {
        return "the last change was not shown";
    }
    const double ms = static_cast<double>(times.latest_shown_ns.load() - times.latest_change_ns.load()) / 1e6;
    return format("%.1f ms", ms);
}

// One program on the server, driven and read from here.
class Session {
public:
    Session(XvfbServer& server, Display* keys, SharedMemoryReader& reader, const std::string& program,
        const std::vector<std::string>& arguments = {})
        : server_(server)
        , keys_(keys)
        , reader_(reader)
    {
        started_ = SteadyClock::now();
        program_ = std::make_unique<RunningProgram>(server.display(), program, arguments);
        pid_ = program_->started() ? program_->process() : -1;
    }
    // The Windows program under Wine, whose process is the one started here
    // (Wine's launchers replace themselves with it).
    Session(XvfbServer& server, Display* keys, SharedMemoryReader& reader, const std::vector<std::string>& wine,
        const std::string& wine_prefix)
        : server_(server)
        , keys_(keys)
        , reader_(reader)
        , through_focus_(true)
        , wine_prefix_(wine_prefix)
    {
        started_ = SteadyClock::now();
        program_ = std::make_unique<RunningProgram>(
            server.display(), wine.front(), std::vector<std::string>(wine.begin() + 1, wine.end()));
        pid_ = program_->started() ? program_->process() : -1;
    }
    Session(XvfbServer& server, Display* keys, SharedMemoryReader& reader)
        : server_(server)
        , keys_(keys)
        , reader_(reader)
    {
        started_ = SteadyClock::now();
        in_process_ = std::make_unique<InProcessProgram>(server.display());
        pid_ = in_process_->process();
    }

    [[nodiscard]] pid_t pid() const { return pid_; }
    [[nodiscard]] SteadyClock::time_point started() const { return started_; }
    [[nodiscard]] WindowId window() const { return window_; }
    [[nodiscard]] const InProcessProgram* in_process() const { return in_process_.get(); }
    [[nodiscard]] int position() const { return position_; }
    // The Wine prefix the program runs in; empty for a Linux program.
    [[nodiscard]] const std::string& wine_prefix() const { return wine_prefix_; }

    bool open()
    {
        if (pid_ <= 0) {
            return false;
        }
        const auto found = find_window_by_title(server_.display(), "Untitled", 30s);
        if (!found) {
            return false;
        }
        window_ = *found;
        // With no window manager the window sits a pixel off the screen, where it cannot be read.
        XMoveWindow(keys_, window_, 0, 0);
        XSync(keys_, False);
        if (through_focus_ && !type_into_focused_window(server_.display(), window_, {})) {
            return false;
        }
        return wait_for_size(640, 350);
    }

    [[nodiscard]] std::optional<std::vector<std::uint32_t>> capture() { return reader_.read(window_, whole_); }
    [[nodiscard]] std::optional<std::vector<std::uint32_t>> capture(PixelRegion region)
    {
        return reader_.read(window_, region);
    }
    [[nodiscard]] PixelRegion whole() const { return whole_; }

    // Until the picture has stood still for `quiet`; returns when it last changed.
    std::optional<SteadyClock::time_point> settle(std::chrono::milliseconds quiet = 300ms)
    {
        // Full-screen reads are 8 MB each: fewer of them.
        const auto poll = whole_.width > 640 ? 30ms : 5ms;
        auto last = capture();
        auto changed = SteadyClock::now();
        const bool settled = wait_until(
            [&] {
                auto now = capture();
                if (!now || now != last) {
                    last = std::move(now);
                    changed = SteadyClock::now();
                    return false;
                }
                return SteadyClock::now() - changed >= quiet;
            },
            60s, poll);
        return settled ? std::optional(changed) : std::nullopt;
    }

    void send_key(KeySym symbol)
    {
        if (through_focus_) {
            fake_key(symbol);
            return;
        }
        XKeyEvent event {};
        event.display = keys_;
        event.window = window_;
        event.root = DefaultRootWindow(keys_);
        event.subwindow = None;
        event.time = CurrentTime;
        event.same_screen = True;
        event.keycode = XKeysymToKeycode(keys_, symbol);
        // A symbol on the shifted level of its key ("+") needs Shift held.
        if (XLookupKeysym(&event, 0) != symbol) {
            event.state = ShiftMask;
        }
        event.type = KeyPress;
        XSendEvent(keys_, window_, True, KeyPressMask, reinterpret_cast<XEvent*>(&event));
        event.type = KeyRelease;
        XSendEvent(keys_, window_, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&event));
        XFlush(keys_);
    }

    // Sends a key and waits until the picture changes; false when it does not.
    bool key_changes_picture(KeySym symbol)
    {
        const auto before = capture();
        send_key(symbol);
        return wait_until([&] { return capture() != before; }, 20s, 1ms);
    }

    bool press_and_settle(KeySym symbol, std::chrono::milliseconds quiet = 300ms)
    {
        if (!key_changes_picture(symbol)) {
            std::fprintf(stderr, "measure_window: %s changed nothing\n", XKeysymToString(symbol));
            return false;
        }
        return settle(quiet).has_value();
    }

    // The next step of the full-screen cycle, once it has landed.
    bool next_position()
    {
        const int next = (position_ + 1) % positions;
        const auto before = capture();
        // Through xdotool: the toolkit reads Alt from the keyboard's real
        // state, which a sent event does not change. Not timed.
        const bool pressed = through_focus_ ? type_into_focused_window(server_.display(), window_, { "alt+Return" })
                                            : press_keys(server_.display(), window_, { "alt+Return" });
        if (!pressed) {
            return false;
        }
        const bool sized = next == 0 ? wait_for_size(640, 350) : wait_for_size(screen_size.width, screen_size.height);
        if (!sized || !wait_until([&] { return capture() != before; }, 20s, 10ms) || !settle(500ms)) {
            std::fprintf(stderr, "measure_window: Alt+Enter to %s did not land\n", position_names[next]);
            return false;
        }
        position_ = next;
        return true;
    }

private:
    // A key pressed and released on the keyboard itself, into the focused window.
    void fake_key(KeySym symbol)
    {
        const KeyCode code = XKeysymToKeycode(keys_, symbol);
        const bool shifted = XkbKeycodeToKeysym(keys_, code, 0, 0) != symbol;
        const KeyCode shift = XKeysymToKeycode(keys_, XK_Shift_L);
        if (shifted) {
            XTestFakeKeyEvent(keys_, shift, True, CurrentTime);
        }
        XTestFakeKeyEvent(keys_, code, True, CurrentTime);
        XTestFakeKeyEvent(keys_, code, False, CurrentTime);
        if (shifted) {
            XTestFakeKeyEvent(keys_, shift, False, CurrentTime);
        }
        XFlush(keys_);
    }

    bool wait_for_size(int width, int height)
    {
        const bool sized = window_has_size(server_.display(), window_, width, height, 20s);
        if (sized) {
            whole_ = { 0, 0, width, height };
        }
        return sized;
    }

    XvfbServer& server_;
    Display* keys_;
    SharedMemoryReader& reader_;
    std::unique_ptr<RunningProgram> program_;
    std::unique_ptr<InProcessProgram> in_process_;
    pid_t pid_ = -1;
    SteadyClock::time_point started_;
    WindowId window_ = 0;
    PixelRegion whole_ { 0, 0, 640, 350 };
    int position_ = 0;
    bool through_focus_ = false;
    std::string wine_prefix_;
};

struct Bench {
    XvfbServer& server;
    Display* keys;
    SharedMemoryReader& reader;
    Results& results;
};

// Under Wine the program's share comes with its Wine server's, which does
// the work of the system's kernel for it, and Wine's service processes'.
void report_wine_cpu(
    Bench& bench, Session& session, int column, const std::string& where, std::chrono::milliseconds span)
{
    pid_t wine_server = -1;
    std::vector<pid_t> others;
    find_wine_processes(session.wine_prefix(), session.pid(), wine_server, others);
    const std::vector<pid_t> groups[] = { { session.pid() }, { wine_server }, others, { bench.server.process() } };
    std::vector<std::uint64_t> before[4];
    for (int i = 0; i < 4; ++i) {
        for (const pid_t process : groups[i]) {
            before[i].push_back(process_cpu_ns(process));
        }
    }
    const auto from = SteadyClock::now();
    std::this_thread::sleep_for(span);
    const double elapsed = ms_between(from, SteadyClock::now()) * 1e6;
    double share[4] = {};
    for (int i = 0; i < 4; ++i) {
        for (std::size_t k = 0; k < groups[i].size(); ++k) {
            // A process that ended meanwhile reads as 0: it counts for nothing.
            const std::uint64_t after = process_cpu_ns(groups[i][k]);
            share[i] += after > before[i][k] ? static_cast<double>(after - before[i][k]) / elapsed : 0.0;
        }
    }
    bench.results.set("waiting " + where + ", " + position_names[session.position()]
            + ": program + Wine server (other Wine processes; X server)",
        column, format("%.3f + %.3f", share[0], share[1]) + format(" (%.3f; %.3f)", share[2], share[3]),
        "program + Wine server <= 0.02 of a core");
}

void report_cpu(
    Bench& bench, Session& session, int column, const std::string& where, std::chrono::milliseconds span = cpu_sample)
{
    if (!session.wine_prefix().empty()) {
        report_wine_cpu(bench, session, column, where, span);
        return;
    }
    const CpuShares shares = cpu_over(session.pid(), bench.server.process(), span);
    bench.results.set("waiting " + where + ", " + position_names[session.position()] + ": process (X server)", column,
        format("%.3f (%.3f)", shares.program, shares.server), "<= 0.02 of a core");
}

// CPU in every position, ending in the window again.
bool cpu_in_each_position(Bench& bench, Session& session, int column, const std::string& where)
{
    for (int step = 0; step < positions; ++step) {
        report_cpu(bench, session, column, where);
        if (!session.next_position()) {
            return false;
        }
    }
    return true;
}

// A drawing as the screen showed it: from `from` to its last change (the
// picture then standing still for `quiet`), the DAMAGE reports on the window
// and the distinct pictures a tight loop of reads saw. `pictures` counts
// those seen before the call.
struct Drawing {
    double seconds = 0;
    std::uint64_t reports = 0;
    int pictures = 0;
};

std::optional<Drawing> watch_drawing(Session& session, WindowDamage& damage, SteadyClock::time_point from,
    std::uint64_t reports_before, int pictures, std::chrono::milliseconds quiet)
{
    auto last = session.capture();
    auto changed = SteadyClock::now();
    std::uint64_t reports = damage.reports();
    const bool settled = wait_until(
        [&] {
            auto now = session.capture();
            if (now != last) {
                last = std::move(now);
                changed = SteadyClock::now();
                reports = damage.reports();
                ++pictures;
                return false;
            }
            return SteadyClock::now() - changed >= quiet;
        },
        120s, 1ms);
    if (!settled) {
        return std::nullopt;
    }
    return Drawing { ms_between(from, changed) / 1000, reports - reports_before, pictures };
}

std::string describe(const Drawing& drawing)
{
    const double seconds = std::max(drawing.seconds, 1e-3);
    return format("%.0f ms; %.0f pictures", drawing.seconds * 1000, drawing.pictures)
        + format(" (%.0f/s); %.0f reports", drawing.pictures / seconds, static_cast<double>(drawing.reports))
        + format(" (%.0f/s)", static_cast<double>(drawing.reports) / seconds);
}

// Keys typed into the name field (letters) or the answer field (digits)
// and taken back, reading only `region`.
std::optional<std::vector<double>> key_to_screen(Session& session, PixelRegion region, int keys, bool digits = false)
{
    std::vector<double> latencies;
    const KeySym letters[] = { XK_a, XK_b, XK_c, XK_d, XK_e };
    const KeySym numerals[] = { XK_1, XK_2, XK_3, XK_4, XK_5 };
    for (int i = 0; i < keys; ++i) {
        const KeySym key = i % 2 == 0 ? (digits ? numerals : letters)[(i / 2) % 5] : XK_BackSpace;
        const auto before = session.capture(region);
        const auto sent = SteadyClock::now();
        session.send_key(key);
        if (!wait_until([&] { return session.capture(region) != before; }, 5s, 0ms)) {
            return std::nullopt;
        }
        latencies.push_back(ms_between(sent, SteadyClock::now()));
        // Apart, as typed by a person, so each key meets a settled program.
        std::this_thread::sleep_for(std::chrono::milliseconds(80 + (i * 37) % 60));
    }
    return latencies;
}

// Where a typed letter appears: the box around what one letter changed,
// found with whole-window reads, and the letter taken back.
std::optional<PixelRegion> where_letters_appear(Session& session)
{
    const auto before = session.capture();
    if (!before || !session.key_changes_picture(XK_a) || !session.settle()) {
        return std::nullopt;
    }
    const auto after = session.capture();
    if (!after || !session.press_and_settle(XK_BackSpace)) {
        return std::nullopt;
    }
    const PixelRegion whole = session.whole();
    int left = whole.width;
    int top = whole.height;
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < whole.height; ++y) {
        for (int x = 0; x < whole.width; ++x) {
            const std::size_t i
                = static_cast<std::size_t>(y) * static_cast<std::size_t>(whole.width) + static_cast<std::size_t>(x);
            if ((*before)[i] != (*after)[i]) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return std::nullopt;
    }
    // Room for the next letters, which are typed at the same place.
    left = std::max(0, left - 8);
    top = std::max(0, top - 8);
    right = std::min(whole.width - 1, right + 8);
    bottom = std::min(whole.height - 1, bottom + 8);
    return PixelRegion { left, top, right - left + 1, bottom - top + 1 };
}

bool report_keys(Bench& bench, Session& session, int column, bool whole_window)
{
    std::optional<PixelRegion> region = session.whole();
    if (!whole_window) {
        region = where_letters_appear(session);
    }
    const auto latencies = region ? key_to_screen(session, *region, 100) : std::nullopt;
    if (!latencies) {
        std::fprintf(stderr, "measure_window: a key did not show\n");
        return false;
    }
    const bool window = session.position() == 0;
    bench.results.set(std::string("key to screen, name field, ") + position_names[session.position()]
            + " (p50 / p95 / max ms, 100 keys)",
        column,
        format(
            "%.1f / %.1f / %.1f", percentile(*latencies, 50), percentile(*latencies, 95), percentile(*latencies, 100)),
        window ? "p95 <= 20, p50 <= 12" : "p95 <= 25, p50 <= 12");
    return true;
}

bool fail(const char* what)
{
    std::fprintf(stderr, "measure_window: %s\n", what);
    return false;
}

// Start-up: process start to the window, and to its first picture that is
// not all black, and the CPU time the process has used by that picture. A
// program whose name ends in .exe is a Windows one, run under Wine in a
// prefix of its own, made and started once before the runs that count (its
// CPU is the Windows program's process alone, not Wine's server).
bool measure_start_up(Bench& bench, const std::vector<std::string>& programs, int first_column, int runs)
{
    const bool any_windows_program = std::any_of(
        programs.begin(), programs.end(), [](const std::string& program) { return program.ends_with(".exe"); });
    std::optional<WinePrefix> prefix;
    if (any_windows_program) {
        prefix.emplace(WinePrefix::private_to_test);
        if (!prefix->ready()) {
            return fail(prefix->ready().message());
        }
    }
    const auto start = [&](const std::string& program) {
        if (program.ends_with(".exe")) {
            return std::make_unique<Session>(
                bench.server, bench.keys, bench.reader, wine_command({ program }), prefix->path());
        }
        return std::make_unique<Session>(bench.server, bench.keys, bench.reader, program);
    };
    for (const std::string& program : programs) {
        if (program.ends_with(".exe") && !start(program)->open()) {
            return fail("no window under Wine");
        }
    }
    std::vector<std::vector<double>> to_window(programs.size());
    std::vector<std::vector<double>> to_picture(programs.size());
    std::vector<std::vector<double>> cpu_to_picture(programs.size());
    for (int run = 0; run < runs; ++run) {
        for (std::size_t column = 0; column < programs.size(); ++column) {
            const std::unique_ptr<Session> session = start(programs[column]);
            if (!session->open()) {
                return fail("no window");
            }
            to_window[column].push_back(ms_between(session->started(), SteadyClock::now()));
            if (!wait_until(
                    [&] {
                        const auto pixels = session->capture();
                        return pixels
                            && std::any_of(pixels->begin(), pixels->end(), [](std::uint32_t p) { return p != 0; });
                    },
                    30s, 1ms)) {
                return fail("the window stayed black");
            }
            to_picture[column].push_back(ms_between(session->started(), SteadyClock::now()));
            cpu_to_picture[column].push_back(static_cast<double>(process_cpu_ns(session->pid())) / 1e6);
        }
    }
    for (std::size_t column = 0; column < programs.size(); ++column) {
        const int at = first_column + static_cast<int>(column);
        const std::string of_runs = "(median of " + std::to_string(runs);
        bench.results.set("start-up: window mapped / first picture " + of_runs + ", ms)", at,
            format("%.0f / %.0f", percentile(to_window[column], 50), percentile(to_picture[column], 50)));
        bench.results.set("start-up: CPU of the process to its first picture " + of_runs + "; min..max, ms)", at,
            format("%.0f; %.0f..%.0f", percentile(cpu_to_picture[column], 50), percentile(cpu_to_picture[column], 0),
                percentile(cpu_to_picture[column], 100)));
    }
    return true;
}

// The animation, the title and the name field with its keys.
bool measure_first_screens(Bench& bench, const std::string& program, int column)
{
    Session session(bench.server, bench.keys, bench.reader, program);
    if (!session.open()) {
        return fail("no window");
    }
    WindowDamage damage(bench.server.display(), session.window());
    if (!damage.watching()) {
        return fail("no DAMAGE extension");
    }
    // Timed from the window's appearance, which comes with the animation's first picture.
    const auto animation = watch_drawing(session, damage, SteadyClock::now(), damage.reports(), 1, 1500ms);
    if (!animation) {
        return fail("the animation did not end");
    }
    bench.results.set(
        "opening animation: to its last picture; distinct pictures; DAMAGE reports", column, describe(*animation));
    if (!session.press_and_settle(XK_space)) {
        return fail("no title");
    }
    if (!cpu_in_each_position(bench, session, column, "at the title")) {
        return false;
    }
    if (!session.press_and_settle(XK_space)) {
        return fail("no name field");
    }
    report_cpu(bench, session, column, "in the name field");
    if (!report_keys(bench, session, column, true) || !session.next_position()) {
        return false;
    }
    report_cpu(bench, session, column, "in the name field");
    if (!report_keys(bench, session, column, false)) {
        return false;
    }
    for (int step = 2; step <= positions; ++step) {
        if (!session.next_position()) {
            return false;
        }
        if (step < positions) {
            report_cpu(bench, session, column, "in the name field");
        }
    }
    return true;
}

// 50 readings: the first five in the five positions, with the pause and the
// answer field measured in each; then the statistics and the exit question.
bool measure_readings(Bench& bench, const std::string& program, int column)
{
    Session session(bench.server, bench.keys, bench.reader, program);
    if (!session.open() || !session.settle(500ms)) {
        return fail("no settled window");
    }
    WindowDamage damage(bench.server.display(), session.window());
    for (KeySym key : { XK_space, XK_space, XK_m, XK_a, XK_r, XK_i, XK_o, XK_Return, XK_s }) {
        if (!session.press_and_settle(key)) {
            return fail("the count screen was not reached");
        }
    }
    // From 10 readings to 50.
    for (int plus = 0; plus < 4; ++plus) {
        if (!session.press_and_settle(XK_plus)) {
            return fail("+ did not show");
        }
    }
    pid_t pid = session.pid();
    long rss_after_10 = 0;
    for (int reading = 1; reading <= 50; ++reading) {
        const bool measured = reading <= positions;
        const std::uint64_t reports_before = damage.reports();
        const auto from = SteadyClock::now();
        if (!session.key_changes_picture(reading == 1 ? XK_s : XK_space)) {
            return fail("the reading did not start");
        }
        if (reading == 1) {
            // The closed caliper, drawn before the first pause.
            const auto drawing = watch_drawing(session, damage, from, reports_before, 1, 300ms);
            if (!drawing) {
                return fail("the caliper drawing did not end");
            }
            bench.results.set("a reading's closed caliper: key to its last picture; distinct pictures; DAMAGE reports",
                column, describe(*drawing));
        }
        const auto last_change = session.settle(200ms);
        if (!last_change) {
            return fail("the reading did not settle");
        }
        if (measured) {
            // The pause began with the drawing's last change; the sample must end inside it.
            const double left = 5000 - ms_between(*last_change, SteadyClock::now());
            if (left > 2100) {
                report_cpu(bench, session, column, "in the 5 s pause", 2000ms);
            } else {
                bench.results.set(std::string("waiting in the 5 s pause, ") + position_names[session.position()]
                        + ": process (X server)",
                    column, format("not measured: %.0f ms of the pause left", left));
            }
        }
        if (!session.press_and_settle(XK_space, 200ms) || !session.press_and_settle(XK_space, 200ms)) {
            return fail("the answer field was not reached");
        }
        if (measured) {
            report_cpu(bench, session, column, "in the answer field");
        }
        for (KeySym key : { XK_1, XK_Return, XK_s }) {
            if (!session.press_and_settle(key, 200ms)) {
                return fail("the answer did not go through");
            }
        }
        if (measured && !session.next_position()) {
            return false;
        }
        if (reading == 10) {
            rss_after_10 = status_kb(pid, "VmRSS:");
        }
    }
    if (!session.press_and_settle(XK_space, 500ms)) {
        return fail("no statistics");
    }
    const long rss_after_50 = status_kb(pid, "VmRSS:");
    bench.results.set("memory over 50 readings: peak resident; resident after reading 10 -> 50 (KiB)", column,
        std::to_string(status_kb(pid, "VmHWM:")) + "; " + std::to_string(rss_after_10) + " -> "
            + std::to_string(rss_after_50));
    if (!cpu_in_each_position(bench, session, column, "on the statistics")) {
        return false;
    }
    if (!session.press_and_settle(XK_F1)) {
        return fail("no exit question");
    }
    return cpu_in_each_position(bench, session, column, "at the exit question");
}

// The program with each caliper's options, in its window: waiting in the
// first reading's answer field, key to screen of digits typed there and of
// ← and → moving the 50-division vernier's view (whole-window reads: the
// whole view changes), and waiting after the moves.
bool measure_verniers(Bench& bench, const std::string& program)
{
    const std::vector<std::vector<std::string>> option_sets = { {}, { "--vernier=10" }, { "--vernier=50" } };
    for (const auto& options : option_sets) {
        std::string named = "default";
        if (!options.empty()) {
            named.clear();
            for (const std::string& option : options) {
                named += (named.empty() ? "" : " ") + option;
            }
        }
        std::printf("options: %s\n", named.c_str());
        Session session(bench.server, bench.keys, bench.reader, program, options);
        if (!session.open() || !session.settle(500ms)) {
            return fail("no settled window");
        }
        for (KeySym key : { XK_space, XK_space, XK_m, XK_a, XK_r, XK_i, XK_o, XK_Return, XK_s, XK_s }) {
            if (!session.press_and_settle(key)) {
                return fail("the first reading was not reached");
            }
        }
        // Past the closed caliper's pause, to the answer field.
        std::this_thread::sleep_for(6s);
        if (!session.settle(300ms) || !session.press_and_settle(XK_space, 300ms)) {
            return fail("the answer field was not reached");
        }
        report_cpu(bench, session, 1, "in the answer field, " + named);
        const auto typed = key_to_screen(session, session.whole(), 40, true);
        if (!typed) {
            return fail("a key did not show");
        }
        bench.results.set("key to screen, answer field, " + named + " (p50 / p95 / max ms, 40 keys)", 1,
            format("%.1f / %.1f / %.1f", percentile(*typed, 50), percentile(*typed, 95), percentile(*typed, 100)),
            "p95 <= 20");
        if (options.empty() || options.front() != "--vernier=50") {
            continue;
        }
        // Five moves to the last view and five back, over and over.
        std::vector<double> moves;
        for (int i = 0; i < 60; ++i) {
            const KeySym arrow = (i / 5) % 2 == 0 ? XK_Right : XK_Left;
            const auto before = session.capture();
            const auto sent = SteadyClock::now();
            session.send_key(arrow);
            if (!wait_until([&] { return session.capture() != before; }, 5s, 0ms)) {
                return fail("a move of the view did not show");
            }
            moves.push_back(ms_between(sent, SteadyClock::now()));
            std::this_thread::sleep_for(std::chrono::milliseconds(80 + (i * 37) % 60));
        }
        bench.results.set("key to screen, view moved by <- and ->, " + named + " (p50 / p95 / max ms, 60 moves)", 1,
            format("%.1f / %.1f / %.1f", percentile(moves, 50), percentile(moves, 95), percentile(moves, 100)),
            "p95 <= 20");
        if (!session.settle(300ms)) {
            return fail("the view did not settle");
        }
        report_cpu(bench, session, 1, "after the moves, " + named);
    }
    return true;
}

// This build's own program, watched from inside: the opening animation and
// the first reading's caliper, each from its last page change to the screen.
bool measure_last_change_to_screen(Bench& bench, int column)
{
    Session session(bench.server, bench.keys, bench.reader);
    if (!session.open() || !session.settle(1500ms)) {
        return fail("the in-process program shows no settled window");
    }
    const PageTimes& times = session.in_process()->times();
    bench.results.set(
        "opening animation: last page change to the screen (in process)", column, last_change_to_screen(times));
    for (KeySym key : { XK_space, XK_space, XK_m, XK_a, XK_r, XK_i, XK_o, XK_Return, XK_s, XK_s }) {
        if (!session.press_and_settle(key)) {
            return fail("the in-process program did not reach a reading");
        }
    }
    bench.results.set("a reading's caliper drawing: last page change to the screen (in process)", column,
        last_change_to_screen(times));
    return true;
}

// The Windows program under Wine, in a prefix of its own: waiting at the
// title and in the name field in every position, and key to screen there.
// The report of the student before waits on a print server that freezes
// (SIGSTOP) a second before the page's ten quiet seconds end, while the next
// student types in the name field: key to screen during the freeze, and the
// pages printed once the server thaws. The program is the pending-report
// test program of the same build (tests/calibro_pending_report beside src/).
bool measure_stuck_print(Bench& bench, const std::string& program, int column)
{
    const std::string pending = program.substr(0, program.rfind('/')) + "/../tests/calibro_pending_report";
    if (access(pending.c_str(), X_OK) != 0) {
        std::printf("  (no %s: the frozen print server is not measured)\n", pending.c_str());
        return true;
    }
    CupsServer cups;
    TemporaryDirectory home;
    if (!cups.add_default_queue("capture")) {
        return fail("no private print server");
    }
    const CupsClientEnvironment client(cups.socket_path(), home.path());
    Session session(bench.server, bench.keys, bench.reader, pending);
    if (!session.open() || !session.settle() || !session.press_and_settle(XK_space)
        || !session.press_and_settle(XK_space)) {
        return fail("no name field");
    }
    const auto region = where_letters_appear(session);
    if (!region) {
        return fail("no letter in the name field");
    }
    std::this_thread::sleep_until(session.started() + 9s);
    if (!cups.wait_for_captures(1, 0ms).empty()) {
        return fail("the page was printed before the server froze");
    }
    cups.pause();
    // The page's try is under way from here.
    std::this_thread::sleep_until(session.started() + 10500ms);
    const auto latencies = key_to_screen(session, *region, 20);
    cups.resume();
    if (!latencies) {
        return fail("a key did not show within 5 s while the print server was frozen");
    }
    bench.results.set("key to screen, name field, print server frozen (p50 / p95 / max ms, 20 keys)", column,
        format(
            "%.1f / %.1f / %.1f", percentile(*latencies, 50), percentile(*latencies, 95), percentile(*latencies, 100)));
    bench.results.set("the waiting report page, printed within 70 s of the thaw", column,
        format("%.0f page(s)", static_cast<double>(cups.wait_for_captures(2, 70s).size())));
    return true;
}

bool measure_under_wine(Bench& bench)
{
    if (!windows_build_present()) {
        return fail("no Windows build: make it with scripts/build-windows");
    }
    WinePrefix prefix(WinePrefix::private_to_test);
    if (!prefix.ready()) {
        return fail(prefix.ready().message());
    }
    std::printf("the Windows program under Wine, prefix %s:\n", prefix.path().c_str());
    const auto command = wine_command({ windows_program() });
    // The first start in a new prefix makes the prefix; it is not measured.
    {
        Session first(bench.server, bench.keys, bench.reader, command, prefix.path());
        if (!first.open()) {
            return fail("no window under Wine");
        }
    }
    Session session(bench.server, bench.keys, bench.reader, command, prefix.path());
    if (!session.open() || !session.settle(1500ms)) {
        return fail("no settled window under Wine");
    }
    const int column = 1;
    if (!session.press_and_settle(XK_space)) {
        return fail("no title under Wine");
    }
    if (!cpu_in_each_position(bench, session, column, "at the title")) {
        return false;
    }
    if (!session.press_and_settle(XK_space)) {
        return fail("no name field under Wine");
    }
    report_cpu(bench, session, column, "in the name field");
    if (!report_keys(bench, session, column, true) || !session.next_position()) {
        return false;
    }
    report_cpu(bench, session, column, "in the name field");
    return report_keys(bench, session, column, false);
}

void print_table(const Results& results, bool two_programs)
{
    std::size_t width = 0;
    for (const std::string& row : results.order) {
        width = std::max(width, row.size());
    }
    std::printf("\n%-*s | %-24s | %-24s | %s\n", static_cast<int>(width), "what", two_programs ? "before" : "", "after",
        "target after");
    for (const std::string& row : results.order) {
        const auto& cells = results.cells.at(row);
        const auto target = results.targets.find(row);
        std::printf("%-*s | %-24s | %-24s | %s\n", static_cast<int>(width), row.c_str(),
            two_programs ? (cells[0].empty() ? "n/a" : cells[0].c_str()) : "", cells[1].c_str(),
            target == results.targets.end() ? "" : target->second.c_str());
    }
}

int ignore_errors(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // --print-server-frozen and --start-up measure that part alone.
    const bool only_stuck_print = argc > 1 && std::string_view(argv[1]) == "--print-server-frozen";
    const bool only_start_up = argc > 1 && std::string_view(argv[1]) == "--start-up";
    const bool only_verniers = argc > 1 && std::string_view(argv[1]) == "--verniers";
    if (only_stuck_print || only_start_up || only_verniers) {
        --argc;
        ++argv;
    }
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr,
            "usage: measure_window [--print-server-frozen | --start-up | --verniers] PROGRAM [BEFORE_PROGRAM]\n"
            "       measure_window --wine\n");
        return 2;
    }
    const bool under_wine = std::string_view(argv[1]) == "--wine";
    // Column 0 is "before", column 1 the program measured.
    std::vector<std::string> programs;
    if (argc == 3) {
        programs.emplace_back(argv[2]);
    }
    programs.emplace_back(argv[1]);
    const int first_column = argc == 3 ? 0 : 1;

    XSetErrorHandler(ignore_errors);
    XvfbServer server(screen_size);
    if (!server.running()) {
        std::fprintf(stderr, "measure_window: %s\n", server.failure().c_str());
        return 1;
    }
    Display* keys = XOpenDisplay(server.display().c_str());
    SharedMemoryReader reader(server.display(), screen_size);
    if (keys == nullptr || !reader.ready()) {
        std::fprintf(stderr, "measure_window: cannot read the private display through shared memory\n");
        return 1;
    }
    Results results;
    Bench bench { server, keys, reader, results };
    const auto column_of = [&](std::size_t index) { return first_column + static_cast<int>(index); };

    if (under_wine) {
        const bool measured = measure_under_wine(bench);
        print_table(results, false);
        XCloseDisplay(keys);
        return measured ? 0 : 1;
    }
    if (only_start_up) {
        const bool done = measure_start_up(bench, programs, first_column, 10);
        print_table(results, argc == 3);
        XCloseDisplay(keys);
        return done ? 0 : 1;
    }
    if (only_verniers) {
        const bool done = measure_verniers(bench, programs.back());
        print_table(results, false);
        XCloseDisplay(keys);
        return done ? 0 : 1;
    }
    if (only_stuck_print) {
        bool done = true;
        for (std::size_t i = 0; done && i < programs.size(); ++i) {
            std::printf("print server frozen, %s:\n", programs[i].c_str());
            done = measure_stuck_print(bench, programs[i], column_of(i));
        }
        print_table(results, argc == 3);
        XCloseDisplay(keys);
        return done ? 0 : 1;
    }
    // Each part runs once per program, one after the other.
    bool done = measure_start_up(bench, programs, first_column, 5);
    for (std::size_t i = 0; done && i < programs.size(); ++i) {
        std::printf("first screens, %s:\n", programs[i].c_str());
        done = measure_first_screens(bench, programs[i], column_of(i));
    }
    for (std::size_t i = 0; done && i < programs.size(); ++i) {
        std::printf("readings, %s:\n", programs[i].c_str());
        done = measure_readings(bench, programs[i], column_of(i));
    }
    for (std::size_t i = 0; done && i < programs.size(); ++i) {
        std::printf("print server frozen, %s:\n", programs[i].c_str());
        done = measure_stuck_print(bench, programs[i], column_of(i));
    }
    if (done) {
        std::printf("this build's program, in process:\n");
        done = measure_last_change_to_screen(bench, 1);
    }
    print_table(results, argc == 3);
    XCloseDisplay(keys);
    return done ? 0 : 1;
}
