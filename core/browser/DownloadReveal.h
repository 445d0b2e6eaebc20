#pragma once

#include <filesystem>
#include <optional>
#include <string>

// How a finished download is shown: the file selected in the desktop's file
// manager, and where no file manager answers, its folder opened.
namespace corvala::Reveal {

enum class Step {
    ShowInFileManager,
    OpenFolder,
    Done,
};

inline constexpr Step first = Step::ShowInFileManager;
// The step after one that succeeded or failed. A session bus that cannot be
// reached is a file manager that did not answer.
Step next(Step step, bool succeeded);

// The file's and its folder's addresses; none for a path that has none.
struct Addresses {
    std::string file;
    std::string folder;
};
std::optional<Addresses> addressesOf(const std::filesystem::path& file);

} // namespace corvala::Reveal
