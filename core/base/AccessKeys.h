#pragma once

#include <string>
#include <vector>

// Access keys (mnemonics) as GTK writes them: "_" before the key's
// character, "__" for an underscore that is shown.
namespace corvala::AccessKeys {

// A title as it reads without its access key: "_File" is "File", "__" an underscore.
std::string withoutAccessKey(const std::string& title);
// The character of a title's access key, lower-cased, or empty for none.
std::string accessKey(const std::string& title);

// The labels of one dialog's buttons, each with an access key of its own:
// a label that has one keeps it; any other takes the first letter or digit
// of one of its words, else of anywhere in it, that no label before it has
// taken. The shown underscores of a label without a key are doubled. A label
// that finds no free character stays without a key.
std::vector<std::string> assign(const std::vector<std::string>& labels);

} // namespace corvala::AccessKeys
