#include "core/settings/SettingsModel.h"

#include "core/base/Translation.h"
#include "core/settings/SettingsFile.h"
#include "core/settings/Text.h"

#include <glib.h>

#include <charconv>
#include <map>

namespace corvala {

namespace {

constexpr const char* shareKey = "SHARE_ON_NETWORK";
constexpr const char* portKey = "PORT";
constexpr const char* apiKeyKey = "ANTHROPIC_API_KEY";
constexpr const char* baseURLKey = "ANTHROPIC_BASE_URL";
constexpr const char* modelKey = "ANTHROPIC_MODEL";
constexpr std::int64_t defaultPort = 8080;

// A key pasted with a line break keeps none of it, and surrounding blanks go.
std::string clean(const std::string& text)
{
    return Text::trimWhitespace(Text::removeNewlines(text));
}

// The settings file's readers drop quotation marks around a value, and it has
// no escapes, so a value that begins or ends with one would not read back.
bool hasOuterQuote(const std::string& value)
{
    const auto isQuote = [](char c) { return c == '"' || c == '\''; };
    return !value.empty() && (isQuote(value.front()) || isQuote(value.back()));
}

bool isTrue(const std::string& value)
{
    g_autofree char* lower = g_utf8_strdown(value.c_str(), static_cast<gssize>(value.size()));
    return lower && std::string(lower) == "true";
}

} // namespace

SettingsModel::SettingsModel()
{
    const SettingsFile file = SettingsFile::load();
    m_share = isTrue(file[shareKey]);
    m_port = file[portKey].empty() ? std::to_string(defaultPort) : file[portKey];
    m_apiKey = file[apiKeyKey];
    m_baseURL = file[baseURLKey];
    m_model = file[modelKey];
}

void SettingsModel::setShare(bool share)
{
    announceChange();
    m_share = share;
}

void SettingsModel::setPort(std::string port)
{
    announceChange();
    m_port = std::move(port);
}

void SettingsModel::setAPIKey(std::string apiKey)
{
    announceChange();
    m_apiKey = std::move(apiKey);
}

void SettingsModel::setBaseURL(std::string baseURL)
{
    announceChange();
    m_baseURL = std::move(baseURL);
}

void SettingsModel::setModel(std::string model)
{
    announceChange();
    m_model = std::move(model);
}

void SettingsModel::setProblem(std::optional<std::string> problem)
{
    announceChange();
    m_problem = std::move(problem);
}

std::optional<std::int64_t> SettingsModel::portNumber(const std::string& text)
{
    const std::string trimmed = Text::trimWhitespace(text);
    std::string_view digits = trimmed;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty())
        return std::nullopt;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    // Parsed with the sign so that the 64-bit range is the signed one.
    const std::string signedDigits = (negative ? "-" : "") + std::string(digits);
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(signedDigits.data(), signedDigits.data() + signedDigits.size(), number);
    if (error != std::errc() || end != signedDigits.data() + signedDigits.size())
        return std::nullopt;
    if (number < 1024 || number > 65535)
        return std::nullopt;
    return number;
}

bool SettingsModel::save()
{
    const std::optional<std::int64_t> number = portNumber(m_port);
    if (!number) {
        setProblem(tr(portProblem));
        return false;
    }

    const std::string apiKey = clean(m_apiKey);
    const std::string baseURL = clean(m_baseURL);
    const std::string model = clean(m_model);
    for (const auto& [value, problem] : { std::pair { &apiKey, apiKeyQuoteProblem }, std::pair { &baseURL, baseURLQuoteProblem },
             std::pair { &model, modelQuoteProblem } }) {
        if (hasOuterQuote(*value)) {
            setProblem(tr(problem));
            return false;
        }
    }

    // Loaded afresh, so that lines the server or the user wrote since the
    // form opened stay.
    SettingsFile file = SettingsFile::load();
    const std::map<std::string, std::string> changes {
        { shareKey, m_share ? "true" : "" },
        { portKey, *number == defaultPort ? "" : std::to_string(*number) },
        { apiKeyKey, apiKey },
        { baseURLKey, baseURL },
        { modelKey, model },
    };
    if (Result<void> saved = file.save(changes); !saved) {
        setProblem(tr(saveProblemPrefix) + saved.error().description);
        return false;
    }
    setProblem(std::nullopt);
    return true;
}

} // namespace corvala
