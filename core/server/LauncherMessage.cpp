#include "core/server/LauncherMessage.h"

#include <nlohmann/json.hpp>

namespace corvala {

namespace {

using Kind = LauncherMessage::Field::Kind;

LauncherMessage::Field* fieldFor(LauncherMessage& message, std::string_view key)
{
    if (key == "status")
        return &message.status;
    if (key == "ready")
        return &message.ready;
    if (key == "url")
        return &message.url;
    if (key == "open")
        return &message.open;
    if (key == "network")
        return &message.network;
    if (key == "error")
        return &message.error;
    return nullptr;
}

// A recursive-descent reader for the flat subset only. Whatever it accepts is
// valid JSON with the same meaning as the full parser gives it; whatever it is
// not sure of (escapes, non-ASCII bytes, numbers, nesting, any syntax error) it
// declines, so it never has to reject anything itself.
class SimpleReader {
public:
    explicit SimpleReader(std::string_view text)
        : m_text(text)
    {
    }

    std::optional<LauncherMessage> read()
    {
        LauncherMessage message;
        skipSpace();
        if (!take('{'))
            return std::nullopt;
        skipSpace();
        if (!take('}')) {
            for (;;) {
                std::string_view key;
                if (!readString(key))
                    return std::nullopt;
                skipSpace();
                if (!take(':'))
                    return std::nullopt;
                skipSpace();
                LauncherMessage::Field value;
                if (!readValue(value))
                    return std::nullopt;
                // A repeated key keeps its last value, as the full parser does.
                if (LauncherMessage::Field* field = fieldFor(message, key))
                    *field = std::move(value);
                skipSpace();
                if (take(','))
                    skipSpace();
                else if (take('}'))
                    break;
                else
                    return std::nullopt;
            }
        }
        skipSpace();
        if (m_position != m_text.size())
            return std::nullopt;
        return message;
    }

private:
    bool take(char c)
    {
        if (m_position < m_text.size() && m_text[m_position] == c) {
            ++m_position;
            return true;
        }
        return false;
    }

    bool takeWord(std::string_view word)
    {
        if (m_text.substr(m_position, word.size()) != word)
            return false;
        m_position += word.size();
        return true;
    }

    void skipSpace()
    {
        while (m_position < m_text.size()) {
            const char c = m_text[m_position];
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
                return;
            ++m_position;
        }
    }

    // A string of printable ASCII without escapes: its bytes are its value.
    bool readString(std::string_view& value)
    {
        if (!take('"'))
            return false;
        const std::size_t start = m_position;
        while (m_position < m_text.size()) {
            const auto c = static_cast<unsigned char>(m_text[m_position]);
            if (c == '"') {
                value = m_text.substr(start, m_position - start);
                ++m_position;
                return true;
            }
            if (c < 0x20 || c > 0x7E || c == '\\')
                return false;
            ++m_position;
        }
        return false;
    }

    bool readValue(LauncherMessage::Field& field)
    {
        if (m_position < m_text.size() && m_text[m_position] == '"') {
            std::string_view text;
            if (!readString(text))
                return false;
            field.kind = Kind::String;
            field.text = std::string(text);
            return true;
        }
        if (takeWord("true")) {
            field.kind = Kind::True;
            return true;
        }
        if (takeWord("false")) {
            field.kind = Kind::False;
            return true;
        }
        if (takeWord("null")) {
            field.kind = Kind::Other;
            return true;
        }
        return false;
    }

    std::string_view m_text;
    std::size_t m_position = 0;
};

} // namespace

std::optional<LauncherMessage> LauncherMessage::decodeSimple(std::string_view line)
{
    return SimpleReader(line).read();
}

std::optional<LauncherMessage> LauncherMessage::decodeGeneral(std::string_view line)
{
    try {
        // Without exceptions, nlohmann/json answers a discarded value for
        // invalid text and invalid UTF-8. Its parser keeps its nesting on the
        // heap, so a line of a million "[" costs memory, not stack.
        const nlohmann::json document = nlohmann::json::parse(line.begin(), line.end(), nullptr, false);
        if (!document.is_object())
            return std::nullopt;
        LauncherMessage message;
        for (const auto& [key, value] : document.items()) {
            LauncherMessage::Field* field = fieldFor(message, key);
            if (!field)
                continue;
            if (value.is_string()) {
                field->kind = Kind::String;
                field->text = value.get_ref<const std::string&>();
            } else if (value.is_boolean()) {
                field->kind = value.get<bool>() ? Kind::True : Kind::False;
            } else {
                field->kind = Kind::Other;
            }
        }
        return message;
    } catch (...) {
        // Nothing the launcher writes may take the application down; a line
        // that cannot be read is ignored like any other non-message.
        return std::nullopt;
    }
}

std::optional<LauncherMessage> LauncherMessage::decode(std::string_view line)
{
    if (auto message = decodeSimple(line))
        return message;
    return decodeGeneral(line);
}

} // namespace corvala
