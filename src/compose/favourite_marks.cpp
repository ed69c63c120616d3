/*
 * Compares stored favourites with the loaded programs and protocols, and sets or removes the
 * marks. A marked variant keeps its place together with a copy of its program numbers, and that
 * copy is what later tells a changed variant from an unchanged one. Both toggles look for an
 * existing mark before they look at ranges or tables, so a favourite whose place is gone can still
 * be unmarked.
 */
#include "compose/favourite_marks.h"

#include <algorithm>

#include "format/language_texts.h"
#include "format/program_library.h"

namespace vamo {

namespace {

// The place must lie within the stated counts and the actual table sizes, as these may differ. The
// result points into the table and is valid only while that stays unchanged.
const ProtocolVariant* variantAt(const ProtocolTable& protocols, int32_t protocol,
                                 int32_t variant) {
  if (protocol < 0 || protocol >= protocols.protocolCount ||
      static_cast<size_t>(protocol) >= protocols.protocols.size() ||
      static_cast<size_t>(protocol) >= protocols.variantCounts.size() || variant < 0 ||
      variant >=
          std::min(protocols.variantCounts[static_cast<size_t>(protocol)], kVariantsPerProtocol)) {
    return nullptr;
  }
  return &protocols.protocols[static_cast<size_t>(protocol)].variants[static_cast<size_t>(variant)];
}

// Marking and checking both cut at the first 0, so whatever stands behind it can't make a variant
// look changed.
std::vector<int32_t> programsOf(const ProtocolVariant& variant) {
  const auto end = std::find(variant.programs.begin(), variant.programs.end(), 0);
  return {variant.programs.begin(), end};
}

}  // namespace

FavouriteState programState(int32_t number, const ProgramLibrary& library,
                            const LanguageTexts& texts) {
  // A program without an indexed name counts as missing even when the library holds it.
  return library.program(number) != nullptr && texts.indexedName(number) != nullptr
             ? FavouriteState::Present
             : FavouriteState::Missing;
}

FavouriteState variantState(const FavouriteVariant& favourite, const ProtocolTable& protocols) {
  const ProtocolVariant* now = variantAt(protocols, favourite.protocol, favourite.variant);
  if (now == nullptr) {
    return FavouriteState::Missing;
  }
  // Order counts: 3, 5 marked and 5, 3 found now is a change.
  return programsOf(*now) == favourite.programs ? FavouriteState::Present : FavouriteState::Changed;
}

bool isFavouriteProgram(const Favourites& favourites, int32_t number) {
  return std::find(favourites.programs.begin(), favourites.programs.end(), number) !=
         favourites.programs.end();
}

const FavouriteVariant* favouriteAt(const Favourites& favourites, const ProtocolNode& node) {
  for (const FavouriteVariant& v : favourites.variants) {
    if (v.protocol == node.protocol && v.variant == node.variant) {
      return &v;
    }
  }
  return nullptr;
}

bool toggleFavouriteProgram(Favourites& favourites, int32_t number) {
  if (isFavouriteProgram(favourites, number)) {
    // Removes every entry of this number, so a duplicate can't leave it marked.
    std::erase(favourites.programs, number);
    return false;
  }
  if (number < 1 || number > kMaxProgramNumber) {
    return false;
  }
  favourites.programs.push_back(number);
  return true;
}

bool toggleFavouriteVariant(Favourites& favourites, const ProtocolTable& protocols,
                            const ProtocolNode& node) {
  if (const FavouriteVariant* marked = favouriteAt(favourites, node)) {
    // The pointer leads into the vector's own storage, so the difference is the index to erase.
    const size_t at = static_cast<size_t>(marked - favourites.variants.data());
    favourites.variants.erase(favourites.variants.begin() + static_cast<std::ptrdiff_t>(at));
    return false;
  }
  const ProtocolVariant* variant = variantAt(protocols, node.protocol, node.variant);
  // A branch node has a negative variant and ends here without a mark.
  if (variant == nullptr) {
    return false;
  }
  favourites.variants.push_back({node.protocol, node.variant, programsOf(*variant)});
  return true;
}

std::vector<char> favouriteNodes(const Favourites& favourites, const ProtocolTable& protocols) {
  const std::vector<ProtocolNode>& map = protocols.nodeMap;
  std::vector<char> nodes(map.size(), 0);
  std::optional<size_t> branch;
  for (size_t i = 0; i < map.size(); ++i) {
    if (map[i].variant < 0) {
      branch = i;
      continue;
    }
    if (favouriteAt(favourites, map[i]) != nullptr) {
      nodes[i] = 1;
      // The last branch seen is the parent only if its protocol is the same; a protocol without a
      // branch must not mark the one before it. This relies on a branch standing ahead of its
      // children in the map.
      if (branch && map[*branch].protocol == map[i].protocol) nodes[*branch] = 1;
    }
  }
  return nodes;
}

}  // namespace vamo
