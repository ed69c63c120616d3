#include "gui/image_plugins.h"

#include <QCoreApplication>
#include <QStringList>
#include <optional>

namespace vamo {

namespace {

// The window thread's alone: both calls are made there.
std::optional<QStringList>& heldPaths() {
  static std::optional<QStringList> paths;
  return paths;
}

}  // namespace

void holdBackImagePlugins() {
  if (heldPaths()) {
    return;
  }
  heldPaths() = QCoreApplication::libraryPaths();
  QCoreApplication::setLibraryPaths({});
}

void releaseImagePlugins() {
  if (!heldPaths()) {
    return;
  }
  QCoreApplication::setLibraryPaths(*heldPaths());
  heldPaths().reset();
}

}  // namespace vamo
