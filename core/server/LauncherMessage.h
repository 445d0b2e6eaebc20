#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvala {

// The keys of one launcher message (one JSON object on one line of the
// launcher's standard output) that the application looks at; every other key
// is ignored.
struct LauncherMessage {
    struct Field {
        enum class Kind : unsigned char {
            Absent,
            String,
            True,
            False,
            // Present with another JSON type (number, null, array, object).
            Other,
        };
        Kind kind = Kind::Absent;
        // The decoded string when kind is String.
        std::string text;

        bool isString() const { return kind == Kind::String; }
        bool operator==(const Field&) const = default;
    };

    Field status;
    Field ready;
    Field url;
    Field open;
    Field network;
    Field error;
    // Why the backup taken at the stop could not be written.
    Field backupFailed;

    bool operator==(const LauncherMessage&) const = default;

    // Decodes one line as RFC 8259 JSON in UTF-8 and answers its keys when the
    // top level is an object; anything else (invalid JSON, invalid UTF-8,
    // another top-level type, an empty line, a line holding a NUL byte anywhere)
    // answers nothing: a line is one JSON text or no message. Never throws.
    static std::optional<LauncherMessage> decode(std::string_view line);

    // The two ways decode() takes, for tests that hold them against each
    // other. decodeSimple() reads only flat objects of unescaped ASCII strings,
    // booleans and null, the shape of nearly every launcher message, and
    // declines everything else (nullopt), which decodeGeneral() then reads
    // with nlohmann/json's streaming (SAX) parser. The shortcut exists because
    // nlohmann/json reads byte by byte into two buffers: about 105 MB/s as a
    // document and 125 MB/s streaming, against about 590 MB/s with the
    // shortcut, for lines of about a hundred bytes in 64 KiB chunks.
    static std::optional<LauncherMessage> decodeSimple(std::string_view line);
    static std::optional<LauncherMessage> decodeGeneral(std::string_view line);
};

} // namespace corvala
