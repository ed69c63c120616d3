#pragma once
// The operator's favourite programs and protocol variants, the programs added to a control list
// last and whether the library views show the favourites alone: per user, in a file of their own
// beside the recent lists ("vamo.fav"), so that the six-line settings file stays as it is.
// One entry a line, as text:
//
//   only 1                    the views show the favourites alone (0 or no line: everything)
//   program 181               a favourite program, by its number
//   variant 3 1 12 181 30     a favourite variant: its protocol's place and its own in the
//                             protocol file, then the programs it held when it was marked
//   recent 181                a program added to a control list, newest first
//
// A line that is none of these, or whose numbers lie outside the tables, is passed over.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vamo {

inline constexpr const char* kFavouritesFileName = "vamo.fav";
inline constexpr int kMaxRecentPrograms = 20;
// Every program and every variant marked comes to less than this; the rest is not read.
inline constexpr size_t kMaxFavouritesBytes = size_t{256} * 1024;

struct FavouriteVariant {
  int32_t protocol = 0;
  int32_t variant = 0;
  std::vector<int32_t> programs;  // up to the variant's first 0, as it was when marked
  bool operator==(const FavouriteVariant&) const = default;
};

struct Favourites {
  bool onlyFavourites = false;
  std::vector<int32_t> programs;           // each once, in the order marked
  std::vector<FavouriteVariant> variants;  // each place once, in the order marked
  std::vector<int32_t> recent;             // newest first, each once, at most 20
  bool operator==(const Favourites&) const = default;
};

Favourites parseFavourites(std::string_view text);
Favourites loadFavourites(const std::filesystem::path& file);
std::string formatFavourites(const Favourites& favourites);
// Atomic and readable by the owner alone; false when nothing could be written.
bool saveFavourites(const std::filesystem::path& file, const Favourites& favourites);

// The program moves to the front of the recently added; at most twenty stay.
void rememberRecentProgram(Favourites& favourites, int32_t program);

}  // namespace vamo
