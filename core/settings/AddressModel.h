#pragma once

#include "core/base/URL.h"
#include "core/settings/Observable.h"

#include <optional>
#include <string>

namespace corvala {

// The hosted service's address: the build's default (standard), the address
// in force (current), and the model behind the hosted address form.
class AddressModel : public Observable {
public:
    // https://<hosted host>/
    static const URL& standard();
    // The saved address when it parses, has a host and any port it names is
    // from 1 to 65535, else standard().
    static URL current();

    AddressModel();

    const std::string& address() const { return m_address; }
    void setAddress(std::string address);
    const std::optional<std::string>& problem() const { return m_problem; }
    void setProblem(std::optional<std::string> problem);

    bool save();

private:
    std::string m_address;
    std::optional<std::string> m_problem;
};

} // namespace corvala
