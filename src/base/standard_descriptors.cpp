#include "base/standard_descriptors.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace vamo {

void ensureStandardDescriptors() {
#ifndef _WIN32
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
      continue;
    }
    // open gives the lowest free number, which is this one: the ones below are open.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::close(opened);  // the null device is missing or not what it should be; nothing to do
      return;
    }
  }
#endif
  // On Windows the C runtime's descriptors are not handed out by lowest number to the handles
  // the program opens, so nothing is needed there.
}

}  // namespace vamo
