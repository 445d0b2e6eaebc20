#pragma once

// How a host name becomes the computer's name in its network address, as one
// table for both of the places that apply the rule: Corvala's
// ComputerName::networkLabel (tests/core/app), which the server form shows
// before the launcher has reported its address, and the launcher's
// network-name.php (tests/demo), which makes that address. Were they to
// differ, the form would name another computer than Copy Network Address.

#include <string>
#include <vector>

namespace corvala::testing {

struct NetworkNameCase {
    const char* name;
    std::string hostName;
    std::string label;
};

inline const std::vector<NetworkNameCase>& networkNameCases()
{
    static const std::vector<NetworkNameCase> cases {
        { "Plain", "studio", "studio" },
        { "FirstLabelOnly", "studio.example.org", "studio" },
        { "LowerCase", "WorkBench", "workbench" },
        { "UnderscoreBecomesHyphen", "Office_PC.corp", "office-pc" },
        { "RunsOfOthersBecomeOneHyphen", "my  lab__pc", "my-lab-pc" },
        { "HyphensKept", "web-01", "web-01" },
        { "NoLeadingOrTrailingHyphen", "_build_", "build" },
        { "NonAsciiIsOther", "caf\xC3\xA9", "caf" },
        { "NothingLeft", "___", "localhost" },
        { "Empty", "", "localhost" },
        { "DotFirst", ".hidden", "localhost" },
    };
    return cases;
}

} // namespace corvala::testing
