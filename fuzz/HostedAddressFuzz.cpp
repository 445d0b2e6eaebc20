// Property: whatever is typed into the address and the sign-in hosts, a save
// stores an http or https address with a host, a port a server can listen on
// and the engine loads from (when one is written) and the path "/", which is
// then the address in force, and sign-in hosts that are https origins by the
// same port rule, which are then the sign-in hosts in force; saving what was stored again stores it
// unchanged; and a refused save keeps both entries as they were.
#include "core/base/UserDefaults.h"
#include "core/browser/BlockedPorts.h"
#include "core/settings/AddressModel.h"
#include "fuzz/FuzzCheck.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <glib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using corvala::AddressModel;
using corvala::URL;
namespace UserDefaults = corvala::UserDefaults;

void checkStored(const std::string& stored)
{
    const std::optional<URL> url = URL::parse(stored);
    check(url.has_value());
    check(url->scheme() == "http" || url->scheme() == "https");
    check(url->host() && !url->host()->empty());
    check(!url->port() || (*url->port() >= 1 && *url->port() <= 65535));
    check(!corvala::BlockedPorts::blocks(*url));
    check(url->path() == "/" && !url->query() && !url->fragment());
    check(AddressModel::current().absoluteString() == stored);
}

void checkSignInHosts(const std::optional<std::string>& stored)
{
    const std::vector<URL> inForce = AddressModel::currentSignInHosts();
    if (!stored) {
        check(inForce.empty());
        return;
    }
    check(!inForce.empty());
    std::string joined;
    for (const URL& host : inForce) {
        check(host.scheme() == "https");
        check(host.host() && !host.host()->empty());
        check(!host.port() || (*host.port() >= 1 && *host.port() <= 65535));
        check(!corvala::BlockedPorts::blocks(host));
        check(host.path() == "/" && !host.query() && !host.fragment());
        joined += (joined.empty() ? "" : " ") + host.absoluteString();
    }
    check(joined == *stored);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The defaults live under a config folder of this run's own, set before
    // GLib first reads the variable.
    const char* base = g_file_test("/dev/shm", G_FILE_TEST_IS_DIR) ? "/dev/shm" : g_get_tmp_dir();
    std::string folder = std::string(base) + "/corvala-fuzz-address-XXXXXX";
    check(g_mkdtemp(folder.data()) != nullptr);
    g_setenv("XDG_CONFIG_HOME", folder.c_str(), TRUE);
    check(std::string(g_get_user_config_dir()) == folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string signInHosts = input.ConsumeRandomLengthString(80);
    const std::string typed = input.ConsumeRemainingBytesAsString();
    UserDefaults::setString("address", "https://before.example/");
    UserDefaults::setString("signInHosts", "https://login.before.example/");

    AddressModel model;
    model.setAddress(typed);
    model.setSignInHosts(signInHosts);
    if (!model.save()) {
        check(model.problem().has_value());
        check(UserDefaults::string("address") == "https://before.example/");
        check(UserDefaults::string("signInHosts") == "https://login.before.example/");
        return 0;
    }
    check(!model.problem());
    const std::optional<std::string> stored = UserDefaults::string("address");
    const std::optional<std::string> storedHosts = UserDefaults::string("signInHosts");
    checkSignInHosts(storedHosts);
    if (!stored)
        check(AddressModel::current() == AddressModel::standard());
    else
        checkStored(*stored);

    // The form shows what was stored next time; saving it keeps it.
    AddressModel again;
    if (stored)
        check(again.address() == *stored);
    else
        again.setAddress("");
    check(again.save());
    check(UserDefaults::string("address") == stored);
    check(UserDefaults::string("signInHosts") == storedHosts);
    return 0;
}
