/*
 * Carries bytes between libcups clients and a scheduler over Unix sockets and breaks the exchange
 * where the test asks for it. The constructor opens a socket in a new temporary directory and
 * starts the accepting thread, which hands each client it keeps to a thread running relay. These
 * loops poll for at most 20 ms at a time and then read the atomics again, so the test's orders and
 * the destructor's stop reach them without a signal.
 */
#include "cups_relay.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace fs = std::filesystem;

namespace {

// How often a waiting relay looks at the test's script again.
constexpr int look_again_milliseconds = 20;

// A path too long for the field is cut, and because the struct starts zeroed, the byte left free
// ends the string.
sockaddr_un address_of(const std::string& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    return address;
}

// One send may take only part of the bytes, so the loop goes on from where it stopped. False means
// the peer cannot be written to, though some bytes may already have gone.
bool write_all(int descriptor, const char* bytes, std::size_t length)
{
    while (length > 0) {
        // A peer that has gone raises no SIGPIPE in the test.
        const ssize_t written = send(descriptor, bytes, length, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

// A chunked request body ends with a chunk of length zero.
constexpr std::string_view chunked_body_end = "\r\n0\r\n\r\n";
// Must cover the longest pattern looked for across reads: 8 header bytes and 22 of the first
// attribute make 30, and the chunked end is 7.
constexpr std::size_t kept_bytes = 64;

// An IPP Cancel-Job request (operation 8): the operation and the request's
// number come just before its first attribute, the character set.
bool asks_to_cancel(std::string_view stream)
{
    // The length is given because the zero byte would otherwise end the text: 4 bytes and an
    // 18-letter name make 22. The literal is split so that the "a" is not read as part of the hex
    // escape.
    constexpr std::string_view first_attribute("\x01\x47\x00\x12"
                                               "attributes-charset",
        22);
    for (std::size_t at = stream.find(first_attribute); at != std::string_view::npos;
         at = stream.find(first_attribute, at + 1)) {
        // The match starts at the group tag, right after the 8-byte header: version at `at - 8`,
        // operation at `at - 6`, request number at `at - 4`.
        if (at >= 8 && stream[at - 6] == '\x00' && stream[at - 5] == '\x08')
            return true;
    }
    return false;
}

} // namespace

// A failure at any step leaves listener_ at -1 and starts no thread, which the test sees through
// listening().
CupsRelay::CupsRelay(std::string server_socket)
    : server_socket_(std::move(server_socket))
{
    std::string pattern = (fs::temp_directory_path() / "calibro-relay-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return;
    directory_ = pattern;
    socket_path_ = directory_ / "relay.sock";
    const sockaddr_un address = address_of(socket_path_.string());
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return;
    if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(listener, 16) != 0) {
        close(listener);
        return;
    }
    // Set before the thread starts, as accept_connections reads it without a lock.
    listener_ = listener;
    acceptor_ = std::thread([this] { accept_connections(); });
}

CupsRelay::~CupsRelay()
{
    stopping_.store(true);
    if (acceptor_.joinable())
        acceptor_.join();
    // With the acceptor joined nothing adds to connections_ any more, so it can be walked without
    // the mutex.
    for (std::thread& connection : connections_)
        connection.join();
    if (listener_ >= 0)
        close(listener_);
    std::error_code ignored;
    if (!directory_.empty())
        fs::remove_all(directory_, ignored);
}

void CupsRelay::accept_connections()
{
    while (!stopping_.load()) {
        pollfd waiting { listener_, POLLIN, 0 };
        if (poll(&waiting, 1, look_again_milliseconds) <= 0)
            continue;
        const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // Decided for each connection after it is accepted: the client's connect succeeds and then
        // it finds the connection closed.
        if (mode_.load() == Mode::close_at_once) {
            close(client);
            continue;
        }
        std::lock_guard lock(mutex_);
        connections_.emplace_back([this, client] { relay(client); });
    }
}

// Runs until either side closes, a scripted failure is carried out or the relay stops; both
// sockets are closed on each way out.
void CupsRelay::relay(int client)
{
    const sockaddr_un address = address_of(server_socket_);
    const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (server < 0 || connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (server >= 0)
            close(server);
        close(client);
        return;
    }
    std::size_t from_client = 0;
    // The last bytes from the client, for patterns that a read may split.
    std::string recent;
    bool failing = false; // the scheduler's next answer is replaced
    char buffer[65536];
    while (!stopping_.load()) {
        // A held answer stays in the server's socket until it may go on.
        const bool holding = mode_.load() == Mode::hold_answers;
        // poll skips a negative descriptor and reports nothing for it, so while answers are held
        // the client's bytes still go through.
        pollfd sides[2] = { { client, POLLIN, 0 }, { holding ? -1 : server, POLLIN, 0 } };
        if (poll(sides, 2, look_again_milliseconds) <= 0)
            continue;
        if (sides[0].revents != 0) {
            const ssize_t got = read(client, buffer, sizeof buffer);
            if (got <= 0)
                break;
            recent.append(buffer, static_cast<std::size_t>(got));
            if (lose_cancels_.load() && asks_to_cancel(recent))
                break;
            std::size_t cut_limit = cut_after_.load();
            // from_client counts what this connection has already passed on. The exchange back to
            // 0 lets just one connection carry out the order.
            if (cut_limit != 0 && from_client + static_cast<std::size_t>(got) > cut_limit
                && recent.ends_with(chunked_body_end) && cut_after_.compare_exchange_strong(cut_limit, 0)) {
                // All but the body's last chunk, whose end the scheduler waits for.
                const std::size_t passed
                    = static_cast<std::size_t>(got) - std::min(static_cast<std::size_t>(got), chunked_body_end.size());
                static_cast<void>(write_all(server, buffer, passed));
                ++cut_off_;
                break;
            }
            if (!write_all(server, buffer, static_cast<std::size_t>(got)))
                break;
            from_client += static_cast<std::size_t>(got);
            // Looked at only after the write, so the scheduler has the whole request before its
            // next answer is replaced.
            std::size_t limit = fail_after_.load();
            if (limit != 0 && from_client > limit && recent.ends_with(chunked_body_end)
                && fail_after_.compare_exchange_strong(limit, 0))
                failing = true;
            // Trimmed after the checks, keeping enough for a pattern that the next read completes.
            if (recent.size() > kept_bytes)
                recent.erase(0, recent.size() - kept_bytes);
        }
        if (sides[1].revents != 0) {
            const ssize_t got = read(server, buffer, sizeof buffer);
            if (got <= 0)
                break;
            // What was just read from the scheduler is dropped, and the client gets this answer in
            // its place.
            if (failing) {
                constexpr std::string_view unavailable
                    = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                static_cast<void>(write_all(client, unavailable.data(), unavailable.size()));
                ++failed_;
                break;
            }
            if (!write_all(client, buffer, static_cast<std::size_t>(got)))
                break;
        }
    }
    close(server);
    close(client);
}
