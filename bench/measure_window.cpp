// Measures the drill's program in its real window on a private X server:
// start-up to the first picture, key to screen, the CPU the program spends
// while the drill waits (against a window that only shows a still frame),
// and the memory of a run of 50 readings.
//
//   measure_window PROGRAM STILL_FRAME_PROGRAM          everything
//   measure_window PROGRAM STILL_FRAME_PROGRAM keys N   key to screen only, N runs
//
// Keys go to the window as X key events sent straight from here, so no
// helper process sits between the clock reading and the key.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/prctl.h>
#include <sys/shm.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

double ms_between(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

int ignore_errors(Display*, XErrorEvent*) { return 0; }

// Xvfb on a display number of its own choosing.
struct Server {
    pid_t process = -1;
    std::string display;

    Server()
    {
        int pipe_ends[2];
        if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
            return;
        }
        process = fork();
        if (process == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            // The read end comes first, so the write end is never 3 already.
            dup2(pipe_ends[1], 3);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipe_ends[1]);
        std::string number;
        char buffer[32];
        ssize_t got = 0;
        while (number.find('\n') == std::string::npos && (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0) {
            number.append(buffer, static_cast<std::size_t>(got));
        }
        close(pipe_ends[0]);
        if (number.find('\n') != std::string::npos) {
            display = ":" + number.substr(0, number.find('\n'));
        }
    }
    ~Server()
    {
        if (process > 0) {
            kill(process, SIGTERM);
            waitpid(process, nullptr, 0);
        }
    }
};

struct Program {
    pid_t process = -1;
    Clock::time_point started;

    Program(const std::string& path, const std::string& display, const char* argument = nullptr)
    {
        std::vector<std::string> variables;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            if (std::strncmp(*entry, "DISPLAY=", 8) != 0) {
                variables.emplace_back(*entry);
            }
        }
        variables.push_back("DISPLAY=" + display);
        variables.emplace_back("LIBGL_ALWAYS_SOFTWARE=1");
        std::vector<char*> pointers;
        for (std::string& variable : variables) {
            pointers.push_back(variable.data());
        }
        pointers.push_back(nullptr);
        std::string program = path;
        std::string extra = argument != nullptr ? argument : "";
        char* arguments[] = { program.data(), argument != nullptr ? extra.data() : nullptr, nullptr };
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        started = Clock::now();
        if (posix_spawn(&process, program.c_str(), &actions, nullptr, arguments, pointers.data()) != 0) {
            process = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Program()
    {
        if (process > 0) {
            kill(process, SIGKILL);
            waitpid(process, nullptr, 0);
        }
    }
};

std::optional<Window> find_window(Display* display, const char* title)
{
    Window root_return = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::optional<Window> found;
    if (XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count) == 0) {
        return found;
    }
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        XWindowAttributes attributes;
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            if (std::strcmp(name, title) == 0 && XGetWindowAttributes(display, children[i], &attributes) != 0
                && attributes.map_state == IsViewable) {
                found = children[i];
            }
            XFree(name);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

std::optional<Window> wait_for_window(Display* display, const char* title, std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        if (auto window = find_window(display, title)) {
            return window;
        }
        std::this_thread::sleep_for(1ms);
    }
    return std::nullopt;
}

// The window read back through shared memory: a plain XGetImage sends the
// 896,000 bytes through the socket and takes several milliseconds on a busy
// server, which would count as the program's latency.
class Capturer {
public:
    explicit Capturer(Display* display) : display_(display)
    {
        if (XShmQueryExtension(display) == False) {
            return;
        }
        const int screen = DefaultScreen(display);
        image_ = XShmCreateImage(display, DefaultVisual(display, screen), static_cast<unsigned>(DefaultDepth(display, screen)),
                                 ZPixmap, nullptr, &segment_, 640, 350);
        if (image_ == nullptr) {
            return;
        }
        segment_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * 350, IPC_CREAT | 0600);
        if (segment_.shmid < 0) {
            XDestroyImage(image_);
            image_ = nullptr;
            return;
        }
        segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
        segment_.readOnly = False;
        attached_ = XShmAttach(display, &segment_) != False;
        XSync(display, False);
        // Removed now, so that the segment goes with the last detach even if we are killed.
        shmctl(segment_.shmid, IPC_RMID, nullptr);
    }
    ~Capturer()
    {
        if (image_ == nullptr) {
            return;
        }
        if (attached_) {
            XShmDetach(display_, &segment_);
            XSync(display_, False);
        }
        shmdt(segment_.shmaddr);
        image_->data = nullptr;
        XDestroyImage(image_);
    }
    Capturer(const Capturer&) = delete;
    Capturer& operator=(const Capturer&) = delete;

    // The window's pixels, or nothing when it cannot be read now.
    std::optional<std::vector<std::uint32_t>> capture(Window window)
    {
        XImage* image = image_;
        if (attached_) {
            if (XShmGetImage(display_, window, image_, 0, 0, AllPlanes) == False) {
                return std::nullopt;
            }
        } else {
            image = XGetImage(display_, window, 0, 0, 640, 350, AllPlanes, ZPixmap);
            if (image == nullptr) {
                return std::nullopt;
            }
        }
        std::vector<std::uint32_t> pixels(640 * 350);
        for (int y = 0; y < 350; ++y) {
            std::memcpy(&pixels[static_cast<std::size_t>(y) * 640],
                        image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line, 640 * 4);
        }
        if (image != image_) {
            XDestroyImage(image);
        }
        for (std::uint32_t& pixel : pixels) {
            pixel &= 0xFFFFFFU;
        }
        return pixels;
    }

private:
    Display* display_;
    XShmSegmentInfo segment_ {};
    XImage* image_ = nullptr;
    bool attached_ = false;
};

