#pragma once

#include "core/base/Result.h"
#include "core/base/URL.h"
#include "core/browser/TrustedCertificates.h"
#include "core/settings/Observable.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvala {

// The hosted service's address: the build's default (standard), the address
// in force (current), and the model behind the hosted address form: the
// address, the sign-in hosts and the trusted certificates, all stored on save.
// Every write is told to the observers once it is stored.
class AddressModel : public Observable {
public:
    // https://<hosted host>/
    static const URL& standard();
    // The saved address when it parses, has a host and any port it names is
    // from 1 to 65535, else standard().
    static URL current();

    // The sign-in hosts in force: https origins ("https://host[:port]/")
    // whose pages stay in Corvala's windows, for services that sign their
    // users in through another site. Empty unless the user lists some.
    static std::vector<URL> currentSignInHosts();
    // The list as the form shows it: "host[:port]" for each, separated by ", ".
    static std::string formatSignInHosts(const std::vector<URL>& hosts);
    // Reads the form's text: names or https addresses separated by commas,
    // spaces or line breaks. Each is read as the address is (a bare name is
    // taken as https, a port must be one from 1 to 65535) and must be https;
    // its path, query and user name go.
    static Result<std::vector<URL>> parseSignInHosts(std::string_view text);
    // Adds the https origin to the stored sign-in hosts, as a save of the form
    // with it listed would store it. False when it is no sign-in host.
    static bool addSignInHost(const URL& origin);

    AddressModel();

    // The fields a save can refuse.
    enum class Field { address, signInHosts };

    const std::string& address() const { return m_address; }
    void setAddress(std::string address);
    const std::optional<std::string>& problem() const { return m_problem; }
    // The field the problem concerns; absent for a problem of a file.
    const std::optional<Field>& problemField() const { return m_problemField; }
    void setProblem(std::optional<std::string> problem, std::optional<Field> field = std::nullopt);
    const std::string& signInHosts() const { return m_signInHosts; }
    void setSignInHosts(std::string hosts);

    // The certificates the user trusts, less those removed in the form; a
    // removal reaches the file only with the save.
    const std::vector<TrustedCertificate>& certificates() const { return m_certificates; }
    void removeCertificate(const std::string& host, const std::string& fingerprint);

    // Stores the address, the sign-in hosts and the removals of certificates,
    // or nothing at all when the address or the hosts are refused. Answers
    // whether everything was stored; sets or clears problem.
    bool save();

private:
    static Result<void> storeSignInHosts(const std::vector<URL>& hosts);
    Result<void> storeRemovals();

    std::string m_address;
    std::string m_signInHosts;
    std::vector<TrustedCertificate> m_certificates;
    std::vector<TrustedCertificate> m_removed;
    std::optional<std::string> m_problem;
    std::optional<Field> m_problemField;
};

} // namespace corvala
