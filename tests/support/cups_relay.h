#pragma once
// A scripted print server: a relay on a Unix socket of its own between
// libcups clients and a private scheduler (cups_server.h), which the test
// tells what to do with each connection. It passes everything on, closes
// new connections at once (a server that takes a connection and gives no
// answer), or holds the scheduler's answers back (a server that has gone
// quiet) until the test lets them go. It can also tell a client that the
// request carrying its page failed after the scheduler took it whole, and
// lose the requests that would take a job back.

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CupsRelay {
public:
    enum class Mode { pass, close_at_once, hold_answers };

    // Relays to the scheduler listening on `server_socket`.
    explicit CupsRelay(std::string server_socket);
    ~CupsRelay();
    CupsRelay(const CupsRelay&) = delete;
    CupsRelay& operator=(const CupsRelay&) = delete;

    [[nodiscard]] bool listening() const { return listener_ >= 0; }
    [[nodiscard]] std::string socket_path() const { return socket_path_.string(); }

    // For the connections made from now on; held answers go on when the
    // mode is `pass` again.
    void set_mode(Mode mode) { mode_.store(mode); }
    // The next request longer than `bytes` (one that carries a page)
    // reaches the scheduler whole and is answered there, but its client is
    // told that the server was unavailable.
    void fail_long_request(std::size_t bytes) { fail_after_.store(bytes); }
    // How many requests have been failed that way.
    [[nodiscard]] int failed() const { return failed_.load(); }
    // The next request longer than `bytes` reaches the scheduler without its
    // end, and its client, which sent it whole, is left without an answer:
    // its connection closes. The page it carried never arrives.
    void cut_off_long_request(std::size_t bytes) { cut_after_.store(bytes); }
    // How many requests have been cut off that way.
    [[nodiscard]] int cut_off() const { return cut_off_.load(); }
    // From now on a connection that asks to cancel a job is closed before
    // the request reaches the scheduler: no job is taken back.
    void lose_cancel_requests() { lose_cancels_.store(true); }

private:
    void accept_connections();
    void relay(int client);

    std::string server_socket_;
    std::filesystem::path directory_;
    std::filesystem::path socket_path_;
    int listener_ = -1;
    std::atomic<Mode> mode_ { Mode::pass };
    std::atomic<std::size_t> fail_after_ { 0 }; // 0: none
    std::atomic<int> failed_ { 0 };
    std::atomic<std::size_t> cut_after_ { 0 }; // 0: none
    std::atomic<int> cut_off_ { 0 };
    std::atomic<bool> lose_cancels_ { false };
    std::atomic<bool> stopping_ { false };
    std::mutex mutex_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};
