/*
 * Keeps the device link and the loaded tables. Without a real backend a stand-by that refuses
 * every call takes its place, so link_ is set from construction on.
 */
#include "app/world.h"

#include <utility>

namespace vamo {

namespace {

// Nothing attached.
class NoDeviceBackend final : public HidBackend {
 public:
  bool open(int, int) override { return false; }
  bool write(const WireReport&) override { return false; }
  bool read(DeviceReport&, int) override { return false; }
  void close() override {}
};

}  // namespace

World::World() {
  useBackend(nullptr);
}

World::~World() {
  if (link_) {
    link_->close();
  }
}

void World::useBackend(std::unique_ptr<HidBackend> backend) {
  // The old link works on the old backend, so it is closed before that is destroyed.
  if (link_) {
    link_->close();
  }
  backend_ = backend ? std::move(backend) : std::make_unique<NoDeviceBackend>();
  link_ = std::make_unique<DeviceLink>(*backend_, settings);
}

void World::releaseTables() {
  protocols = ProtocolTable{};
  texts.programNames.clear();
  // clear alone would keep the memory.
  texts.programNames.shrink_to_fit();
  texts.programCapacity = 0;
  texts.nameIndexByNumber.fill(-1);
  library = ProgramLibrary{};
}

}  // namespace vamo
