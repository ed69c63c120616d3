/*
 * Makes the text lines of the program list, the protocol tree and the details of the selected
 * variant. Filling the program list also records which program stands on each line, and later
 * questions about a line are answered from that record, so they refer to the last fill. The
 * numerical order draws on an index that must have been built beforehand. A click on a tree node
 * sets or clears the selected variant, from which the program numbers and details are then read.
 */
#include "compose/library_views.h"

#include <algorithm>

#include "base/u16.h"
#include "format/language_texts.h"
#include "format/program_library.h"

namespace vamo {

namespace {

// The places up to the first 0; a slot of 24 numbers ends with the slot.
std::span<const int32_t> programsOf(const ProtocolVariant& variant) {
  // The span refers to the protocol table itself, so it must not be kept beyond a change of that
  // table.
  const auto end = std::find(variant.programs.begin(), variant.programs.end(), 0);
  return {variant.programs.begin(), end};
}

template <size_t N>
std::u16string placeOf(const std::array<std::u16string, N>& table, int64_t place) {
  return place >= 0 && place < static_cast<int64_t>(N) ? table[static_cast<size_t>(place)]
                                                       : std::u16string();
}

}  // namespace

int widthInCharacters(int pixels, int32_t charWidth) {
  if (charWidth <= 0) {
    return 1;
  }
  // charWidth counts in tenths of a pixel: 200 pixels at 65 give 2000 / 65, so 30 characters. The
  // product is formed in 64 bits so that a large width can't overflow.
  const int64_t w = static_cast<int64_t>(pixels) * 10 / charWidth;
  return static_cast<int>(std::clamp<int64_t>(w, 1, INT32_MAX));
}

std::u16string cutName(std::u16string_view name, int w) {
  const auto keep = static_cast<size_t>(std::max(w, 0));
  // The dots come on top of w: with w = 5, "abcd" stays and "abcdefg" becomes "abcde...".
  if (name.size() < keep) {
    return std::u16string(name);
  }
  return std::u16string(name.substr(0, keep)) + u"...";
}

std::u16string timeText(int64_t seconds) {
  // 125 seconds read as " [2:05]".
  return format16(" [%lld:%02lld]", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
}

ProtocolTree LibraryViews::buildProtocolTree() const {
  ProtocolTree tree;
  const int count =
      std::min<int>(protocols_.protocolCount, static_cast<int>(protocols_.variantCounts.size()));
  tree.rows.reserve(static_cast<size_t>(std::max(count, 0)));
  int node = 0;
  int mostChildren = 0;
  for (int p = 0; p < count; ++p) {
    const int variants = protocols_.variantCounts[static_cast<size_t>(p)];
    // A single variant gets no child; the protocol's own row stands for it.
    const int children = variants > 1 ? variants : 0;
    tree.rows.push_back({placeOf(texts_.protocolNames, p), node, children});
    // Nodes are numbered through the whole tree: a first protocol with three variants takes 0 to
    // 3, and the next row starts at 4.
    node += 1 + children;
    mostChildren = std::max(mostChildren, children);
  }
  tree.childTexts.reserve(static_cast<size_t>(mostChildren));
  // Child v bears the same text under every protocol, so one set as long as the largest protocol
  // needs is enough.
  for (int v = 0; v < mostChildren; ++v) {
    tree.childTexts.push_back(placeOf(texts_.variantNames, v));
  }
  return tree;
}

void LibraryViews::buildNumericalIndex() {
  numericalIndex_.clear();
  const int last = std::min(library_.programCount, kMaxProgramNumber);
  for (int n = 1; n <= last; ++n) {
    // Numbers without an indexed name get no line in the numerical order.
    if (texts_.indexedName(n) != nullptr) {
      numericalIndex_.push_back(n);
    }
  }
}

std::u16string LibraryViews::timeOf(int32_t number) const {
  const ProgramEntry* entry = library_.program(number);
  return timeText(entry != nullptr ? entry->seconds : 0);
}

std::vector<std::u16string> LibraryViews::fillProgramList(ListOrder order, int widthPixels,
                                                          int32_t charWidth) {
  const int w = widthInCharacters(widthPixels, charWidth);
  std::vector<std::u16string> lines;
  // Lines and order are renewed together, since a line number means something only with the order
  // it was filled in.
  listedPrograms_.clear();
  listedOrder_ = order;
  if (order == ListOrder::Numerical) {
    lines.reserve(numericalIndex_.size());
    for (int32_t n : numericalIndex_) {
      // The index may be older than the texts, so the name is looked up again; without one the
      // line keeps its number and time.
      const ProgramName* entry = texts_.indexedName(n);
      lines.push_back(format16("%3d. ", n) + cutName(entry ? entry->name : u"", w) + timeOf(n));
      listedPrograms_.push_back(n);
    }
  } else {
    lines.reserve(texts_.programNames.size());
    for (const ProgramName& entry : texts_.programNames) {
      lines.push_back(cutName(entry.name, w) + format16(" (%d)", entry.number) +
                      timeOf(entry.number));
      // A program with several names has a line for each, so its number can occur more than once
      // here.
      listedPrograms_.push_back(entry.number);
    }
  }
  return lines;
}

std::optional<int32_t> LibraryViews::programAtLine(std::optional<int> line) const {
  if (!line || *line < 0 || *line >= static_cast<int>(listedPrograms_.size())) {
    return std::nullopt;
  }
  return listedPrograms_[static_cast<size_t>(*line)];
}

bool LibraryViews::programLineMatches(int line, const FindMatches& matches) const {
  if (line < 0 || line >= static_cast<int>(listedPrograms_.size())) {
    return false;
  }
  const auto at = static_cast<size_t>(line);
  // In alphabetical order the line is the position in the stored names, so the very name shown
  // decides. In numerical order the program's indexed name does.
  return listedOrder_ == ListOrder::Alphabetical ? matches.entry(at)
                                                 : matches.program(listedPrograms_[at]);
}

bool LibraryViews::clickNode(std::optional<int> node) {
  // No node at all leaves the selection alone and gives false; a number outside the map clears it
  // and gives true.
  if (!node) {
    return false;
  }
  if (*node < 0 || *node >= static_cast<int>(protocols_.nodeMap.size())) {
    selected_.reset();
    return true;
  }
  const ProtocolNode& entry = protocols_.nodeMap[static_cast<size_t>(*node)];
  // A branch stands for no single variant, so clicking it clears the selection.
  if (entry.variant < 0 || variantOf(entry) == nullptr) {
    selected_.reset();
  } else {
    selected_ = entry;
  }
  return true;
}

const ProtocolVariant* LibraryViews::variantOf(const ProtocolNode& node) const {
  if (node.protocol < 0 || node.protocol >= static_cast<int>(protocols_.protocols.size()) ||
      node.variant < 0 || node.variant >= kVariantsPerProtocol) {
    return nullptr;
  }
  return &protocols_.protocols[static_cast<size_t>(node.protocol)]
              .variants[static_cast<size_t>(node.variant)];
}

const ElectrodeSet* LibraryViews::electrodesOf(const ProtocolNode& node) const {
  // The same range check serves the electrodes, which are indexed by the same protocol and
  // variant.
  if (variantOf(node) == nullptr) {
    return nullptr;
  }
  return &protocols_.protocols[static_cast<size_t>(node.protocol)]
              .electrodes[static_cast<size_t>(node.variant)];
}

std::span<const int32_t> LibraryViews::selectedPrograms() const {
  // The place is checked on each call, so a selection the table no longer covers gives an empty
  // span.
  const ProtocolVariant* variant = selected_ ? variantOf(*selected_) : nullptr;
  return variant != nullptr ? programsOf(*variant) : std::span<const int32_t>();
}

ProtocolDetails LibraryViews::protocolDetails(int widthPixels, int32_t charWidth) const {
  ProtocolDetails details;
  const ElectrodeSet* electrodes = selected_ ? electrodesOf(*selected_) : nullptr;
  // Without a valid selection the details stay at their defaults.
  if (electrodes == nullptr) {
    return details;
  }
  const int w = widthInCharacters(widthPixels, charWidth);
  for (int32_t n : selectedPrograms()) {
    const std::u16string* name = texts_.firstNameOf(n);
    details.programLines.push_back(format16("%3d ", n) + (name ? cutName(*name, w) : u"???") +
                                   timeOf(n));
  }
  details.hasVariant = true;
  // Electrode n is named by place n - 1; numbers outside 1 to 30 name nothing.
  details.electrodes = {placeOf(texts_.electrodeNames, int64_t{electrodes->inputA} - 1),
                        placeOf(texts_.electrodeNames, int64_t{electrodes->inputB} - 1),
                        placeOf(texts_.electrodeNames, int64_t{electrodes->outputC} - 1)};
  return details;
}

}  // namespace vamo
