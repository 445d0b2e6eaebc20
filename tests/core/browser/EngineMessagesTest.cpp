#include "core/browser/EngineMessages.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace corvala;

namespace {

// A German catalogue as small as the cases need, with the texts of Debian's
// glib20, libc, libsoup-3.0 and glib-networking catalogues, and two made-up
// entries that reorder and drop values.
std::string german(const char* domain, const std::string& text)
{
    static const std::map<std::pair<std::string, std::string>, std::string> entries {
        { { "glib20", "Could not connect to %s: " }, "Verbindung mit %s ist gescheitert: " },
        { { "glib20", "Could not connect to proxy server %s: " }, "Verbindung zum Proxy-Server %s konnte nicht aufgebaut werden: " },
        { { "glib20", "Error resolving “%s”: %s" }, "Fehler beim Auflösen von »%s«: %s" },
        { { "glib20", "HTTP proxy connection failed: %i" }, "Verbindung zum HTTP-Proxy ist fehlgeschlagen: %i" },
        { { "glib20", "Socket I/O timed out" }, "Zeitüberschreitung bei Ein-/Ausgabeoperation des Sockets" },
        { { "glib20", "No DNS record of the requested type for “%s”" }, "%1$s: kein DNS-Eintrag %1$s" },
        { { "glib20", "Temporarily unable to resolve “%s”" }, "Vorübergehend nicht auflösbar" },
        { { "glib20", "Error receiving data: %s" }, "%2$s beim Empfangen: %1$s" },
        { { "glib-networking", "Error performing TLS handshake: %s" }, "Fehler bei der Ausführung des TLS-Handshake: %s" },
        { { "libsoup-3.0", "Connection terminated unexpectedly" }, "Die Verbindung wurde unerwartet beendet" },
        { { "libsoup-3.0", "Invalid URI “%s” in Location response header" }, "Ungültige Adresse “%s” im Ortsangabe-Antwort-Kopf" },
        { { "libc", "Connection refused" }, "Verbindungsaufbau abgelehnt" },
        { { "libc", "Name or service not known" }, "Der Name oder der Dienst ist nicht bekannt" },
    };
    const auto found = entries.find({ domain, text });
    return found == entries.end() ? text : found->second;
}

TEST(EngineMessages, TheNetworkProcesssEnglishIsPutIntoTheCataloguesLanguage)
{
    const std::vector<std::pair<std::string, std::string>> rows {
        // GIO's prefix naming the host, then the C library's reason.
        { "Could not connect to 127.0.0.1: Connection refused", "Verbindung mit 127.0.0.1 ist gescheitert: Verbindungsaufbau abgelehnt" },
        { "Could not connect to ::1: Connection refused", "Verbindung mit ::1 ist gescheitert: Verbindungsaufbau abgelehnt" },
        { "Error resolving “nonexistent.invalid”: Name or service not known",
            "Fehler beim Auflösen von »nonexistent.invalid«: Der Name oder der Dienst ist nicht bekannt" },
        // A reason that is itself a pattern with a reason.
        { "Could not connect to proxy server proxy.example: Error resolving “proxy.example”: Name or service not known",
            "Verbindung zum Proxy-Server proxy.example konnte nicht aufgebaut werden: Fehler beim Auflösen von »proxy.example«: Der Name "
            "oder der Dienst ist nicht bekannt" },
        // A reason from another library, and one that no catalogue holds.
        { "Error performing TLS handshake: Connection terminated unexpectedly",
            "Fehler bei der Ausführung des TLS-Handshake: Die Verbindung wurde unerwartet beendet" },
        { "Could not connect to books.example: A reason of tomorrow",
            "Verbindung mit books.example ist gescheitert: A reason of tomorrow" },
        // Whole messages, from whichever catalogue holds them.
        { "Socket I/O timed out", "Zeitüberschreitung bei Ein-/Ausgabeoperation des Sockets" },
        { "Connection terminated unexpectedly", "Die Verbindung wurde unerwartet beendet" },
        { "Connection refused", "Verbindungsaufbau abgelehnt" },
        // A number, and a value that is no number.
        { "HTTP proxy connection failed: 407", "Verbindung zum HTTP-Proxy ist fehlgeschlagen: 407" },
        { "HTTP proxy connection failed: none", "HTTP proxy connection failed: none" },
        // A translation may name a value by its number, and more than once.
        { "No DNS record of the requested type for “books.example”", "books.example: kein DNS-Eintrag books.example" },
        { "Invalid URI “https://books.example/a b” in Location response header",
            "Ungültige Adresse “https://books.example/a b” im Ortsangabe-Antwort-Kopf" },
        // A translation that leaves a value out, or names one the English
        // does not have, is not used: the English stays whole.
        { "Temporarily unable to resolve “books.example”", "Temporarily unable to resolve “books.example”" },
        { "Error receiving data: Connection refused", "Error receiving data: Connection refused" },
        // A pattern without its translation leaves its reason English too.
        { "Could not connect: Connection refused", "Could not connect: Connection refused" },
        // A prefix with nothing after it, or a value left empty, is no match.
        { "Could not connect to books.example: ", "Could not connect to books.example: " },
        { "Could not connect to : Connection refused", "Could not connect to : Connection refused" },
        // Messages the libraries do not make, or that are German already.
        { "", "" },
        { "The page did something", "The page did something" },
        { "Verbindung mit 127.0.0.1 ist gescheitert: Verbindungsaufbau abgelehnt",
            "Verbindung mit 127.0.0.1 ist gescheitert: Verbindungsaufbau abgelehnt" },
    };
    for (const auto& [english, expected] : rows)
        EXPECT_EQ(EngineMessages::inUserLanguage(english, german), expected) << english;
}

TEST(EngineMessages, WithoutACatalogueEveryMessageStaysAsItCame)
{
    const auto none = [](const char*, const std::string& text) { return text; };
    for (const char* message : { "Could not connect to 127.0.0.1: Connection refused", "Socket I/O timed out", "%s: %1$s %" })
        EXPECT_EQ(EngineMessages::inUserLanguage(message, none), message);
    // The process's own catalogues under the suite's C locale are none.
    EXPECT_EQ(EngineMessages::inUserLanguage("Could not connect to 127.0.0.1: Connection refused"),
        "Could not connect to 127.0.0.1: Connection refused");
}

} // namespace
