#pragma once

#include <gio/gio.h>

#include <memory>
#include <optional>
#include <string>

namespace corvala {

// The computer's name on the local network, always ending in ".local": the
// mDNS host name from Avahi when it has answered, else the name the launcher
// gives its network address (see networkLabel).
class ComputerName {
public:
    virtual ~ComputerName() = default;
    // The name as it is known now.
    virtual std::string current() const = 0;

    // The rule: Avahi's name (given ".local" when it lacks it), else the
    // host name's network label and ".local".
    static std::string fromNames(const std::optional<std::string>& avahiName, const std::optional<std::string>& hostName);
    // What the launcher calls this computer in its network address: the host
    // name's first label in lower case, every run of other characters than
    // a-z, 0-9 and "-" made one "-", without a leading or trailing "-";
    // "localhost" when nothing is left.
    static std::string networkLabel(const std::string& hostName);
};

// Asks Avahi on the system bus once, without waiting, and keeps its answer;
// until it has come (and on a desktop without Avahi) the host name's rule
// answers. Main thread only.
class SystemComputerName : public ComputerName, public std::enable_shared_from_this<SystemComputerName> {
public:
    static std::shared_ptr<SystemComputerName> create();
    ~SystemComputerName() override;

    std::string current() const override;
    // Whether Avahi's answer, or its silence, has come.
    bool settled() const { return m_settled; }

private:
    SystemComputerName();
    void ask();
    void answered(std::optional<std::string> name);

    GCancellable* m_cancellable;
    std::optional<std::string> m_avahiName;
    bool m_settled = false;
};

} // namespace corvala
