// A small HTTP/1.1 server on the loopback address for the HTTP tests: every connection runs
// on its own thread, reads one request (headers and a Content-Length body) and answers with
// the bytes the test's handler returns, then closes. The handler may block (a gate) to keep
// requests in flight. Stopping joins every thread.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httptest {

struct Request {
    std::string method;
    std::string path;
    std::vector<std::string> headerLines;  // "Name: value"
    std::string body;

    // The first value of a header (name compared without case), or "" when absent.
    std::string Header(const std::string& name) const {
        for (const std::string& line : headerLines) {
            const size_t colon = line.find(':');
            if (colon == std::string::npos || colon != name.size()) continue;
            if (!std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) ==
                           std::tolower(static_cast<unsigned char>(b));
                }))
                continue;
            size_t start = colon + 1;
            while (start < line.size() && line[start] == ' ') ++start;
            return line.substr(start);
        }
        return "";
    }
    bool HasHeader(const std::string& name) const {
        for (const std::string& line : headerLines) {
            if (line.size() > name.size() && line[name.size()] == ':' &&
                strncasecmp(line.c_str(), name.c_str(), name.size()) == 0)
                return true;
        }
        return false;
    }
};

// A whole response: status line, the given header lines, the body (with a Content-Length
// unless withLength is false: the body then ends with the connection).
inline std::string Response(int status, const std::string& body, const std::vector<std::string>& headers = {},
                            bool withLength = true) {
    std::string out = "HTTP/1.1 " + std::to_string(status) + " Status\r\nConnection: close\r\n";
    for (const std::string& line : headers) out += line + "\r\n";
    if (withLength) out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return out + "\r\n" + body;
}

class Server {
public:
    using Handler = std::function<std::string(const Request&)>;

    explicit Server(Handler handler) : handler_(std::move(handler)) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 32);
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { AcceptLoop(); });
    }
    ~Server() { Stop(); }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Stops accepting and joins every connection thread (release any gate first).
    void Stop() {
        if (stopping_.exchange(true)) return;
        acceptor_.join();
        close(listener_);
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> hold(lock_);
            threads.swap(connections_);
        }
        for (std::thread& t : threads) t.join();
    }

    int Port() const { return port_; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::vector<Request> Requests() {
        std::lock_guard<std::mutex> hold(lock_);
        return requests_;
    }

private:
    void AcceptLoop() {
        while (!stopping_) {
            pollfd waiting{listener_, POLLIN, 0};
            if (poll(&waiting, 1, 20) <= 0) continue;
            const int client = accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            std::lock_guard<std::mutex> hold(lock_);
            connections_.emplace_back([this, client] { Serve(client); });
        }
    }

    // Reads until the header block is in, then the Content-Length body; false on a closed link.
    static bool ReadRequest(int client, Request* request) {
        std::string data;
        char chunk[4096];
        size_t headerEnd = std::string::npos;
        while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
            const ssize_t n = recv(client, chunk, sizeof chunk, 0);
            if (n <= 0) return false;
            data.append(chunk, static_cast<size_t>(n));
        }
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < headerEnd) {
            size_t end = data.find("\r\n", start);
            lines.push_back(data.substr(start, end - start));
            start = end + 2;
        }
        const std::string& first = lines.at(0);
        request->method = first.substr(0, first.find(' '));
        const size_t pathStart = first.find(' ') + 1;
        request->path = first.substr(pathStart, first.find(' ', pathStart) - pathStart);
        request->headerLines.assign(lines.begin() + 1, lines.end());
        const std::string lengthText = request->Header("Content-Length");
        const size_t length = lengthText.empty() ? 0 : std::strtoul(lengthText.c_str(), nullptr, 10);
        request->body = data.substr(headerEnd + 4);
        while (request->body.size() < length) {
            const ssize_t n = recv(client, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            request->body.append(chunk, static_cast<size_t>(n));
        }
        return true;
    }

    void Serve(int client) {
        Request request;
        if (ReadRequest(client, &request)) {
            {
                std::lock_guard<std::mutex> hold(lock_);
                requests_.push_back(request);
            }
            const std::string reply = handler_(request);
            size_t sent = 0;
            while (sent < reply.size()) {
                const ssize_t n = send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
        }
        shutdown(client, SHUT_WR);
        close(client);
    }

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::mutex lock_;
    std::vector<std::thread> connections_;
    std::vector<Request> requests_;
};

// A port on the loopback address with nothing listening on it.
inline int ClosedPort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
}

// A gate a handler waits at until the test opens it.
class Gate {
public:
    void Wait() {
        std::unique_lock<std::mutex> hold(lock_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait(hold, [this] { return open_; });
    }
    void Open() {
        std::lock_guard<std::mutex> hold(lock_);
        open_ = true;
        changed_.notify_all();
    }
    // Waits until n handlers wait at the gate (false after about five seconds).
    bool AwaitWaiting(int n) {
        std::unique_lock<std::mutex> hold(lock_);
        return changed_.wait_for(hold, std::chrono::seconds(5), [&] { return waiting_ >= n; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    int waiting_ = 0;
    bool open_ = false;
};

}  // namespace httptest
