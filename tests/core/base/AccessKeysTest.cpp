/*
 * Checks keyboard access keys, written in a title as an underscore before the key's letter:
 * reading the key, removing the mark, and giving a dialog's labels distinct keys. What assign
 * returns is read back through accessKey and withoutAccessKey, so the marks and the remaining
 * words are both tested.
 */
#include "core/base/AccessKeys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace corvala;

namespace {

TEST(AccessKeys, TheKeyOfATitleAndTheTitleWithoutIt)
{
    struct Case {
        const char* title;
        const char* plain;
        const char* key;
    };
    // A doubled underscore stands for a literal one and makes no key: "a__b_C" reads "a_bC" with
    // the key "c". An underscore at the end stays as text. Keys come back in lower case beyond
    // ASCII too, as "ü" for "_Über".
    for (const Case& c : { Case { "_File", "File", "f" }, Case { "Open Bac_kups Folder", "Open Backups Folder", "k" },
             Case { "Ma_ximize", "Maximize", "x" }, Case { "Sicherungs__ordner", "Sicherungs_ordner", "" }, Case { "a__b_C", "a_bC", "c" },
             Case { "Alles a_uswählen", "Alles auswählen", "u" }, Case { "Datei_", "Datei_", "" }, Case { "_Über", "Über", "ü" },
             Case { "", "", "" } }) {
        EXPECT_EQ(AccessKeys::withoutAccessKey(c.title), c.plain) << c.title;
        EXPECT_EQ(AccessKeys::accessKey(c.title), c.key) << c.title;
    }
}

// A dialog's buttons each get a key of their own, whatever their words.
TEST(AccessKeys, EachButtonOfADialogGetsAKeyNoOtherHas)
{
    struct Case {
        std::vector<std::string> labels;
        std::vector<std::string> assigned;
    };
    // Labels are served in order: "Show Logs" takes s, so "Settings…" moves on to its e. Case does
    // not tell keys apart, but ö and o are different keys.
    const Case rows[] {
        { { "Try Again", "Show Logs", "Settings\u2026", "Quit" }, { "_Try Again", "_Show Logs", "S_ettings\u2026", "_Quit" } },
        { { "Erneut versuchen", "Protokolle zeigen", "Einstellungen\u2026", "Beenden" },
            { "_Erneut versuchen", "_Protokolle zeigen", "E_instellungen\u2026", "_Beenden" } },
        // A later word's start before any letter inside the first word.
        { { "Save", "Save Anyway" }, { "_Save", "Save _Anyway" } },
        { { "Cancel", "OK" }, { "_Cancel", "_OK" } },
        // A label that has a key keeps it, and others keep off it.
        { { "Show _Certificate", "Cancel" }, { "Show _Certificate", "C_ancel" } },
        // No letter left means no key.
        { { "A", "a" }, { "_A", "a" } },
        { { "Öffnen", "Ordner" }, { "_Öffnen", "_Ordner" } },
        { { "", "…" }, { "", "…" } },
    };
    for (const auto& row : rows) {
        const auto assigned = AccessKeys::assign(row.labels);
        EXPECT_EQ(assigned, row.assigned);
        std::set<std::string> keys;
        for (std::size_t index = 0; index < assigned.size(); ++index) {
            const std::string key = AccessKeys::accessKey(assigned[index]);
            // Labels without a key are skipped, since one dialog may have several of them, as in
            // the last row.
            if (!key.empty()) {
                EXPECT_TRUE(keys.insert(key).second) << assigned[index];
            }
            // The input is stripped as well, because a label such as "Show _Certificate" arrives
            // with its own mark.
            EXPECT_EQ(AccessKeys::withoutAccessKey(assigned[index]), AccessKeys::withoutAccessKey(row.labels[index]))
                << "it reads as before";
        }
    }
}

} // namespace
