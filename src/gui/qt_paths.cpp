#include "gui/qt_paths.h"

#include <QCoreApplication>
#include <QFile>
#include <system_error>

namespace vamo {

namespace {

// The name as Qt's text, when it comes back to the same bytes.
std::optional<QString> sayable(const std::filesystem::path& path) {
#ifdef _WIN32
  return QString::fromStdWString(path.native());
#else
  const QByteArray bytes(path.native().data(), static_cast<qsizetype>(path.native().size()));
  QString name = QFile::decodeName(bytes);
  if (QFile::encodeName(name) != bytes) {
    return std::nullopt;
  }
  return name;
#endif
}

}  // namespace

std::optional<QString> qtFileName(const std::filesystem::path& path) {
  if (auto name = sayable(path)) {
    return name;
  }
  std::error_code ec;
  const std::filesystem::path relative =
      std::filesystem::proximate(path, std::filesystem::current_path(ec), ec);
  if (!ec && !relative.empty() && relative.is_relative()) {
    return sayable(relative);
  }
  return std::nullopt;
}

std::filesystem::path pathFromQt(const QString& name) {
#ifdef _WIN32
  return std::filesystem::path(name.toStdWString());
#else
  const QByteArray bytes = QFile::encodeName(name);
  return std::filesystem::path(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
#endif
}

std::filesystem::path programFolder() {
#ifdef __linux__
  // The link holds the bytes of the name; Qt's text of it may have lost some.
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.is_absolute()) {
    return exe.parent_path();
  }
#endif
  return pathFromQt(QCoreApplication::applicationDirPath());
}

}  // namespace vamo
