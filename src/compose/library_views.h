#pragma once
// The texts and choices behind the library pages of the main window: the protocol tree, the
// details of the selected variant and the program list in both orders.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compose/library_find.h"
#include "format/protocol_table.h"
#include "format/settings.h"

namespace vamo {

struct ProgramLibrary;
struct LanguageTexts;

// Characters that fit a list box: pixels × 10 / charWidth, at least 1 (also when charWidth is 0
// or less).
int widthInCharacters(int pixels, int32_t charWidth);
// The first w units of the name, followed by "..." when the name has w units or more.
std::u16string cutName(std::u16string_view name, int w);
// " [m:ss]" of a program's total time; the minutes are not limited.
std::u16string timeText(int64_t seconds);

// The protocol tree: a top-level row per protocol, and under a protocol with several variants
// a child per variant. A node numbers a line's place in the ProtocolNodeMap (its absolute index
// in the tree): a row's children follow it, node + 1 to node + children. Every branch shows the
// same texts, the variant names in order, so they are given once for all.
struct ProtocolTree {
  struct Row {
    std::u16string text;
    int node = 0;
    int children = 0;
  };
  std::vector<Row> rows;
  std::vector<std::u16string> childTexts;  // child v of any row reads childTexts[v]
};

// What the Protocols page shows of the selected variant. Without one, every list is empty;
// with one, each electrode list has one line (empty for an electrode number outside 1 to 30).
struct ProtocolDetails {
  std::vector<std::u16string> programLines;
  bool hasVariant = false;
  std::array<std::u16string, 3> electrodes;  // Input A, Input B, Output C
};

class LibraryViews {
 public:
  LibraryViews(const ProgramLibrary& library, const ProtocolTable& protocols,
               const LanguageTexts& texts)
      : library_(library), protocols_(protocols), texts_(texts) {}

  // One top-level node per protocol; children for the variants of a protocol with several.
  ProtocolTree buildProtocolTree() const;
  // The named program numbers among 1..programCount, ascending.
  void buildNumericalIndex();
  const std::vector<int32_t>& numericalIndex() const { return numericalIndex_; }

  // The program list's lines in the given order, names cut to a list box of widthPixels.
  std::vector<std::u16string> fillProgramList(ListOrder order, int widthPixels, int32_t charWidth);
  // The program number of a line of the list as last filled; nullopt for no line.
  std::optional<int32_t> programAtLine(std::optional<int> line) const;
  // Whether a find matches this line of the list as last filled (the line's own name entry in
  // alphabetical order, its number's name in numerical order); false for no such line.
  bool programLineMatches(int line, const FindMatches& matches) const;

  // A click in the tree on the node with this absolute index (none: no node selected).
  // False when nothing happens; otherwise the selected variant follows the node.
  bool clickNode(std::optional<int> node);
  void clearSelectedVariant() { selected_.reset(); }
  const std::optional<ProtocolNode>& selectedVariant() const { return selected_; }
  ProtocolDetails protocolDetails(int widthPixels, int32_t charWidth) const;
  // The selected variant's programs in order, up to its first 0; empty without a variant.
  std::span<const int32_t> selectedPrograms() const;

 private:
  const ProtocolVariant* variantOf(const ProtocolNode& node) const;
  const ElectrodeSet* electrodesOf(const ProtocolNode& node) const;
  std::u16string timeOf(int32_t number) const;

  const ProgramLibrary& library_;
  const ProtocolTable& protocols_;
  const LanguageTexts& texts_;
  std::vector<int32_t> numericalIndex_;
  std::vector<int32_t> listedPrograms_;  // program number per line of the program list
  ListOrder listedOrder_ = ListOrder::Numerical;
  std::optional<ProtocolNode> selected_;
};

}  // namespace vamo