Capturer* capturer = nullptr;

std::optional<std::vector<std::uint32_t>> capture(Display*, Window window) { return capturer->capture(window); }

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

// Until the picture has stood still for `quiet`.
bool settle(Display* display, Window window, std::chrono::milliseconds quiet = 300ms)
{
    auto last = capture(display, window);
    auto still_since = Clock::now();
    return wait_until(
        [&] {
            auto now = capture(display, window);
            if (!now || now != last) {
                last = std::move(now);
                still_since = Clock::now();
                return false;
            }
            return Clock::now() - still_since >= quiet;
        },
        30s);
}

void send_key(Display* display, Window window, KeySym symbol)
{
    XKeyEvent event {};
    event.display = display;
    event.window = window;
    event.root = DefaultRootWindow(display);
    event.subwindow = None;
    event.time = CurrentTime;
    event.same_screen = True;
    event.keycode = XKeysymToKeycode(display, symbol);
    // A symbol on the shifted level of its key ("+") needs Shift held.
    if (XLookupKeysym(&event, 0) != symbol) {
        event.state = ShiftMask;
    }
    event.type = KeyPress;
    XSendEvent(display, window, True, KeyPressMask, reinterpret_cast<XEvent*>(&event));
    event.type = KeyRelease;
    XSendEvent(display, window, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&event));
    XFlush(display);
}

// Sends a key and waits until the picture changes; false when it does not.
bool key_changes_picture(Display* display, Window window, KeySym symbol)
{
    const auto before = capture(display, window);
    send_key(display, window, symbol);
    return wait_until([&] { return capture(display, window) != before; }, 10s);
}

bool press_and_settle(Display* display, Window window, KeySym symbol)
{
    return key_changes_picture(display, window, symbol) && settle(display, window);
}

// CPU time in nanoseconds of one thread, from the scheduler's statistics.
std::uint64_t thread_cpu_ns(pid_t process, const std::string& thread)
{
    std::ifstream file("/proc/" + std::to_string(process) + "/task/" + thread + "/schedstat");
    std::uint64_t ns = 0;
    file >> ns;
    return ns;
}

std::vector<std::string> threads_of(pid_t process)
{
    std::vector<std::string> threads;
    DIR* directory = opendir(("/proc/" + std::to_string(process) + "/task").c_str());
    if (directory == nullptr) {
        return threads;
    }
    while (dirent* entry = readdir(directory)) {
        if (entry->d_name[0] != '.') {
            threads.emplace_back(entry->d_name);
        }
    }
    closedir(directory);
    return threads;
}

