#pragma once
// A private CUPS scheduler for printing tests. Everything it uses lives in a
// temporary directory of its own: configuration, spool, cache, logs and the
// Unix socket it listens on. Its queues hand each job to a small backend
// that copies the document into a capture directory, so a test can decode
// what arrived. The machine's own printing set-up is neither read nor
// touched; the scheduler is stopped and the directory removed afterwards.

#include <chrono>
#include <cups/ipp.h>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

struct CapturedJob {
    int id = 0;
    std::string title;
    std::string content_type;
    std::string queue;
    std::filesystem::path document;
};

class CupsServer {
public:
    CupsServer();
    ~CupsServer();
    CupsServer(const CupsServer&) = delete;
    CupsServer& operator=(const CupsServer&) = delete;

    [[nodiscard]] bool running() const { return failure_.empty(); }
    // Why the server could not be started or a request failed, with the tail of its log.
    [[nodiscard]] std::string failure() const;
    [[nodiscard]] const std::string& socket_path() const { return socket_path_; }
    [[nodiscard]] const std::filesystem::path& directory() const { return directory_.path(); }

    // A queue whose jobs are captured: raw without PPD text, else driven by that PPD.
    [[nodiscard]] bool add_queue(const std::string& name, const std::string& ppd = {});
    [[nodiscard]] bool set_default(const std::string& name);
    // A running server with a captured queue `name` that is its default.
    [[nodiscard]] bool add_default_queue(const std::string& name);
    [[nodiscard]] bool reject_jobs(const std::string& name);
    // Stops or restarts a queue: a stopped queue keeps the jobs it accepts until it is restarted.
    [[nodiscard]] bool stop_queue(const std::string& name);
    [[nodiscard]] bool restart_queue(const std::string& name);

    // Freezes the scheduler (it still accepts connections through the kernel) and thaws it.
    void pause();
    void resume();
    // Ends the scheduler at once, as a crash would.
    void kill_now();

    // The captured jobs once `count` of them have arrived, or those there are when `limit` has passed.
    [[nodiscard]] std::vector<CapturedJob> wait_for_captures(std::size_t count, std::chrono::milliseconds limit) const;
    // The names of all jobs the scheduler knows of, finished ones included.
    [[nodiscard]] std::vector<std::string> job_names() const;

private:
    bool start();
    bool admin_request(ipp_t* request, const std::string& ppd_file);
    std::string log_tail() const;

    TemporaryDirectory directory_;
    std::string socket_path_;
    std::filesystem::path capture_;
    pid_t pid_ = -1;
    bool paused_ = false;
    std::string failure_;
};

// Points libcups clients at `server`, with no default printer, lpoptions or
// client.conf of the machine or the user mixed in (`home` stands in for
// both); restores the environment afterwards. libcups reads these once per
// thread, at its first use there, so they reach the code under test only on
// a thread started after this.
class CupsClientEnvironment {
public:
    CupsClientEnvironment(const std::string& server, const std::filesystem::path& home);
    ~CupsClientEnvironment();
    CupsClientEnvironment(const CupsClientEnvironment&) = delete;
    CupsClientEnvironment& operator=(const CupsClientEnvironment&) = delete;

private:
    struct Saved {
        std::string name;
        bool was_set = false;
        std::string value;
    };
    std::vector<Saved> saved_;
};
