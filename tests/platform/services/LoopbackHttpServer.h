/*
 * Accepts connections one after another on a background thread, turns the bytes of each into an
 * HttpRequestRecord, asks the handler for an HttpReply and sends it back. The test's thread and
 * the server's thread share the list of records, guarded by a mutex, and an atomic stop flag. A
 * record is stored before its reply goes out, so a test that has received the reply finds the
 * request in requests(). A slow handler holds up later connections and the destructor, which joins
 * the thread. WaitFor is the polling helper for work that finishes on another thread.
 */
#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 (an ephemeral port) for the tests of the web requests.
// It serves one request per connection on its own thread, records every request (with the parts
// of a multipart form), answers through the test's handler and stops when destroyed or when its
// lifetime has passed, whichever comes first.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace engine::test {

struct HttpPart {
    std::string name;
    std::string fileName;  // empty for a text field
    std::string contentType;
    std::string data;
};

struct HttpRequestRecord {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    // Filled only for a multipart/form-data request; body still holds the same bytes undivided.
    std::vector<HttpPart> parts;

    // The parts of that name, in order.
    std::vector<HttpPart> PartsNamed(std::string_view name) const {
        std::vector<HttpPart> out;
        for (const auto& p : parts) {
            if (p.name == name) out.push_back(p);
        }
        return out;
    }
    // The data of the first part of that name, or the empty text.
    std::string Field(std::string_view name) const {
        // A missing part and an empty one give the same answer here; PartsNamed tells them apart.
        for (const auto& p : parts) {
            if (p.name == name) return p.data;
        }
        return {};
    }
};

struct HttpReply {
    int status = 200;
    std::string body;
};

class LoopbackHttpServer {
public:
    using Handler = std::function<HttpReply(const HttpRequestRecord&)>;