std::uint64_t process_cpu_ns(pid_t process)
{
    std::uint64_t sum = 0;
    for (const std::string& thread : threads_of(process)) {
        sum += thread_cpu_ns(process, thread);
    }
    return sum;
}

// Each thread's share of one core over `span`, by name, to show where the
// time goes.
void print_thread_shares(const char* where, pid_t process, std::chrono::milliseconds span)
{
    std::vector<std::pair<std::string, std::uint64_t>> before;
    for (const std::string& thread : threads_of(process)) {
        before.emplace_back(thread, thread_cpu_ns(process, thread));
    }
    const auto from = Clock::now();
    std::this_thread::sleep_for(span);
    const double elapsed_ns = ms_between(from, Clock::now()) * 1e6;
    std::printf("  threads %s:", where);
    for (const auto& [thread, ns] : before) {
        std::ifstream file("/proc/" + std::to_string(process) + "/task/" + thread + "/comm");
        std::string comm;
        std::getline(file, comm);
        std::printf(" %s %.1f %%;", comm.c_str(), 100.0 * static_cast<double>(thread_cpu_ns(process, thread) - ns) / elapsed_ns);
    }
    std::printf("\n");
}

std::optional<std::string> thread_named(pid_t process, const std::string& name)
{
    for (const std::string& thread : threads_of(process)) {
        std::ifstream file("/proc/" + std::to_string(process) + "/task/" + thread + "/comm");
        std::string comm;
        std::getline(file, comm);
        if (comm == name) {
            return thread;
        }
    }
    return std::nullopt;
}

struct CpuShare {
    double drill = 0;   // % of one core
    double process = 0; // % of one core
};

CpuShare cpu_over(pid_t process, const std::optional<std::string>& drill_thread, std::chrono::milliseconds span)
{
    const std::uint64_t drill_before = drill_thread ? thread_cpu_ns(process, *drill_thread) : 0;
    const std::uint64_t process_before = process_cpu_ns(process);
    const auto from = Clock::now();
    std::this_thread::sleep_for(span);
    const double elapsed_ns = ms_between(from, Clock::now()) * 1e6;
    const std::uint64_t drill_after = drill_thread ? thread_cpu_ns(process, *drill_thread) : 0;
    const std::uint64_t process_after = process_cpu_ns(process);
    return { 100.0 * static_cast<double>(drill_after - drill_before) / elapsed_ns,
             100.0 * static_cast<double>(process_after - process_before) / elapsed_ns };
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

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const std::size_t index
        = std::min(values.size() - 1, static_cast<std::size_t>(p / 100.0 * static_cast<double>(values.size())));
    return values[index];
}

struct Session {
    Server& server;
    Display* display;
    Program program;
    Window window = 0;
    Clock::time_point count_confirmed;

    Session(Server& server_in, Display* display_in, const std::string& path)
        : server(server_in), display(display_in), program(path, server_in.display)
    {
    }

    bool open()
    {
        const auto found = wait_for_window(display, "Untitled", 30s);
        if (!found) {
            return false;
        }
        window = *found;
        // With no window manager the window sits a pixel off the screen,
        // where it cannot be read.
        XMoveWindow(display, window, 0, 0);
        XSync(display, False);
        return true;
    }

    // From the animation's prompt to the title, then to the name field.
    bool reach_name_field()
    {
        return settle(display, window, 500ms) && press_and_settle(display, window, XK_space)
            && press_and_settle(display, window, XK_space);
    }

    // Name, confirmation, count confirmed with `extra_plus` presses of "+"
    // first: the drill then stands in the pause after the closed caliper.
    bool start_readings(int extra_plus)
    {
        for (KeySym key : { XK_m, XK_a, XK_r, XK_i, XK_o, XK_Return, XK_s }) {
            if (!press_and_settle(display, window, key)) {
                std::fprintf(stderr, "measure_window: %s did not show\n", XKeysymToString(key));
                return false;
            }
        }
        for (int i = 0; i < extra_plus; ++i) {
            if (!press_and_settle(display, window, XK_plus)) {
                std::fprintf(stderr, "measure_window: + did not show\n");
                return false;
            }
        }
        count_confirmed = Clock::now();
        return key_changes_picture(display, window, XK_s) && settle(display, window, 200ms);
    }

