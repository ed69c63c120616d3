#pragma once
// Favourites against the library as it is loaded now: a program is found by its number, a variant
// by its place in the protocol file, checked against the programs it held when it was marked, so
// that a protocol file that changed since shows the favourite as changed or missing instead of
// pointing at another variant. Nothing here drops a favourite.
#include <cstdint>
#include <optional>
#include <vector>

#include "format/favourites.h"
#include "format/protocol_table.h"

namespace vamo {

struct ProgramLibrary;
struct LanguageTexts;

enum class FavouriteState {
  Present,  // as marked
  Changed,  // the place holds a variant with other programs now
  Missing,  // no such program, protocol or variant any more
};

FavouriteState programState(int32_t number, const ProgramLibrary& library,
                            const LanguageTexts& texts);
FavouriteState variantState(const FavouriteVariant& favourite, const ProtocolTable& protocols);

bool isFavouriteProgram(const Favourites& favourites, int32_t number);
// The favourite marked at this node's place, whatever it holds now; nullptr for none.
const FavouriteVariant* favouriteAt(const Favourites& favourites, const ProtocolNode& node);

// Marks or unmarks; true when it is a favourite afterwards. A node that stands for no single
// variant (or a place the table lacks) changes nothing and gives false.
bool toggleFavouriteProgram(Favourites& favourites, int32_t number);
bool toggleFavouriteVariant(Favourites& favourites, const ProtocolTable& protocols,
                            const ProtocolNode& node);

// Per ProtocolNodeMap entry: a favourite's node, and a branch with one among its children.
std::vector<char> favouriteNodes(const Favourites& favourites, const ProtocolTable& protocols);

}  // namespace vamo
