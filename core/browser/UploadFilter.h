#pragma once

#include <string>
#include <vector>

// What an upload chooser offers first: the files a page's accept list asks
// for ("image/*", "text/csv", ".csv"), as MIME types and name patterns.
namespace corvala::UploadFilter {

struct Filter {
    std::vector<std::string> mimeTypes;
    // Name patterns ("*.csv"); an extension matches in either case.
    std::vector<std::string> patterns;

    bool empty() const { return mimeTypes.empty() && patterns.empty(); }
    bool operator==(const Filter&) const = default;
};

// Entries that are neither a MIME type ("type/subtype", "type/*") nor an
// extension of letters, digits, "-", "_" and "+" are left out, and so is
// everything when the list accepts any file ("*/*").
Filter fromAccept(const std::vector<std::string>& accepted);

// An input's accept attribute ("image/*, .csv") as its entries.
std::vector<std::string> splitAccept(const std::string& accept);

} // namespace corvala::UploadFilter