    // From the pause after the closed caliper to the next one (or the
    // statistics after the last reading).
    bool answer_reading()
    {
        for (KeySym key : { XK_space, XK_space, XK_1, XK_Return, XK_s, XK_space }) {
            if (!press_and_settle(display, window, key)) {
                return false;
            }
        }
        return true;
    }
};

int measure_program(Server& server, Display* display, const std::string& program_path,
                    std::vector<std::pair<std::string, CpuShare>>& waits);

// Key to screen: letters typed into the name field and taken back with
// Backspace, each changing the field; false when a key did not show.
bool report_key_to_screen(Display* display, Window window)
{
    std::vector<double> latencies;
    const KeySym letters[] = { XK_a, XK_b, XK_c, XK_d, XK_e };
    for (int i = 0; i < 100; ++i) {
        const KeySym key = i % 2 == 0 ? letters[(i / 2) % 5] : XK_BackSpace;
        const auto before = capture(display, window);
        const auto sent = Clock::now();
        send_key(display, window, key);
        if (!wait_until([&] { return capture(display, window) != before; }, 5s)) {
            return false;
        }
        latencies.push_back(ms_between(sent, Clock::now()));
        // Apart, as typed by a person, so each key meets a settled program.
        std::this_thread::sleep_for(std::chrono::milliseconds(80 + (i * 37) % 60));
    }
    std::printf("key to screen: p50 %.1f ms, p95 %.1f ms, max %.1f ms over %zu keys (target p95 <= 50 ms)\n",
                percentile(latencies, 50), percentile(latencies, 95), percentile(latencies, 100), latencies.size());
    std::fflush(stdout);
    return true;
}

