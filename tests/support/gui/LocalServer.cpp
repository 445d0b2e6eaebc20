#include "tests/support/gui/LocalServer.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <stdexcept>

namespace corvala::testing {

struct LocalServer::Impl {
    SoupServer* server = nullptr;
    std::map<std::string, Response> routes;
    std::map<std::string, int> hits;
    // The Cache-Control header of the last request for each path.
    std::map<std::string, std::string> cacheControl;
};

namespace {

void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data)
{
    auto* impl = static_cast<LocalServer::Impl*>(data);
    impl->hits[path]++;
    const char* cacheControl = soup_message_headers_get_one(soup_server_message_get_request_headers(message), "Cache-Control");
    impl->cacheControl[path] = cacheControl ? cacheControl : "";
    auto it = impl->routes.find(path);
    if (it == impl->routes.end()) {
        soup_server_message_set_status(message, 404, nullptr);
        soup_server_message_set_response(message, "text/plain", SOUP_MEMORY_COPY, "not found", 9);
        return;
    }
    const LocalServer::Response& response = it->second;
    soup_server_message_set_status(message, response.status, nullptr);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
    for (const auto& [name, value] : response.headers)
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    soup_server_message_set_response(message, response.contentType.c_str(), SOUP_MEMORY_COPY, response.body.data(), response.body.size());
}

} // namespace

LocalServer::LocalServer(unsigned port, const std::string& certificate)
    : m_impl(std::make_unique<Impl>())
{
    g_autoptr(GError) error = nullptr;
    g_autoptr(GTlsCertificate) tls = nullptr;
    if (!certificate.empty() && !(tls = g_tls_certificate_new_from_file(certificate.c_str(), &error)))
        throw std::runtime_error(error->message);
    m_impl->server = soup_server_new("server-header", "CorvalaTest", "tls-certificate", tls, nullptr);
    soup_server_add_handler(m_impl->server, nullptr, handle, m_impl.get(), nullptr);
    g_autoptr(GInetAddress) loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    g_autoptr(GSocketAddress) address = g_inet_socket_address_new(loopback, static_cast<guint16>(port));
    const auto options = static_cast<SoupServerListenOptions>(tls ? SOUP_SERVER_LISTEN_HTTPS : 0);
    if (!soup_server_listen(m_impl->server, address, options, &error))
        throw std::runtime_error(error->message);
    GSList* uris = soup_server_get_uris(m_impl->server);
    if (!uris)
        throw std::runtime_error("the test server listens nowhere");
    m_port = static_cast<unsigned>(g_uri_get_port(static_cast<GUri*>(uris->data)));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    m_base = (tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(m_port);
}

LocalServer::~LocalServer()
{
    soup_server_disconnect(m_impl->server);
    g_object_unref(m_impl->server);
}

void LocalServer::route(const std::string& path, Response response)
{
    m_impl->routes[path] = std::move(response);
}

void LocalServer::route(const std::string& path, const std::string& html)
{
    route(path, Response { html });
}

int LocalServer::hits(const std::string& path) const
{
    auto it = m_impl->hits.find(path);
    return it == m_impl->hits.end() ? 0 : it->second;
}

std::string LocalServer::lastCacheControl(const std::string& path) const
{
    auto it = m_impl->cacheControl.find(path);
    return it == m_impl->cacheControl.end() ? "" : it->second;
}

unsigned LocalServer::closedPort()
{
    g_autoptr(GError) error = nullptr;
    g_autoptr(GSocket) socket = g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, &error);
    if (!socket)
        throw std::runtime_error(error->message);
    g_autoptr(GInetAddress) loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    g_autoptr(GSocketAddress) address = g_inet_socket_address_new(loopback, 0);
    if (!g_socket_bind(socket, address, FALSE, &error))
        throw std::runtime_error(error->message);
    g_autoptr(GSocketAddress) bound = g_socket_get_local_address(socket, &error);
    if (!bound)
        throw std::runtime_error(error->message);
    const unsigned port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
    g_socket_close(socket, nullptr);
    return port;
}

} // namespace corvala::testing
