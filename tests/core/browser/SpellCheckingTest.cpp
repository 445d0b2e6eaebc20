/*
 * Checks which spell-checking languages are chosen from the user's locale names and the
 * dictionaries at hand. The chooser asks about dictionaries through a function, so a case can
 * describe an installation as a set of names. The lookup also notes each name it is asked for,
 * which lets the test check the questions as well as the answer.
 */
#include "core/browser/SpellChecking.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using corvala::SpellChecking::languages;

namespace {

struct LanguageCase {
    const char* name;
    std::vector<std::string> localeNames;
    std::set<std::string> installed;
    std::vector<std::string> expected;
};

void PrintTo(const LanguageCase& c, std::ostream* os)
{
    *os << c.name;
}

class SpellCheckingLanguages : public ::testing::TestWithParam<LanguageCase> { };

TEST_P(SpellCheckingLanguages, AreTheLocalesWithADictionaryElseEnglish)
{
    const LanguageCase& c = GetParam();
    std::vector<std::string> asked;
    const auto has = [&](const std::string& language) {
        asked.push_back(language);
        return c.installed.contains(language);
    };
    EXPECT_EQ(languages(c.localeNames, has), c.expected);
    for (const auto& language : asked) {
        EXPECT_EQ(language.find_first_of(".@"), std::string::npos) << "asked with a codeset or modifier: " << language;
        EXPECT_NE(language, "C");
    }
}

// One locale as a fallback list, from the most exact name down to "C".
const std::vector<std::string> germanLocale { "de_DE.UTF-8", "de_DE", "de.UTF-8", "de", "C" };

// The first name with a dictionary settles its language: with de_DE and de both installed, only
// de_DE is returned. English is added only when no locale has a dictionary, so the French and
// German case leaves out the installed en_US. Without any dictionary the result is en_US, not an
// empty list.
INSTANTIATE_TEST_SUITE_P(Table, SpellCheckingLanguages,
    ::testing::Values(LanguageCase { "RegionalDictionary", germanLocale, { "de_DE", "en_US" }, { "de_DE" } },
        LanguageCase { "OnlyTheLanguagesDictionary", germanLocale, { "de", "en_US" }, { "de" } },
        LanguageCase { "TheLanguageIsNotCheckedTwice", germanLocale, { "de_DE", "de", "en_US" }, { "de_DE" } },
        LanguageCase {
            "ModifierAndCodesetAreDropped", { "ca_ES.UTF-8@valencia", "ca_ES@valencia", "ca_ES", "ca", "C" }, { "ca_ES" }, { "ca_ES" } },
        LanguageCase { "SeveralLanguagesInTheUsersOrder", { "fr_CH.UTF-8", "fr_CH", "fr.UTF-8", "fr", "de_CH.UTF-8", "de_CH", "de", "C" },
            { "de_CH", "fr", "en_US" }, { "fr", "de_CH" } },
        LanguageCase { "NoDictionaryForTheLocaleIsEnglish", germanLocale, { "en_US", "fr" }, { "en_US" } },
        LanguageCase { "BritishWhenThatIsTheEnglishThereIs", { "nl_NL.UTF-8", "nl_NL", "nl", "C" }, { "en_GB" }, { "en_GB" } },
        LanguageCase { "TheCLocaleIsEnglish", { "C" }, { "en_US", "de_DE" }, { "en_US" } },
        LanguageCase { "PosixAndEmptyNamesAreNoLanguage", { "POSIX", "", "C.UTF-8", "C" }, { "en_US" }, { "en_US" } },
        LanguageCase { "AnEnglishLocaleKeepsItsRegion", { "en_GB.UTF-8", "en_GB", "en", "C" }, { "en_US", "en_GB", "en" }, { "en_GB" } },
        LanguageCase { "NoDictionaryAtAllStillNamesEnglish", germanLocale, {}, { "en_US" } }),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
