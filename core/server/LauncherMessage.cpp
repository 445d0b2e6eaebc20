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
    if (key == "backupFailed")
        return &message.backupFailed;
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

namespace {

// Keeps only the top-level keys that matter; everything below the top object
// is checked by the parser and dropped without being built. nlohmann's parser
// keeps its nesting on the heap, so a line of a million "[" costs memory, not
// stack.
class MessageHandler final : public nlohmann::json_sax<nlohmann::json> {
public:
    LauncherMessage message;

    bool null() override { return scalar(Kind::Other); }
    bool boolean(bool value) override { return scalar(value ? Kind::True : Kind::False); }
    bool number_integer(number_integer_t) override { return scalar(Kind::Other); }
    bool number_unsigned(number_unsigned_t) override { return scalar(Kind::Other); }
    bool number_float(number_float_t, const string_t&) override { return scalar(Kind::Other); }
    bool binary(binary_t&) override { return scalar(Kind::Other); }

    bool string(string_t& value) override
    {
        if (m_depth == 0)
            return false;
        if (m_depth == 1 && m_field) {
            m_field->kind = Kind::String;
            m_field->text = std::move(value);
            m_field = nullptr;
        }
        return true;
    }

    bool start_object(std::size_t) override { return open(); }
    bool start_array(std::size_t) override
    {
        // Only an object is a message: stop at once on any other top.
        return m_depth != 0 && open();
    }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& name) override
    {
        if (m_depth == 1)
            m_field = fieldFor(message, name);
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool scalar(Kind kind)
    {
        if (m_depth == 0)
            return false;
        if (m_depth == 1 && m_field) {
            // A repeated key keeps its last value.
            m_field->kind = kind;
            m_field->text.clear();
            m_field = nullptr;
        }
        return true;
    }

    bool open()
    {
        scalar(Kind::Other);
        ++m_depth;
        return true;
    }

    bool close()
    {
        --m_depth;
        return true;
    }

    std::size_t m_depth = 0;
    LauncherMessage::Field* m_field = nullptr;
};

} // namespace

std::optional<LauncherMessage> LauncherMessage::decodeGeneral(std::string_view line)
{
    // nlohmann/json's reader takes a NUL byte for the end of its input, so
    // "{...}\0junk" would read as the object alone. A JSON text never holds a
    // raw NUL (not even inside a string), so a line with one is no message.
    if (line.find('\0') != std::string_view::npos)
        return std::nullopt;
    try {
        MessageHandler handler;
        // Strict: the whole line must be one JSON text, nothing after it.
        if (!nlohmann::json::sax_parse(line.begin(), line.end(), &handler))
            return std::nullopt;
        return std::move(handler.message);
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
