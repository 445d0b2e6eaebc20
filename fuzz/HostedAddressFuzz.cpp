// Property: whatever is typed, a save of the hosted address stores an http or
// https address with a host, a port a server can listen on (when one is
// written) and the path "/", which is then the address in force; saving the
// stored address again stores it unchanged; and a refused save keeps the
// entry that was there.
#include "core/base/UserDefaults.h"
#include "core/settings/AddressModel.h"
#include "fuzz/FuzzCheck.h"

#include <glib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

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
    check(url->path() == "/" && !url->query() && !url->fragment());
    check(AddressModel::current().absoluteString() == stored);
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
    const std::string typed(reinterpret_cast<const char*>(data), size);
    UserDefaults::setString("address", "https://before.example/");

    AddressModel model;
    model.setAddress(typed);
    if (!model.save()) {
        check(model.problem().has_value());
        check(UserDefaults::string("address") == "https://before.example/");
        return 0;
    }
    check(!model.problem());
    const std::optional<std::string> stored = UserDefaults::string("address");
    if (!stored) {
        check(AddressModel::current() == AddressModel::standard());
        return 0;
    }
    checkStored(*stored);

    // The form shows the stored address next time; saving it keeps it.
    AddressModel again;
    check(again.address() == *stored);
    check(again.save());
    check(UserDefaults::string("address") == stored);
    return 0;
}
