#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace corvala::testing {

// A web server on 127.0.0.1 for display tests, running on the default main
// context (so it answers while a test spins runUntil). Each route answers one
// path with a fixed status, body and headers; unknown paths get 404.
class LocalServer {
public:
    struct Response {
        std::string body;
        std::string contentType = "text/html; charset=utf-8";
        std::vector<std::pair<std::string, std::string>> headers;
        unsigned status = 200;
    };

    // port: 0 picks a free port. certificate: a PEM file with a certificate
    // and its key, which makes it an https server.
    explicit LocalServer(unsigned port = 0, const std::string& certificate = {});
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    // path: the request path, such as "/" or "/page" (no query).
    void route(const std::string& path, Response response);
    void route(const std::string& path, const std::string& html);

    // "http://127.0.0.1:<port>" (https with a certificate) without a trailing slash.
    const std::string& baseURL() const { return m_base; }
    // The base address with the path appended.
    std::string url(const std::string& path) const { return m_base + path; }
    unsigned port() const { return m_port; }
    // How many requests reached the path so far.
    int hits(const std::string& path) const;
    // The Cache-Control header of the last request for the path, empty when it had none.
    std::string lastCacheControl(const std::string& path) const;

    // A port on 127.0.0.1 on which nothing listens (bound, then released).
    static unsigned closedPort();

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
    std::string m_base;
    unsigned m_port = 0;
};

} // namespace corvala::testing
