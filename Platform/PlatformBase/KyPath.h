#pragma once
// Maps the paths the game data uses (backslashes, any letter case, as on Windows) onto the Linux
// file system.
#include <string>
#include <string_view>

namespace ky {

// Converts backslashes to slashes and resolves every component that exists on disk with a
// different letter case to its real name. Components that do not exist (a file about to be
// created) keep the case given. An exact match always wins over a case-insensitive one.
std::string MapPath(std::string_view path);

// Joins a folder and a name with exactly one '/' between them.
std::string JoinPath(std::string_view folder, std::string_view name);

} // namespace ky
