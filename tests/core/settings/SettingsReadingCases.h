/*
 * Supplies pairs of settings text and the map a reader must produce from it, so that two readers
 * can be run over the same rows and compared with the same answers. The rows fix line splitting,
 * trimming, quote removal, comments, repeated keys and bytes that are not UTF-8. The table is
 * built on first use and never changes afterwards.
 */
#pragma once

// How "settings.env" reads, as one table for both of its readers: Corvala's
// SettingsFile (tests/core/settings) and the launcher's settings.php
// (tests/demo). Whatever one reads, the other must read the same, or the form
// would show one thing while the server runs with another.

#include <map>
#include <string>
#include <vector>

namespace corvala::testing {

struct SettingsReadingCase {
    const char* name;
    std::string file;
    // The complete expected result: an empty map means that the text holds no setting, so an extra
    // key is as wrong as a missing one.
    std::map<std::string, std::string> values;
};

inline const std::vector<SettingsReadingCase>& settingsReadingCases()
{
    // Trimming comes before quote removal, so F keeps the spaces inside its quotes, while E loses
    // quotes of both kinds from both ends and leaves mixed. A carriage return is not trimmed:
    // "A=1\r" without a line feed keeps it in the value.
    static const std::vector<SettingsReadingCase> cases {
        { "NoBytes", "", {} },
        { "LineFeeds", "A=1\nB=2\n", { { "A", "1" }, { "B", "2" } } },
        { "CarriageReturnBeforeLineFeedEndsTheLineToo", "A=1\r\nB=2\r\n", { { "A", "1" }, { "B", "2" } } },
        { "MixedEndingsAndNoFinalLineFeed", "A=1\r\nB=2\nC=3", { { "A", "1" }, { "B", "2" }, { "C", "3" } } },
        { "ALoneCarriageReturnIsPartOfTheLine", "A=1\rB=2\n", { { "A", "1\rB=2" } } },
        { "ACarriageReturnAtTheVeryEndIsPartOfTheLine", "A=1\r", { { "A", "1\r" } } },
        { "OtherLineBreaksArePartOfTheLine", "X=1\u2029Y=2\u0085Z\vW\f\n", { { "X", "1\u2029Y=2\u0085Z\vW\f" } } },
        { "ACommentHoldingALineSeparatorStaysAComment", "# note\u2028PORT=80\nA=1\n", { { "A", "1" } } },
        { "SpacesAroundKeyAndValue", "  PORT = 9000  \n", { { "PORT", "9000" } } },
        { "UnicodeSpacesAndTabs", "\t\u00A0PORT\u2003=\u3000 9000\t\n", { { "PORT", "9000" } } },
        { "QuotesAtBothEndsAreDropped", "A=\"x\"\nB='y'\nC=a\"b'c\nD=\"\"\nE='\"mixed\"''\nF=\" spaced \"\n",
            { { "A", "x" }, { "B", "y" }, { "C", "a\"b'c" }, { "D", "" }, { "E", "mixed" }, { "F", " spaced " } } },
        { "EverythingAfterTheFirstEquals", "U=http://ai.local/v1?a=1&b=2\nH=1 # not a comment\n",
            { { "U", "http://ai.local/v1?a=1&b=2" }, { "H", "1 # not a comment" } } },
        { "CommentsAndLinesThatAreNoSettings", "  # PORT=1\njust text\n=5\n \t= 6\n\n", {} },
        { "LaterLineWins", "PORT=9000\nPORT=9002\n", { { "PORT", "9002" } } },
        { "KeysAreCaseSensitiveAndKeepInnerSpaces", "port=1\nPORT=2\nMY KEY = v\n",
            { { "port", "1" }, { "PORT", "2" }, { "MY KEY", "v" } } },
        { "ALineThatIsNotUtf8HoldsNoSettingTheOthersRead", "# caf\xe9 notes\nMY_KEY=keep me\nPORT=9000\n",
            { { "MY_KEY", "keep me" }, { "PORT", "9000" } } },
        { "AValueThatIsNotUtf8IsNoSetting", "A=\xff\nB=2\r\nC=\xe2\x82", { { "B", "2" } } },
    };
    return cases;
}

} // namespace corvala::testing
