/*
 * Starts a virtual X server for a test, runs commands against it, and finds, captures and drives
 * the windows they open. XvfbServer's constructor returns once the server answers or a failure is
 * noted; its display name is then what the free functions take. Those that talk to X themselves
 * open a connection for the one call, while key presses and clicks go through xdotool, started by
 * run_on_display. Waiting is done against one deadline per call, so the steps of a call share its
 * time.
 */
#include "xvfb.h"

#include "platform/x11_connection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll() takes a negative time as waiting without end. A deadline already
// past gives 0, a look without waiting.
int milliseconds_until(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<long long>(0, left));
}

// Waits for the child until the deadline; kills it when it is still running then.
int wait_for_exit(pid_t process, Clock::time_point deadline, bool& timed_out)
{
    int status = 0;
    for (;;) {
        // Asked before the clock is read, so a child that has already ended gives its status even
        // when the deadline is past.
        const pid_t done = waitpid(process, &status, WNOHANG);
        if (done == process) {
            // A child ended by a signal has no exit status and gives -1, as a time-out does;
            // `timed_out` tells the two apart.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (done < 0) {
            return -1;
        }
        if (Clock::now() >= deadline) {
            timed_out = true;
            kill(process, SIGKILL);
            // Waits without a limit, which SIGKILL keeps short, and collects the child so that no
            // zombie is left.
            waitpid(process, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// With an empty `display` the command gets no DISPLAY at all, so it cannot open its windows on the
// desktop of whoever runs the tests. The comparison includes the equals sign and so spares
// variables whose names merely begin alike.
std::vector<std::string> environment_with_display(const std::string& display)
{
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "DISPLAY=", 8) != 0) {
            variables.emplace_back(*entry);
        }
    }
    if (!display.empty()) {
        variables.push_back("DISPLAY=" + display);
    }
    return variables;
}

// The list points into the strings, which must outlive it unchanged. The null at the end is how
// exec and spawn find its length.
std::vector<char*> pointers_to(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& text : strings) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

std::string log_path()
{
    // The process number keeps test programs running side by side apart, the counter the servers
    // within one program.
    static std::atomic<int> counter { 0 };
    return test_output_directory() + "/xvfb-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".log";
}

std::string contents_of(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Empty when the property is missing or of another type. The length of 4096 counts units of four
// bytes, so up to 16384 bytes of text are read.
std::optional<std::string> property_text(Display* display, Window window, Atom property, Atom type)
{
    Atom actual_type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(
            display, window, property, 0, 4096, False, type, &actual_type, &format, &count, &after, &data)
        != Success) {
        return std::nullopt;
    }
    std::optional<std::string> text;
    // The server reports the type it has, with success, even when that is not the one asked for;
    // the data is text only when type and format both match.
    if (data != nullptr && actual_type == type && format == 8) {
        text = std::string(reinterpret_cast<const char*>(data), count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return text;
}

std::optional<std::string> title_of(Display* display, Window window)
{
    // The UTF-8 title is preferred; the older WM_NAME serves windows that do not set it.
    if (auto title
        = property_text(display, window, atom_of(display, "_NET_WM_NAME"), atom_of(display, "UTF8_STRING"))) {
        return title;
    }
    return property_text(display, window, XA_WM_NAME, XA_STRING);
}

// Visits the window and everything below it; stops when `visit` says so.
bool walk_windows(Display* display, Window window, const std::function<bool(Window)>& visit)
{
    if (visit(window)) {
        return true;
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // A window may close between being listed and being asked about; it then counts as having no
    // match below it.
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) {
        return false;
    }
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i) {
        found = walk_windows(display, children[i], visit);
    }
    // Xlib leaves the list to the caller, so it is freed also when the search stopped early.
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

std::optional<WindowId> window_titled(Display* display, std::string_view title)
{
    std::optional<WindowId> match;
    walk_windows(display, DefaultRootWindow(display), [&](Window window) {
        const auto name = title_of(display, window);
        XWindowAttributes attributes {};
        // Viewable means that the window and its ancestors are all mapped, so a window that has
        // its title but is not shown yet does not match, and the callers go on polling.
        if (name && *name == title && XGetWindowAttributes(display, window, &attributes) != 0
            && attributes.map_state == IsViewable) {
            match = window;
            return true;
        }
        return false;
    });
    return match;
}

// Scales the bits under the mask to 0..255. With mask 0xFF0000, pixel 0x336699 gives 0x33, or 51;
// with the five bits of 0xF800 a field of 16 gives 16 * 255 / 31 = 131.
int channel_of(unsigned long pixel, unsigned long mask)
{
    // Without this the search for the lowest set bit would never end.
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (((mask >> shift) & 1UL) == 0) {
        ++shift;
    }
    const unsigned long maximum = mask >> shift;
    return static_cast<int>(((pixel & mask) >> shift) * 255 / maximum);
}

} // namespace

// Sets display_ as its last step, when a connection has succeeded; each earlier way out leaves the
// reason in failure_ and no server running.
XvfbServer::XvfbServer(ScreenSize size)
{
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        failure_ = "no pipe for -displayfd";
        return;
    }
    const std::string log = log_path();
    // Without -noreset the server resets, refusing connections for a moment,
    // each time its last client leaves - between two boxes of one test.
    const std::string screen = std::to_string(size.width) + "x" + std::to_string(size.height) + "x24";
    std::vector<std::string> arguments
        = { "Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset" };
    // Made before the fork: in the child of a program with several threads, allocating memory
    // could block on a lock that another thread held.
    std::vector<char*> argv = pointers_to(arguments);
    const int null_input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int log_output = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    process_ = fork();
    if (process_ == 0) {
        // A test that crashes must not leave its server behind.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The copies made by dup2 stay open across exec, while the originals, opened with
        // O_CLOEXEC, close. The server keeps its log, its input and descriptor 3.
        dup2(null_input, 0);
        dup2(log_output, 1);
        dup2(log_output, 2);
        // pipe2 hands out the read end first, so the write end is never 3 already.
        dup2(ready[1], 3);
        execvp("Xvfb", argv.data());
        // Reached when exec fails. _exit leaves the parent's buffers and exit handlers alone; the
        // pipe closes with the child, and the parent reports that no display number came.
        _exit(127);
    }
    // Saved at once, since the calls to close below may change errno.
    const int spawned = process_ < 0 ? errno : 0;
    close(null_input);
    close(log_output);
    // While the parent held this end too, the read below would not see the pipe end when the
    // server dies early.
    close(ready[1]);
    if (spawned != 0) {
        process_ = -1;
        close(ready[0]);
        failure_ = std::string("cannot start Xvfb: ") + std::strerror(spawned);
        return;
    }

    // Xvfb writes its display number once it accepts connections.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    std::string number;
    // The number may come in pieces, such as "9" and then "9\n"; the line end shows that it is
    // whole.
    while (number.find('\n') == std::string::npos) {
        pollfd wait { ready[0], POLLIN, 0 };
        if (poll(&wait, 1, milliseconds_until(deadline)) <= 0) {
            break;
        }
        char buffer[32];
        const ssize_t got = read(ready[0], buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        number.append(buffer, static_cast<std::size_t>(got));
    }
    close(ready[0]);
    if (number.find('\n') == std::string::npos) {
        failure_ = "Xvfb gave no display number; its log:\n" + contents_of(log);
        stop();
        return;
    }
    const std::string candidate = ":" + number.substr(0, number.find('\n'));
    // Tries a fresh connection each time, and within what is left of the 20 seconds, not a new
    // span.
    const bool answers = wait_until([&] { return PrivateDisplay(candidate.c_str()).get() != nullptr; },
        std::chrono::milliseconds(milliseconds_until(deadline)));
    if (!answers) {
        failure_ = "Xvfb on " + candidate + " does not answer; its log:\n" + contents_of(log);
        stop();
        return;
    }
    display_ = candidate;
}

XvfbServer::~XvfbServer()
{
    stop();
}

// May be called again: process_ is -1 afterwards. The test also keeps kill() from getting 0 or -1,
// which would signal whole groups of processes.
void XvfbServer::stop()
{
    if (process_ <= 0) {
        return;
    }
    // SIGTERM lets the server remove its lock and socket; wait_for_exit kills it if it is still
    // there after ten seconds.
    kill(process_, SIGTERM);
    bool timed_out = false;
    wait_for_exit(process_, Clock::now() + std::chrono::seconds(10), timed_out);
    process_ = -1;
}

// Collects both streams and waits for the command, all within `timeout`. A command that cannot be
// started gives the result as it was initialised, without output.
CommandOutput run_on_display(
    const std::string& display, const std::vector<std::string>& command, std::chrono::milliseconds timeout)
{
    CommandOutput result;
    int output[2];
    int errors[2];
    if (command.empty() || pipe2(output, O_CLOEXEC) != 0) {
        return result;
    }
    if (pipe2(errors, O_CLOEXEC) != 0) {
        close(output[0]);
        close(output[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // No input, so a command that reads it meets the end at once and does not hang.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
    std::vector<std::string> arguments = command;
    std::vector<std::string> environment = environment_with_display(display);
    pid_t process = -1;
    // The two pointer lists are temporaries that live until the call has returned, which is long
    // enough, as the child has its own copy by then. The error is the return value, not errno.
    const int spawned = posix_spawnp(&process, arguments[0].c_str(), &actions, nullptr, pointers_to(arguments).data(),
        pointers_to(environment).data());
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copies. Were these left open, the reads below would never meet the end
    // of the streams.
    close(output[1]);
    close(errors[1]);
    const auto deadline = Clock::now() + timeout;
    if (spawned == 0) {
        pollfd streams[2] = { { output[0], POLLIN, 0 }, { errors[0], POLLIN, 0 } };
        std::string* texts[2] = { &result.output, &result.errors };
        int open_streams = 2;
        // Both pipes are watched together: read one after the other, a command that fills the
        // second would block while the first is waited on.
        while (open_streams > 0 && poll(streams, 2, milliseconds_until(deadline)) > 0) {
            for (int i = 0; i < 2; ++i) {
                if (streams[i].fd < 0 || streams[i].revents == 0) {
                    continue;
                }
                char buffer[4096];
                const ssize_t got = read(streams[i].fd, buffer, sizeof buffer);
                if (got <= 0) {
                    // poll() skips negative descriptors, so the finished stream no longer wakes
                    // the loop while the other goes on.
                    streams[i].fd = -1;
                    --open_streams;
                } else {
                    texts[i]->append(buffer, static_cast<std::size_t>(got));
                }
            }
        }
        // Closed streams do not mean that the command has ended, so it is waited for up to the
        // same deadline. The other way round, a command that has ended while a process it started
        // still holds the pipes gives its exit status.
        result.status = wait_for_exit(process, deadline, result.timed_out);
    }
    close(output[0]);
    close(errors[0]);
    return result;
}

std::optional<WindowId> find_window_by_title(
    const std::string& display, std::string_view title, std::chrono::milliseconds timeout)
{
    PrivateDisplay connection(display.c_str());
    if (!connection) {
        return std::nullopt;
    }
    std::optional<WindowId> found;
    (void)wait_until([&] { return (found = window_titled(connection.get(), title)).has_value(); }, timeout);
    return found;
}

// False also when the display cannot be opened: a lost server is not taken for a closed window.
bool wait_until_no_window_titled(const std::string& display, std::string_view title, std::chrono::milliseconds timeout)
{
    PrivateDisplay connection(display.c_str());
    return connection && wait_until([&] { return !window_titled(connection.get(), title); }, timeout);
}

std::optional<WindowGeometry> window_geometry(const std::string& display, WindowId window)
{
    PrivateDisplay connection(display.c_str());
    XWindowAttributes attributes {};
    Window child = 0;
    WindowGeometry geometry;
    // The position in the attributes is relative to the parent, which may be a window manager's
    // frame, so the window's own corner is translated to the root window's coordinates.
    if (!connection || XGetWindowAttributes(connection.get(), window, &attributes) == 0
        || XTranslateCoordinates(connection.get(), window, attributes.root, 0, 0, &geometry.x, &geometry.y, &child)
            == 0) {
        return std::nullopt;
    }
    geometry.width = attributes.width;
    geometry.height = attributes.height;
    return geometry;
}

std::optional<RgbImage> capture_window(const std::string& display, WindowId window)
{
    PrivateDisplay connection(display.c_str());
    XWindowAttributes attributes {};
    if (!connection || XGetWindowAttributes(connection.get(), window, &attributes) == 0) {
        return std::nullopt;
    }
    // Reads the window's contents from the server, without its border, at the size just asked for.
    XImage* image = XGetImage(connection.get(), window, 0, 0, static_cast<unsigned>(attributes.width),
        static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return std::nullopt;
    }
    RgbImage captured { attributes.width, attributes.height, {} };
    captured.pixels.reserve(static_cast<std::size_t>(attributes.width) * attributes.height);
    for (int y = 0; y < attributes.height; ++y) {
        for (int x = 0; x < attributes.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // Packed as 0xAARRGGBB, row by row from the top, with the alpha always full: red 0x33,
            // green 0x66 and blue 0x99 give 0xFF336699.
            captured.pixels.push_back(0xFF000000U | static_cast<std::uint32_t>(channel_of(pixel, image->red_mask)) << 16
                | static_cast<std::uint32_t>(channel_of(pixel, image->green_mask)) << 8
                | static_cast<std::uint32_t>(channel_of(pixel, image->blue_mask)));
        }
    }
    XDestroyImage(image);
    return captured;
}

// With --window, xdotool sends the events straight to that window, which needs no focus for it;
// programs can tell such events from real input.
bool press_keys(const std::string& display, WindowId window, const std::vector<std::string>& keys)
{
    std::vector<std::string> command = { "xdotool", "key", "--window", std::to_string(window) };
    command.insert(command.end(), keys.begin(), keys.end());
    const CommandOutput result = run_on_display(display, command);
    // A window that closes on a key press is gone when its release is sent.
    return result.status == 0 || (!result.timed_out && result.errors.find("BadWindow") != std::string::npos);
}

bool type_into_focused_window(const std::string& display, WindowId window, const std::vector<std::string>& keys)
{
    // One xdotool call does both steps in order: --sync waits until the window has the focus, and
    // the keys, given without a window, then go to it as real input would. Without keys it sets
    // the focus alone.
    std::vector<std::string> command = { "xdotool", "windowfocus", "--sync", std::to_string(window) };
    if (!keys.empty()) {
        command.emplace_back("key");
        command.insert(command.end(), keys.begin(), keys.end());
    }
    return run_on_display(display, command).status == 0;
}

// The position counts from the window's upper left corner, and button 1 is the left one. The
// pointer stays there afterwards.
bool click_at(const std::string& display, WindowId window, int x, int y)
{
    return run_on_display(display,
               { "xdotool", "mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y),
                   "click", "1" })
               .status
        == 0;
}

// Asks as a window manager's close button does, so the program may still refuse or ask its user.
// True means that the request was sent, not that the window has closed.
bool request_window_close(const std::string& display, WindowId window)
{
    PrivateDisplay connection(display.c_str());
    if (!connection) {
        return false;
    }
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom_of(connection.get(), "WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(atom_of(connection.get(), "WM_DELETE_WINDOW"));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    const Status sent = XSendEvent(connection.get(), window, False, NoEventMask, &event);
    // Waits until the server has handled the request, before the connection closes at the end of
    // the function.
    XSync(connection.get(), False);
    return sent != 0 && !connection.lost();
}
