/*
 * Runs a real cupsd under a temporary root and talks to it as an IPP client. The constructor lays
 * out directories, a shell backend and two configuration files, spawns the scheduler and polls its
 * socket until a request is answered. Queue operations then build an IPP request and send it
 * through admin_request(), which records a reason in failure_ when it does not succeed. Printed
 * documents come back through the file system: the backend drops them in the capture directory,
 * which wait_for_captures() polls. pid_ is -1 whenever there is no child to signal or reap.
 */
#include "cups_server.h"

#include <cups/cups.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* scheduler = "/usr/sbin/cupsd";
// Only daemon and filter are linked from here into the private ServerBin; its backend directory is
// real and holds just the capture backend.
constexpr const char* system_helpers = "/usr/lib/cups";

// Runs as root (a backend with no group or other permissions does), so it
// can write into the private directory, which only root may enter.
constexpr const char* capture_backend = R"(#!/bin/sh
if [ $# -eq 0 ]; then echo 'direct capture "Unknown" "Captured jobs"'; exit 0; fi
directory=${DEVICE_URI#capture:}
if [ -n "$6" ]; then cat "$6"; else cat; fi > "$directory/job-$1.part" || exit 1
printf '%s\n%s\n%s\n' "$3" "$CONTENT_TYPE" "$PRINTER" > "$directory/job-$1.info" || exit 1
mv "$directory/job-$1.part" "$directory/job-$1.data"
)";

bool write_file(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

// A file that cannot be opened reads as an empty string, so log_tail() also works before cupsd has
// written a log.
std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Returning 0 tells libcups to drop the connection at the timeout instead of waiting on, so a
// request to a paused scheduler fails rather than hangs.
int give_up(http_t*, void*)
{
    return 0;
}

// A connection of the test's own to the private socket, whatever the
// environment of this thread says.
http_t* connect_to(const std::string& socket_path)
{
    // libcups takes an absolute path as host for a Unix socket, so the port plays no part. The
    // connection is blocking, with 1000 ms allowed to make it.
    http_t* http = httpConnect2(socket_path.c_str(), 631, nullptr, AF_LOCAL, HTTP_ENCRYPTION_NEVER, 1, 1000, nullptr);
    if (http != nullptr)
        httpSetTimeout(http, 10.0, give_up, nullptr);
    return http;
}

// The queue's URI, its name percent-encoded: a name may be in any language.
std::string printer_uri(const std::string& name)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURI(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, ("/printers/" + name).c_str());
    return uri;
}

// The caller owns the request until it passes it to admin_request(), which consumes it.
ipp_t* printer_request(ipp_op_t operation, const std::string& name)
{
    ipp_t* request = ippNewRequest(operation);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printer_uri(name).c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    return request;
}

} // namespace

