#pragma once
// A program started with standard input, output or error closed would hand those numbers to
// the first files it opens (a device, a socket, a lock), and its console text would go there.

namespace vamo {

// Opens each of descriptors 0, 1 and 2 that is closed on the null device, so that later opens
// never get one of them. Call first thing in main, before anything else is opened.
void ensureStandardDescriptors();

}  // namespace vamo