int fail(const char* what)
{
    std::fprintf(stderr, "measure_window: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    const bool keys_only = argc == 5 && std::strcmp(argv[3], "keys") == 0;
    if (argc != 3 && !keys_only) {
        return fail("usage: measure_window PROGRAM STILL_FRAME_PROGRAM [keys RUNS]");
    }
    const std::string program_path = argv[1];
    const std::string still_path = argv[2];
    XSetErrorHandler(ignore_errors);
    Server server;
    if (server.display.empty()) {
        return fail("Xvfb did not start");
    }
    Display* display = XOpenDisplay(server.display.c_str());
    if (display == nullptr) {
        return fail("cannot open the private display");
    }
    std::optional<Capturer> window_reader;
    window_reader.emplace(display);
    capturer = &*window_reader;

    if (keys_only) {
        for (int run = 0, runs = std::atoi(argv[4]); run < runs; ++run) {
            Session session(server, display, program_path);
            if (!session.open() || !session.reach_name_field() || !report_key_to_screen(display, session.window)) {
                return fail("no name field, or a key did not show");
            }
        }
        return 0;
    }

    // Start-up: process start to the window, and to its first picture that
    // is not all black.
    std::vector<double> to_window;
    std::vector<double> to_picture;
    for (int run = 0; run < 5; ++run) {
        Session session(server, display, program_path);
        if (!session.open()) {
            return fail("no window");
        }
        to_window.push_back(ms_between(session.program.started, Clock::now()));
        if (!wait_until(
                [&] {
                    const auto pixels = capture(display, session.window);
                    return pixels && std::any_of(pixels->begin(), pixels->end(), [](std::uint32_t p) { return p != 0; });
                },
                30s)) {
            return fail("the window stayed black");
        }
        to_picture.push_back(ms_between(session.program.started, Clock::now()));
    }
    std::printf("start-up: window mapped median %.0f ms, first picture median %.0f ms (5 runs)\n",
                percentile(to_window, 50), percentile(to_picture, 50));

    // The floor: a window that only shows a still frame at the same rate.
    // Two floors: the still frame in the drill window's display mode, and
    // in a plain double-buffered one, which costs less under software OpenGL.
    auto measure_floor = [&](bool plain) -> std::optional<double> {
        Program still(still_path, server.display, plain ? "plain" : nullptr);
        if (!wait_for_window(display, "Still frame", 30s)) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(1s);
        const double share = cpu_over(still.process, std::nullopt, 4s).process;
        print_thread_shares(plain ? "of the plain still frame" : "of the still frame", still.process, 3s);
        return share;
    };
    const std::optional<double> floor_before = measure_floor(false);
    const std::optional<double> plain_before = measure_floor(true);
    if (!floor_before || !plain_before) {
        return fail("the still-frame window did not appear");
    }
    // The machine's load changes during the run: the floor is measured
    // again at the end and the ratios use the mean of the two.
    std::vector<std::pair<std::string, CpuShare>> waits;
    if (const int status = measure_program(server, display, program_path, waits); status != 0) {
        return status;
    }
    const std::optional<double> floor_after = measure_floor(false);
    const std::optional<double> plain_after = measure_floor(true);
    if (!floor_after || !plain_after) {
        return fail("the still-frame window did not appear");
    }
    const double floor_share = (*floor_before + *floor_after) / 2;
    const double plain_share = (*plain_before + *plain_after) / 2;
    std::printf("floor (still frame redrawn every 16 ms, same display mode): %.1f %% of a core (%.1f before, %.1f "
                "after)\n",
                floor_share, *floor_before, *floor_after);
    std::printf("plain floor (still frame, double-buffered only): %.1f %% of a core (%.1f before, %.1f after)\n",
                plain_share, *plain_before, *plain_after);
    for (const auto& [where, share] : waits) {
        std::printf("waiting %-22s drill thread %.2f %% of a core; process %.1f %% = %.2f x floor, %.2f x plain floor\n",
                    where.c_str(), share.drill, share.process, share.process / floor_share,
                    share.process / plain_share);
    }
    window_reader.reset(); // detaches from the server before the connection closes
    XCloseDisplay(display);
    return 0;
}

namespace {

int measure_program(Server& server, Display* display, const std::string& program_path,
                    std::vector<std::pair<std::string, CpuShare>>& waits)
{
    Session session(server, display, program_path);
    if (!session.open() || !settle(display, session.window, 500ms)) {
        return fail("no settled window");
    }
    const pid_t pid = session.program.process;
    const auto drill_thread = thread_named(pid, "drill");
    if (!drill_thread) {
        return fail("no thread named drill");
    }
    auto report = [&](const char* where, CpuShare share) { waits.emplace_back(where, share); };

    if (!press_and_settle(display, session.window, XK_space)) {
        return fail("no title");
    }
    report("at the title:", cpu_over(pid, drill_thread, 3s));
    print_thread_shares("of the program at the title", pid, 3s);
    if (!press_and_settle(display, session.window, XK_space)) {
        return fail("no name field");
    }
    report("in the name field:", cpu_over(pid, drill_thread, 3s));

    if (!report_key_to_screen(display, session.window)) {
        return fail("a key did not show");
    }

    // 50 readings: the count screen's "+" four times from 10.
    if (!session.start_readings(4)) {
        return fail("the readings did not start");
    }
    // The pause starts once the closed caliper is drawn, a little after the
    // count is confirmed; the 3 s must end inside it.
    const double into_pause = ms_between(session.count_confirmed, Clock::now());
    if (into_pause + 3000 < 4900) {
        report("in the 5 s pause:", cpu_over(pid, drill_thread, 3s));
    } else {
        std::printf("waiting in the 5 s pause: not measured, the drawing took %.0f ms\n", into_pause);
    }
    long rss_after_10 = 0;
    for (int reading = 1; reading <= 50; ++reading) {
        if (!session.answer_reading()) {
            std::fprintf(stderr, "measure_window: reading %d did not go through\n", reading);
            return 1;
        }
        if (reading == 10) {
            rss_after_10 = status_kb(pid, "VmRSS:");
        }
    }
    const long rss_after_50 = status_kb(pid, "VmRSS:");
    const long peak = status_kb(pid, "VmHWM:");
    std::printf("memory: peak resident %ld KiB over 50 readings; resident after reading 10: %ld KiB, after 50: %ld KiB "
                "(growth %ld KiB)\n",
                peak, rss_after_10, rss_after_50, rss_after_50 - rss_after_10);

    if (!press_and_settle(display, session.window, XK_F1)) {
        return fail("no exit question");
    }
    report("at the exit question:", cpu_over(pid, drill_thread, 3s));
    return 0;
}

} // namespace
