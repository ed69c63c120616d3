#pragma once
// File names between std::filesystem and Qt. Qt turns its text back into a POSIX file name as
// UTF-8, so a name whose bytes are not UTF-8 can't pass through a QString whole; the program
// reads such files itself, or names them to Qt relative to the working folder it works in.
#include <QString>
#include <filesystem>
#include <optional>

namespace vamo {

// The name by which Qt opens path: the path itself when Qt can say it, else its name relative
// to the working folder when that one can be said (the program works in its data folder);
// nullopt when Qt can't reach the file by any name.
std::optional<QString> qtFileName(const std::filesystem::path& path);

// The path Qt's text names (a name Qt gave, such as the program's folder), as the platform's
// own form.
std::filesystem::path pathFromQt(const QString& name);

// The folder of the running program, in the platform's own form.
std::filesystem::path programFolder();

}  // namespace vamo
