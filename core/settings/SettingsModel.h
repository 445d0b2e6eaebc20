#pragma once

#include "core/base/Translation.h"
#include "core/settings/Observable.h"

#include <cstdint>
#include <optional>
#include <string>

namespace corvala {

// The local server's settings as the settings form edits them: sharing on the
// network, the port as typed, and the AI service's key, address and model.
// Every write is told to the observers once it is stored.
class SettingsModel : public Observable {
public:
    static constexpr const char* portProblem = N_("The port is a number from 1024 to 65535.");
    static constexpr const char* saveProblemPrefix = N_("The settings could not be saved: ");
    static constexpr const char* apiKeyQuoteProblem = N_("The AI key cannot begin or end with a quotation mark.");
    static constexpr const char* baseURLQuoteProblem = N_("The AI address cannot begin or end with a quotation mark.");
    static constexpr const char* modelQuoteProblem = N_("The AI model cannot begin or end with a quotation mark.");

    // Reads the settings file; absent keys take the defaults (sharing off,
    // port 8080, no AI key, address or model).
    SettingsModel();

    bool share() const { return m_share; }
    void setShare(bool share);
    const std::string& port() const { return m_port; }
    void setPort(std::string port);
    const std::string& apiKey() const { return m_apiKey; }
    void setAPIKey(std::string apiKey);
    const std::string& baseURL() const { return m_baseURL; }
    void setBaseURL(std::string baseURL);
    const std::string& model() const { return m_model; }
    void setModel(std::string model);
    // The fields a save can refuse.
    enum class Field { port, apiKey, baseURL, model };
    const std::optional<std::string>& problem() const { return m_problem; }
    // The field the problem concerns; absent for a problem of the file.
    const std::optional<Field>& problemField() const { return m_problemField; }
    void setProblem(std::optional<std::string> problem, std::optional<Field> field = std::nullopt);

    // Validates the port and the AI texts and writes the settings whose value
    // differs from what the file said when the model read it into a freshly
    // loaded settings file, so that every line the user did not change keeps
    // its bytes. Answers whether the save succeeded; sets or clears problem.
    // A refused port or text, or a file that could not be read as text,
    // writes nothing at all.
    bool save();

    // The port the file named when the model read it or last saved it, or
    // the default: the port the server is on while the form is open.
    std::string portInForce() const;

    // The port text as a number when it is a valid port (1024 to 65535).
    static std::optional<std::int64_t> portNumber(const std::string& text);

private:
    // The values as the file gave them when the model was made, in the
    // form save compares them in.
    struct Read {
        bool share = false;
        std::optional<std::int64_t> port;
        std::string apiKey;
        std::string baseURL;
        std::string model;
    };

    Read m_read;
    bool m_share = false;
    std::string m_port;
    std::string m_apiKey;
    std::string m_baseURL;
    std::string m_model;
    std::optional<std::string> m_problem;
    std::optional<Field> m_problemField;
};

} // namespace corvala
