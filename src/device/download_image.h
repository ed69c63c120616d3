#pragma once
// The download image: the control list turned into control records, the index table and the
// therapy table with packed frequency codes, the three checksums the device reports back, and
// the cutting of it all into load frames.
#include <cstdint>
#include <span>
#include <vector>

#include "compose/control_list.h"
#include "device/device_report.h"
#include "device/frames.h"
#include "format/program_library.h"

namespace vamo {

inline constexpr int kMaxTherapies = 256;
inline constexpr int kMaxIndexes = 1024;
inline constexpr int kMaxStepsPerItem = 128;
inline constexpr uint8_t kDownloadModeProgram = 'P';
inline constexpr uint8_t kDownloadModeSelfTest = 'X';

// The device's built-in test step, loaded in place of library steps for the self test.
LibraryStep selfTestStep();

// Why a control list can't be downloaded; the value is the number of the message that says so.
enum class ImageRefusal {
  None = 0,
  TooLarge = 8,        // more than 128 steps in an item, 1024 index entries or 256 therapies
  UnknownProgram = 9,  // a program number outside the library, or steps outside its table
};

struct FrameCounts {
  int control = 0;
  int index = 0;
  int therapy = 0;
  int total() const { return control + index + therapy; }
};

// The 12-bit logarithmic code of a frequency, 680 steps a decade, in single precision.
int frequencyCode(float value, float factor);
// f = (100 - correction) x 0.01 in single precision.
float correctionFactor(uint8_t correction);
// ORs the frequency and span codes of the step into its params.
void packCodes(LibraryStep& step, float factor);
// 9, 3 or 1 bytes for 'P', 'T', 'W'; 0 for any other kind (such an item sends no record).
int recordLength(int32_t kind);
// The item's control record; recordLength(kind) bytes are meaningful.
std::array<uint8_t, 9> controlRecord(const ControlItem& item);
TherapyRecord therapyRecord(const LibraryStep& step);

class DownloadImage {
 public:
  // Builds the image of the list; on success writes firstStep, stepCount and seconds of every
  // program item into the list. A refusal leaves list and image as they were.
  ImageRefusal buildImage(ControlList& list, const ProgramLibrary& library, uint8_t correction);

  const ControlList& controlList() const { return list_; }
  const std::vector<LibraryStep>& therapyTable() const { return therapies_; }
  const std::vector<uint8_t>& indexTable() const { return indexes_; }
  int itemCount() const { return list_.count; }
  int indexCount() const { return static_cast<int>(indexes_.size()); }
  int therapyCount() const { return static_cast<int>(therapies_.size()); }

  uint16_t controlChecksum() const;
  uint16_t indexChecksum() const;
  uint16_t therapyChecksum() const;
  FrameCounts frameCounts() const;

  Request infoHeadRequest(uint8_t downloadMode) const;
  // The frame of whole records from firstItem while they fit into 60 bytes; nextItem is the
  // first item it did not take (count when it took the last).
  Request controlRequest(int firstItem, int& nextItem) const;
  Request indexRequest(int chunk) const;
  Request therapyRequest(int chunk) const;
  // Every load frame of a download in order: info head, control, index, therapy frames.
  std::vector<Request> loadRequests(uint8_t downloadMode) const;

 private:
  ControlList list_;
  std::vector<LibraryStep> therapies_;
  std::vector<uint8_t> indexes_;
};

}  // namespace vamo
