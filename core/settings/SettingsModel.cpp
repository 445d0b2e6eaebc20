#include "core/settings/SettingsModel.h"

#include "core/base/Translation.h"
#include "core/settings/SettingsFile.h"
#include "core/settings/Text.h"

#include <glib.h>

#include <charconv>
#include <map>
#include <tuple>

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
    m_read = { m_share, file[portKey].empty() ? std::optional<std::int64_t>(defaultPort) : portNumber(file[portKey]), file[apiKeyKey],
        file[baseURLKey], file[modelKey] };
}

void SettingsModel::setShare(bool share)
{
    m_share = share;
    announceChange();
}

void SettingsModel::setPort(std::string port)
{
    m_port = std::move(port);
    announceChange();
}

void SettingsModel::setAPIKey(std::string apiKey)
{
    m_apiKey = std::move(apiKey);
    announceChange();
}

void SettingsModel::setBaseURL(std::string baseURL)
{
    m_baseURL = std::move(baseURL);
    announceChange();
}

void SettingsModel::setModel(std::string model)
{
    m_model = std::move(model);
    announceChange();
}

void SettingsModel::setProblem(std::optional<std::string> problem, std::optional<Field> field)
{
    m_problemField = problem ? field : std::nullopt;
    m_problem = std::move(problem);
    announceChange();
}

std::string SettingsModel::portInForce() const
{
    return std::to_string(m_read.port.value_or(defaultPort));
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
        setProblem(tr(portProblem), Field::port);
        return false;
    }

    const std::string apiKey = clean(m_apiKey);
    const std::string baseURL = clean(m_baseURL);
    const std::string model = clean(m_model);
    for (const auto& [value, problem, field] : { std::tuple { &apiKey, apiKeyQuoteProblem, Field::apiKey },
             std::tuple { &baseURL, baseURLQuoteProblem, Field::baseURL }, std::tuple { &model, modelQuoteProblem, Field::model } }) {
        if (hasOuterQuote(*value)) {
            setProblem(tr(problem), field);
            return false;
        }
    }

    // Loaded afresh, so that lines the server or the user wrote since the
    // form opened stay; only what the user changed in the form is passed.
    SettingsFile file = SettingsFile::load();
    std::map<std::string, std::string> changes;
    if (m_share != m_read.share)
        changes[shareKey] = m_share ? "true" : "";
    if (number != m_read.port)
        changes[portKey] = *number == defaultPort ? "" : std::to_string(*number);
    for (const auto& [key, value, read] : { std::tuple { apiKeyKey, &apiKey, &m_read.apiKey },
             std::tuple { baseURLKey, &baseURL, &m_read.baseURL }, std::tuple { modelKey, &model, &m_read.model } }) {
        if (*value != *read)
            changes[key] = *value;
    }
    if (Result<void> saved = file.save(changes); !saved) {
        setProblem(tr(saveProblemPrefix) + saved.error().description);
        return false;
    }
    // What is in the file now is what a later save compares with.
    m_read = { m_share, number, apiKey, baseURL, model };
    setProblem(std::nullopt);
    return true;
}

} // namespace corvala