TemporaryDirectory::TemporaryDirectory()
{
    std::string pattern = (fs::temp_directory_path() / "calibro-cups-XXXXXX").string();
    // mkdtemp() writes over the X's in place, hence the mutable string, and creates the directory
    // with mode 0700. On failure path_ stays empty, which start() and the destructor check for.
    if (mkdtemp(pattern.data()) != nullptr)
        path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory()
{
    if (path_.empty())
        return;
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

// A failed start does not throw; it shows in failure_. pid_ is still positive here only if cupsd
// was spawned but never answered, and that child must be killed and reaped.
CupsServer::CupsServer()
{
    if (!start() && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

// directory_ is a member, so its files are removed after this body has ended the scheduler that
// uses them.
CupsServer::~CupsServer()
{
    if (pid_ <= 0)
        return;
    // A stopped process does not act on SIGTERM until it is continued; without this the loop below
    // would run its full 5 s and end in SIGKILL.
    if (paused_)
        kill(pid_, SIGCONT);
    kill(pid_, SIGTERM);
    for (auto waited = 0ms; waited < 5s; waited += 20ms) {
        // A match also reaps the child, so no zombie is left.
        if (waitpid(pid_, nullptr, WNOHANG) == pid_)
            return;
        std::this_thread::sleep_for(20ms);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

bool CupsServer::start()
{
    const fs::path& root = directory();
    if (root.empty()) {
        failure_ = "no temporary directory";
        return false;
    }
    socket_path_ = (root / "cupsd.sock").string();
    capture_ = root / "capture";
    std::error_code error;
    // Parents are created too: bin comes from bin/backend, and the links below need it.
    for (const char* sub : { "conf", "bin/backend", "spool/tmp", "cache", "state", "log", "capture" })
        fs::create_directories(root / sub, error);
    fs::create_directory_symlink(fs::path(system_helpers) / "daemon", root / "bin/daemon", error);
    fs::create_directory_symlink(fs::path(system_helpers) / "filter", root / "bin/filter", error);
    const fs::path backend = root / "bin/backend/capture";
    if (error || !write_file(backend, capture_backend) || chmod(backend.c_str(), 0700) != 0) {
        failure_ = "cannot lay out " + root.string();
        return false;
    }

    // cupsd will not run programs as root, so they run as lp, except the
    // backend above.
    const std::string r = root.string();
    const std::string files_conf = "ServerRoot " + r + "/conf\nServerBin " + r + "/bin\nRequestRoot " + r
        + "/spool\nTempDir " + r + "/spool/tmp\nCacheDir " + r + "/cache\nStateDir " + r + "/state\nAccessLog " + r
        + "/log/access_log\nErrorLog " + r + "/log/error_log\nPageLog " + r
        + "/log/page_log\nUser lp\nGroup lp\nSystemGroup root\n";
    // The socket is the only Listen line, so no TCP port is opened. With no authentication and a
    // policy that denies nobody, admin_request() needs no password.
    const std::string daemon_conf = "LogLevel debug\nListen " + socket_path_
        + "\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
          "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
          "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    if (!write_file(root / "conf/cups-files.conf", files_conf) || !write_file(root / "conf/cupsd.conf", daemon_conf)) {
        failure_ = "cannot write the configuration";
        return false;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (root / "log/cupsd.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Actions run in the order added, so descriptor 1 is already the log file when 2 is made a
    // copy of it.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // -f keeps cupsd in the foreground; otherwise it would fork and pid_ would name a parent that
    // exits. argv points into these strings, so they must stay unchanged until the spawn.
    std::vector<std::string> arguments { "cupsd", "-f", "-c", (root / "conf/cupsd.conf").string(), "-s",
        (root / "conf/cups-files.conf").string() };
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&pid_, scheduler, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn() returns the error number itself, and pid_ is unspecified after a failure, so
    // it is reset before anything can signal it.
    if (spawned != 0) {
        pid_ = -1;
        failure_ = std::string("cannot start ") + scheduler + ": " + std::strerror(spawned);
        return false;
    }

    for (auto waited = 0ms; waited < 10s; waited += 50ms) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            failure_ = "cupsd exited at start";
            return false;
        }
        if (http_t* http = connect_to(socket_path_)) {
            // Any response will do, even an error status, as no default queue exists yet. A
            // connection alone proves little, since the kernel accepts it before cupsd handles
            // requests. cupsDoRequest() frees the request.
            ipp_t* response = cupsDoRequest(http, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
            httpClose(http);
            if (response != nullptr) {
                ippDelete(response);
                return true;
            }
        }
        std::this_thread::sleep_for(50ms);
    }
    failure_ = "cupsd did not answer within 10 s";
    return false;
}

std::string CupsServer::log_tail() const
{
    std::istringstream log(read_file(directory() / "log/cupsd.out") + read_file(directory() / "log/error_log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);)
        lines.push_back(line);
    std::string tail;
    // With 40 lines it starts at index 15 and keeps the last 25. error_log comes second, so
    // cupsd.out shows only when error_log is short.
    for (std::size_t index = lines.size() > 25 ? lines.size() - 25 : 0; index < lines.size(); ++index)
        tail += lines[index] + "\n";
    return tail;
}

std::string CupsServer::failure() const
{
    return failure_.empty() ? std::string() : failure_ + "\n" + log_tail();
}

// Takes ownership of the request on both paths: it is deleted here if there is no connection,
// otherwise cupsDoFileRequest() frees it.
bool CupsServer::admin_request(ipp_t* request, const std::string& ppd_file)
{
    http_t* http = connect_to(socket_path_);
    if (http == nullptr) {
        ippDelete(request);
        failure_ = "cannot connect to " + socket_path_;
        return false;
    }
    ipp_t* response = cupsDoFileRequest(http, request, "/admin/", ppd_file.empty() ? nullptr : ppd_file.c_str());
    // Successful IPP status codes end at this one; higher values are redirections or errors. A
    // null response means no answer came at all.
    const bool done = response != nullptr && ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE;
    if (!done)
        failure_ = std::string("request refused: ") + cupsLastErrorString();
    ippDelete(response);
    httpClose(http);
    return done;
}

bool CupsServer::add_queue(const std::string& name, const std::string& ppd)
{
    std::string ppd_file;
    if (!ppd.empty()) {
        ppd_file = (directory() / (name + ".ppd")).string();
        if (!write_file(ppd_file, ppd)) {
            failure_ = "cannot write " + ppd_file;
            return false;
        }
    }
    ipp_t* request = printer_request(IPP_OP_CUPS_ADD_MODIFY_PRINTER, name);
    // The scheme picks the program bin/backend/capture, which strips "capture:" and writes to the
    // path that remains.
    ippAddString(
        request, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, ("capture:" + capture_.string()).c_str());
    // CUPS creates a queue stopped and rejecting jobs, so both attributes are needed before it
    // prints.
    ippAddBoolean(request, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
    ippAddInteger(request, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
    return admin_request(request, ppd_file);
}

bool CupsServer::add_default_queue(const std::string& name)
{
    // The order matters: the queue must exist before it can become the default.
    return running() && add_queue(name) && set_default(name);
}

bool CupsServer::set_default(const std::string& name)
{
    return admin_request(printer_request(IPP_OP_CUPS_SET_DEFAULT, name), {});
}

bool CupsServer::reject_jobs(const std::string& name)
{
    return admin_request(printer_request(IPP_OP_CUPS_REJECT_JOBS, name), {});
}

bool CupsServer::stop_queue(const std::string& name)
{
    return admin_request(printer_request(IPP_OP_PAUSE_PRINTER, name), {});
}

bool CupsServer::restart_queue(const std::string& name)
{
    return admin_request(printer_request(IPP_OP_RESUME_PRINTER, name), {});
}

void CupsServer::pause()
{
    if (pid_ > 0 && kill(pid_, SIGSTOP) == 0)
        paused_ = true;
}

void CupsServer::resume()
{
    if (pid_ > 0 && paused_ && kill(pid_, SIGCONT) == 0)
        paused_ = false;
}

// SIGKILL also ends a paused scheduler. With pid_ at -1 the destructor, pause() and resume() then
// do nothing.
void CupsServer::kill_now()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

// count is a minimum: more jobs may be returned, or fewer once the limit has passed. The deadline
// is checked after a scan, so a zero limit still looks once.
std::vector<CapturedJob> CupsServer::wait_for_captures(std::size_t count, std::chrono::milliseconds limit) const
{
    std::vector<CapturedJob> jobs;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        jobs.clear();
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(capture_, error)) {
            const fs::path& path = entry.path();
            // The backend writes job-N.part, then job-N.info, and renames the first to job-N.data
            // last, so a .data file means that both are complete.
            if (path.extension() != ".data")
                continue;
            CapturedJob job;
            // For job-12.data the stem is "job-12", and skipping four characters leaves 12.
            job.id = std::atoi(path.stem().string().substr(4).c_str());
            job.document = path;
            std::istringstream info(read_file(fs::path(path).replace_extension(".info")));
            std::getline(info, job.title);
            std::getline(info, job.content_type);
            std::getline(info, job.queue);
            jobs.push_back(job);
        }
        if (jobs.size() >= count || std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(20ms);
    }
    // Directory iteration has no fixed order; sorting by job id gives the order in which the
    // scheduler numbered them.
    std::sort(jobs.begin(), jobs.end(), [](const CapturedJob& a, const CapturedJob& b) { return a.id < b.id; });
    return jobs;
}

std::vector<std::string> CupsServer::job_names() const
{
    std::vector<std::string> names;
    http_t* http = connect_to(socket_path_);
    if (http == nullptr)
        return names;
    cups_job_t* jobs = nullptr;
    // A null name and 0 ask for all queues and all users. An error gives a count of zero or less,
    // so the result is empty, as it is without a connection.
    const int count = cupsGetJobs2(http, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    for (int index = 0; index < count; ++index)
        names.emplace_back(jobs[index].title);
    cupsFreeJobs(count, jobs);
    httpClose(http);
    return names;
}

CupsClientEnvironment::CupsClientEnvironment(const std::string& server, const fs::path& home)
{
    for (const char* name : { "CUPS_SERVER", "CUPS_SERVERROOT", "HOME", "LPDEST", "PRINTER" }) {
        const char* value = std::getenv(name);
        // The value is copied because the setenv() calls below may invalidate the pointer. was_set
        // tells a variable that was empty from one that was absent, which the destructor must
        // unset.
        saved_.push_back({ name, value != nullptr, value != nullptr ? value : "" });
    }
    setenv("CUPS_SERVER", server.c_str(), 1);
    setenv("CUPS_SERVERROOT", home.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    unsetenv("LPDEST");
    unsetenv("PRINTER");
}

CupsClientEnvironment::~CupsClientEnvironment()
{
    for (const Saved& saved : saved_) {
        if (saved.was_set)
            setenv(saved.name.c_str(), saved.value.c_str(), 1);
        else
            unsetenv(saved.name.c_str());
    }
}