    // The lifetime only ends a server whose test hung; it is far above any loaded machine's run.
    explicit LoopbackHttpServer(Handler handler, std::chrono::seconds lifetime = std::chrono::seconds(300))
        : handler_(std::move(handler)), deadline_(std::chrono::steady_clock::now() + lifetime) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (listener_ < 0) throw std::runtime_error("socket failed");
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port, which getsockname then reads back, so test
        // programs running side by side do not collide.
        address.sin_port = 0;
        socklen_t length = sizeof(address);
        // A throwing constructor never reaches the destructor, so this path closes the socket
        // itself.
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ::close(listener_);
            throw std::runtime_error("the loopback server could not listen");
        }
        port_ = ntohs(address.sin_port);
        // Started in the body, once all members exist: mutex_ and requests_ are declared after
        // thread_ and would not be built yet in the initialiser list.
        thread_ = std::thread([this] { Serve(); });
    }

    ~LoopbackHttpServer() {
        // The order matters: the flag ends the loop, the join waits for a connection still in
        // progress, and only then may the listener close, as Serve polls it until it returns.
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }

    // The thread holds this object's address, so the object must stay where it is; deleting the
    // copies also rules out moves.
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    std::string Url(std::string_view path = "/") const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }

    // Returns a copy made under the lock, so the caller can read it while the server keeps
    // appending.
    std::vector<HttpRequestRecord> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    static std::string Lower(std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    }

    static std::string Trim(std::string_view text) {
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
        return std::string(text);
    }

    // The value of `key="value"` (or key=value) in a header such as Content-Disposition.
    static std::string HeaderParameter(std::string_view header, std::string_view key) {
        // The search runs on a lower-case copy, so `key` must be in lower case; the value is cut
        // from the original to keep its case. Both have the same length, so positions agree.
        const std::string lower = Lower(std::string(header));
        const std::string wanted = std::string(key) + "=";
        for (std::size_t at = lower.find(wanted); at != std::string::npos; at = lower.find(wanted, at + 1)) {
            // Skips a match inside a longer key: looking for name= in `form-data; filename="a";
            // name="b"` first hits the end of filename=, where the character before is an e.
            if (at > 0 && lower[at - 1] != ' ' && lower[at - 1] != ';') continue;
            std::size_t start = at + wanted.size();
            if (start < header.size() && header[start] == '"') {
                const std::size_t end = header.find('"', start + 1);
                return std::string(header.substr(start + 1, end - start - 1));
            }
            const std::size_t end = header.find(';', start);
            return Trim(header.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        }
        return {};
    }

    static std::map<std::string, std::string> ParseHeaders(std::string_view block) {
        std::map<std::string, std::string> headers;
        std::size_t pos = 0;
        while (pos < block.size()) {
            std::size_t end = block.find("\r\n", pos);
            // The block is cut before the blank line, so its last line has no CRLF and runs to the
            // end; pos then passes the size and ends the loop.
            if (end == std::string_view::npos) end = block.size();
            const std::string_view line = block.substr(pos, end - pos);
            if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
                // A repeated header keeps its last value, and a line without a colon is skipped.
                headers[Lower(std::string(line.substr(0, colon)))] = Trim(line.substr(colon + 1));
            }
            pos = end + 2;
        }
        return headers;
    }

    static std::vector<HttpPart> ParseMultipart(const std::string& body, const std::string& boundary) {
        std::vector<HttpPart> parts;
        const std::string delimiter = "--" + boundary;
        // With boundary B and the body `--B\r\nH: v\r\n\r\nabc\r\n--B--`, pos goes 0, 3, 5; the
        // headers end at 9, the data starts at 13 and the next delimiter is found at 16, which
        // leaves the three bytes abc. Then pos is 18, moves to 21 and meets the closing dashes.
        std::size_t pos = body.find(delimiter);
        while (pos != std::string::npos) {
            pos += delimiter.size();
            if (body.compare(pos, 2, "--") == 0) break;  // the closing delimiter
            pos += 2;                                     // CRLF after the delimiter
            const std::size_t headerEnd = body.find("\r\n\r\n", pos);
            if (headerEnd == std::string::npos) break;
            const auto headers = ParseHeaders(std::string_view(body).substr(pos, headerEnd - pos));
            const std::size_t dataStart = headerEnd + 4;
            // The CRLF before a delimiter belongs to the delimiter, so it is part of the search
            // and stays out of the data. A part with no end is dropped.
            const std::size_t next = body.find("\r\n" + delimiter, dataStart);
            if (next == std::string::npos) break;
            HttpPart part;
            const auto disposition = headers.find("content-disposition");
            if (disposition != headers.end()) {
                part.name = HeaderParameter(disposition->second, "name");
                part.fileName = HeaderParameter(disposition->second, "filename");
            }
            if (const auto type = headers.find("content-type"); type != headers.end()) part.contentType = type->second;
            part.data = body.substr(dataStart, next - dataStart);
            parts.push_back(std::move(part));
            // Steps over that CRLF, so pos again stands on the dashes as the top of the loop
            // expects.
            pos = next + 2;
        }
        return parts;
    }

    // Reads more bytes into `buffer`; false on end, error or silence for two seconds.
    static bool ReadSome(int fd, std::string& buffer) {
        // The two seconds apply to each call, not to the whole request, and one call may bring any
        // fragment of it, so callers loop.
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0) return false;
        char chunk[16384];
        const ssize_t n = ::recv(fd, chunk, sizeof(chunk), 0);
        if (n <= 0) return false;
        buffer.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    static void SendAll(int fd, std::string_view data) {
        while (!data.empty()) {
            // send may take just a part of the data, hence the loop. MSG_NOSIGNAL turns writing to
            // a closed connection into an error instead of a signal that would end the test
            // program.
            const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
            if (n <= 0) return;
            data.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    // A request that breaks off or is too large returns early, with no record and no reply; Serve
    // then closes the connection.
    void HandleConnection(int fd) {
        constexpr std::size_t kMaxRequest = std::size_t{64} << 20;
        std::string buffer;
        std::size_t headerEnd;
        while ((headerEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
            // The size is tested before each read, so the buffer can pass 65536 bytes by one chunk
            // at most.
            if (buffer.size() > 65536 || !ReadSome(fd, buffer)) return;
        }
        HttpRequestRecord record;
        // These views point into buffer, which may move when the body is read below, so everything
        // needed from them is copied into the record first.
        const std::string_view head(buffer.data(), headerEnd);
        const std::size_t lineEnd = head.find("\r\n");
        const std::string_view requestLine = head.substr(0, lineEnd);
        const std::size_t space1 = requestLine.find(' ');
        const std::size_t space2 = requestLine.find(' ', space1 + 1);
        record.method = std::string(requestLine.substr(0, space1));
        // For `POST /store HTTP/1.1` the spaces are at 4 and 11, so the path is the 6 characters
        // from 5.
        record.path = std::string(requestLine.substr(space1 + 1, space2 - space1 - 1));
        record.headers = ParseHeaders(lineEnd == std::string_view::npos ? std::string_view() : head.substr(lineEnd + 2));

        // Without a Content-Length the body counts as empty.
        std::size_t contentLength = 0;
        if (auto it = record.headers.find("content-length"); it != record.headers.end()) {
            contentLength = std::stoul(it->second);
        }
        if (contentLength > kMaxRequest) return;
        // A client that sent this header may hold its body back until it gets the interim reply.
        if (auto it = record.headers.find("expect"); it != record.headers.end() && Lower(it->second) == "100-continue") {
            SendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
        }
        const std::size_t bodyStart = headerEnd + 4;
        // The header reads may already have brought some or all of the body, so only the rest is
        // awaited.
        while (buffer.size() - bodyStart < contentLength) {
            if (!ReadSome(fd, buffer)) return;
        }
        record.body = buffer.substr(bodyStart, contentLength);
        if (auto it = record.headers.find("content-type"); it != record.headers.end()) {
            // The type is compared in lower case, but the boundary is taken from the original
            // value because its case matters.
            if (Lower(it->second).rfind("multipart/form-data", 0) == 0) {
                record.parts = ParseMultipart(record.body, HeaderParameter(it->second, "boundary"));
            }
        }

        // Runs on the server's thread without the lock, so a handler may block or call requests(),
        // where its own request is not listed yet. State it shares with the test needs its own
        // synchronisation. An empty handler answers 200 with no body.
        const HttpReply reply = handler_ ? handler_(record) : HttpReply{};
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(record);
        }
        const std::string response = "HTTP/1.1 " + std::to_string(reply.status) + " Status\r\nContent-Type: text/plain\r\n" +
                                     "Content-Length: " + std::to_string(reply.body.size()) +
                                     "\r\nConnection: close\r\n\r\n" + reply.body;
        SendAll(fd, response);
    }

    void Serve() {
        while (!stop_ && std::chrono::steady_clock::now() < deadline_) {
            pollfd p{listener_, POLLIN, 0};
            // The 50 ms limit bounds how long an idle server takes to notice the stop flag or the
            // deadline.
            if (::poll(&p, 1, 50) <= 0) continue;
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
            HandleConnection(fd);
            ::shutdown(fd, SHUT_WR);
            ::close(fd);
        }
    }

    Handler handler_;
    std::chrono::steady_clock::time_point deadline_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
    // Guards requests_; mutable so that the const requests() can lock it.
    mutable std::mutex mutex_;
    std::vector<HttpRequestRecord> requests_;
};

}  // namespace engine::test

namespace engine::test {

// Waits (in real time, up to `limit`) until `done` holds; true when it did. The limit only ends a
// hang: a loopback request takes milliseconds, minutes on the most loaded machine.
inline bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(180)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition runs on the caller's thread about every 2 ms, so it may do work itself, such
    // as running a frame. It is tested at least once, whatever the limit.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace engine::test
