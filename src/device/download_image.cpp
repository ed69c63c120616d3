/*
 * Resolves the programs of a control list into two tables, the distinct steps and one-byte
 * references to them, and answers counts, checksums and load frames from that stored result.
 * buildImage has to come first: it gathers the steps, lets packCodes add the frequency bits under
 * the given correction, and only then replaces the three members. The const methods read those
 * members, so their results belong to the last list that was accepted. controlRequest decides
 * where control frames break, and frameCounts and loadRequests both step through it, which keeps
 * them in agreement.
 */
#include "device/download_image.h"

#include <algorithm>

namespace vamo {
namespace {

constexpr int kMaxCode = 4095;
constexpr int kStepsPerDecade = 680;
// Far beyond any code that survives the limit to 0..4095; keeps the conversion to int defined.
constexpr float kCodeStepLimit = 1.0e7f;

void orBit(uint8_t& byte, int bit, bool on) {
  if (on) {
    byte = static_cast<uint8_t>(byte | (1u << bit));
  }
}

}  // namespace

LibraryStep selfTestStep() {
  LibraryStep s;
  s.seconds = 240;
  // The fields packCodes fills are zero here: the low half of params[3], all of params[4] and
  // params[5], and the top two bits of params[6].
  s.params = {0x28, 0xF7, 0xF7, 0xF0, 0x00, 0x00, 0x35, 0xF5, 0xD8};
  s.pad = 0;
  s.frequency = 500;
  s.span = 0;
  return s;
}

// Each product, quotient and difference is a separate statement so that nothing is fused or
// kept wider than single precision; the device's codes depend on exactly these roundings.
int frequencyCode(float value, float factor) {
  const float scaled = factor * value;
  // n is the integer part of log10(scaled), found by the same multiplications that build p,
  // so exact powers of ten fall into their own decade; below 10 it is 0.
  int n = 0;
  float p = 1.0f;
  // The bound of 38 keeps p finite in single precision and ends the loop even if scaled is
  // infinite.
  while (n < 38 && p * 10.0f <= scaled) {
    p = p * 10.0f;
    ++n;
  }
  const float above = value - p;
  const float numerator = above * factor;
  const float stepWidth = 0.014f * p;
  float q = numerator / stepWidth;
  q = std::clamp(q, -kCodeStepLimit, kCodeStepLimit);
  // The conversion cuts toward zero, and the test below rounds up above one half. For 500 with
  // factor 1, p is 100, n is 2 and q is 400 / 1.4 = 285.7, so m becomes 286 and the code 1360 +
  // 286 = 1646. A value of 0 gives -71, which packCodes limits to 0.
  int m = static_cast<int>(q);
  const float fraction = q - static_cast<float>(m);
  if (fraction > 0.5f) {
    ++m;
  }
  return kStepsPerDecade * n + m;
}

float correctionFactor(uint8_t correction) {
  const float hundredths = static_cast<float>(100 - static_cast<int>(correction));
  return hundredths * 0.01f;
}

// Expects params whose code fields are still zero: bits are only ORed in, so a second call with
// another factor would mix two codes.
void packCodes(LibraryStep& step, float factor) {
  const float x = static_cast<float>(step.frequency);
  const float b = static_cast<float>(step.span);
  const float top = x + b;
  const int c = std::clamp(frequencyCode(x, factor), 0, kMaxCode);
  const int c2 = std::clamp(frequencyCode(top, factor), 0, kMaxCode);
  // The span is sent as the distance between the two codes in units of four, a half rounding up: a
  // distance of 5 gives 1, 6 and 7 give 2.
  const int d = c2 - c;
  const int r = d % 4;
  const int s = (d / 4 + ((r == 2 || r == 3) ? 1 : 0)) & 0x3FF;
  auto& p = step.params;
  // Least significant code bit first, at the most significant position of its field.
  for (int i = 0; i < 4; ++i) {
    // Code 1646 is 0x66E: its low four bits 1110 land reversed as 0111 in params[3], and its upper
    // eight, 0110 0110, read the same both ways in params[4].
    orBit(p[3], 3 - i, (c >> i) & 1);
  }
  for (int i = 4; i < 12; ++i) {
    orBit(p[4], 11 - i, (c >> i) & 1);
  }
  for (int i = 0; i < 8; ++i) {
    orBit(p[5], 7 - i, (s >> i) & 1);
  }
  for (int i = 8; i < 10; ++i) {
    orBit(p[6], 15 - i, (s >> i) & 1);
  }
}

// Must agree with what controlRecord fills in, because controlRequest copies just this many bytes
// of each record.
int recordLength(int32_t kind) {
  switch (kind) {
    case kKindProgram:
      return 9;
    case kKindPause:
      return 3;
    case kKindWait:
      return 1;
    default:
      return 0;
  }
}

std::array<uint8_t, 9> controlRecord(const ControlItem& item) {
  std::array<uint8_t, 9> r{};
  auto put16 = [&r](size_t at, int32_t v) {
    r[at] = static_cast<uint8_t>(v & 0xFF);
    r[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
  };
  r[0] = static_cast<uint8_t>(item.kind & 0xFF);
  if (item.kind == kKindProgram) {
    put16(1, item.program);
    put16(3, item.firstStep);
    put16(5, item.stepCount);
    put16(7, item.seconds);
  } else if (item.kind == kKindPause) {
    put16(1, item.seconds);
  }
  return r;
}

TherapyRecord therapyRecord(const LibraryStep& step) {
  TherapyRecord r{};
  const auto seconds = static_cast<uint16_t>(step.seconds);
  r[0] = static_cast<uint8_t>(seconds & 0xFF);
  r[1] = static_cast<uint8_t>(seconds >> 8);
  std::copy(step.params.begin(), step.params.end(), r.begin() + 2);
  r[11] = step.pad;
  return r;
}

ImageRefusal DownloadImage::buildImage(ControlList& list, const ProgramLibrary& library,
                                       uint8_t correction) {
  if (list.count < 0 || list.count > kMaxControlItems) {
    return ImageRefusal::TooLarge;
  }
  // The work goes into this copy and two local tables, so an early return has nothing to undo.
  ControlList built = list;
  std::vector<LibraryStep> therapies;
  std::vector<uint8_t> indexes;
  const int64_t tableSteps = static_cast<int64_t>(library.stepToUnique.size());

  ControlItem& first = built.items[0];
  // The number programCount + 1 selects the self test only as the sole item; in a longer list it
  // goes through library.program like any other.
  if (built.count == 1 && first.kind == kKindProgram && first.program == library.programCount + 1) {
    therapies.push_back(selfTestStep());
    indexes.push_back(0);
    first.firstStep = 0;
    first.stepCount = 1;
    first.seconds = therapies[0].seconds;
  } else {
    // Distinct step -> therapy number, -1 while the step has none.
    std::vector<int> therapyOf(static_cast<size_t>(library.uniqueStepCount()), -1);
    for (int i = 0; i < built.count; ++i) {
      ControlItem& item = built.items[static_cast<size_t>(i)];
      if (item.kind != kKindProgram) {
        continue;
      }
      const ProgramEntry* entry = library.program(item.program);
      if (entry == nullptr || entry->firstStep < 0 || entry->stepCount < 0 ||
          static_cast<int64_t>(entry->firstStep) + entry->stepCount > tableSteps) {
        return ImageRefusal::UnknownProgram;
      }
      if (entry->stepCount > kMaxStepsPerItem ||
          indexes.size() + static_cast<size_t>(entry->stepCount) >
              static_cast<size_t>(kMaxIndexes)) {
        return ImageRefusal::TooLarge;
      }
      item.firstStep = static_cast<int32_t>(indexes.size());
      item.stepCount = entry->stepCount;
      item.seconds = entry->seconds;
      for (int s = 0; s < entry->stepCount; ++s) {
        const int32_t u =
            library.stepToUnique[static_cast<size_t>(entry->firstStep) + static_cast<size_t>(s)];
        if (u < 0 || u >= library.uniqueStepCount()) {
          return ImageRefusal::UnknownProgram;
        }
        // A step that occurs again reuses its therapy number. Distinct steps 7, 3, 7 in one
        // program and 3, 9 in the next give the indexes 0, 1, 0, 1, 2 and three therapies, and the
        // second item's firstStep is 3.
        int& t = therapyOf[static_cast<size_t>(u)];
        if (t < 0) {
          // 256 therapies use the numbers 0 to 255, which is all that one index byte can hold.
          if (therapies.size() == static_cast<size_t>(kMaxTherapies)) {
            return ImageRefusal::TooLarge;
          }
          t = static_cast<int>(therapies.size());
          therapies.push_back(library.uniqueSteps[static_cast<size_t>(u)]);
        }
        indexes.push_back(static_cast<uint8_t>(t));
      }
    }
  }
  const float factor = correctionFactor(correction);
  // Codes go into the copied steps, once per distinct step; the library stays unpacked for a later
  // build with another correction.
  for (LibraryStep& step : therapies) {
    packCodes(step, factor);
  }

  list = built;
  list_ = built;
  therapies_ = std::move(therapies);
  indexes_ = std::move(indexes);
  return ImageRefusal::None;
}

// Adds whole field values, not record bytes: a pause of 300 seconds counts 300, not 44 + 1. The
// low 16 bits of the sum remain.
uint16_t DownloadImage::controlChecksum() const {
  uint32_t sum = 0;
  for (int i = 0; i < list_.count; ++i) {
    const ControlItem& item = list_.items[static_cast<size_t>(i)];
    sum += static_cast<uint32_t>(item.kind);
    if (item.kind == kKindProgram) {
      sum += static_cast<uint32_t>(item.program) + static_cast<uint32_t>(item.firstStep) +
             static_cast<uint32_t>(item.stepCount) + static_cast<uint32_t>(item.seconds);
    } else if (item.kind == kKindPause) {
      sum += static_cast<uint32_t>(item.seconds);
    }
  }
  return static_cast<uint16_t>(sum);
}

uint16_t DownloadImage::indexChecksum() const {
  uint32_t sum = 0;
  for (uint8_t e : indexes_) {
    sum += e;
  }
  return static_cast<uint16_t>(sum);
}

// The device sums the first record only, nine params bytes without the pad, once per record.
uint16_t DownloadImage::therapyChecksum() const {
  if (therapies_.empty()) {
    return 0;
  }
  const LibraryStep& first = therapies_.front();
  // The params already carry their packed codes: with correction 0 the self-test step gives 240 +
  // 1397 = 1637.
  int32_t one = first.seconds;
  for (uint8_t b : first.params) {
    one += b;
  }
  return static_cast<uint16_t>(static_cast<uint32_t>(one) * static_cast<uint32_t>(therapyCount()));
}

FrameCounts DownloadImage::frameCounts() const {
  FrameCounts counts;
  int item = 0;
  do {
    // item goes in by value as the start and by reference as nextItem, so each call moves it on.
    // No record is longer than 9 bytes, so a frame takes at least one remaining item and the loop
    // ends. An empty list still counts one control frame.
    controlRequest(item, item);
    ++counts.control;
  } while (item < list_.count);
  counts.index =
      (indexCount() + static_cast<int>(kIndexesPerFrame) - 1) / static_cast<int>(kIndexesPerFrame);
  counts.therapy = (therapyCount() + static_cast<int>(kTherapiesPerFrame) - 1) /
                   static_cast<int>(kTherapiesPerFrame);
  return counts;
}

Request DownloadImage::infoHeadRequest(uint8_t downloadMode) const {
  return buildLoadInfoHead(itemCount(), indexCount(), therapyCount(), downloadMode);
}

Request DownloadImage::controlRequest(int firstItem, int& nextItem) const {
  std::array<uint8_t, kMaxControlFrameBytes> records{};
  size_t used = 0;
  int item = std::clamp(firstItem, 0, list_.count);
  const int start = item;
  for (; item < list_.count; ++item) {
    const ControlItem& c = list_.items[static_cast<size_t>(item)];
    const auto length = static_cast<size_t>(recordLength(c.kind));
    // Records aren't split: six program records use 54 bytes, a seventh would need 63 and opens
    // the next frame, while a pause of 3 still fits.
    if (used + length > kMaxControlFrameBytes) {
      break;
    }
    const auto record = controlRecord(c);
    std::copy_n(record.begin(), length, records.begin() + used);
    used += length;
  }
  nextItem = item;
  return buildLoadControl(start, std::span<const uint8_t>(records.data(), used));
}

Request DownloadImage::indexRequest(int chunk) const {
  const size_t from = static_cast<size_t>(std::max(chunk, 0)) * kIndexesPerFrame;
  const size_t to = std::min(indexes_.size(), from + kIndexesPerFrame);
  std::span<const uint8_t> entries;
  // A chunk behind the end leaves entries empty; without this test, to - from could wrap around.
  if (from < to) {
    entries = std::span<const uint8_t>(indexes_).subspan(from, to - from);
  }
  return buildLoadIndexs(chunk, entries);
}

Request DownloadImage::therapyRequest(int chunk) const {
  std::array<TherapyRecord, kTherapiesPerFrame> records{};
  const size_t from = static_cast<size_t>(std::max(chunk, 0)) * kTherapiesPerFrame;
  size_t n = 0;
  for (size_t t = from; t < therapies_.size() && n < kTherapiesPerFrame; ++t, ++n) {
    records[n] = therapyRecord(therapies_[t]);
  }
  return buildLoadTherapies(chunk, std::span<const TherapyRecord>(records.data(), n));
}

std::vector<Request> DownloadImage::loadRequests(uint8_t downloadMode) const {
  std::vector<Request> requests{infoHeadRequest(downloadMode)};
  // frameCounts cuts the list just as the loop below does, so after counts.control calls item has
  // reached the end of the list.
  const FrameCounts counts = frameCounts();
  int item = 0;
  for (int k = 0; k < counts.control; ++k) {
    requests.push_back(controlRequest(item, item));
  }
  for (int k = 0; k < counts.index; ++k) {
    requests.push_back(indexRequest(k));
  }
  for (int k = 0; k < counts.therapy; ++k) {
    requests.push_back(therapyRequest(k));
  }
  return requests;
}

}  // namespace vamo
