#include "app/world.h"

namespace vamo {

void World::releaseTables() {
  protocols = ProtocolTable{};
  texts.programNames.clear();
  texts.programNames.shrink_to_fit();
  texts.programCapacity = 0;
  texts.nameIndexByNumber.fill(-1);
  library = ProgramLibrary{};
}

}  // namespace vamo
