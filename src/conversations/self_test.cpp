#include "conversations/self_test.h"

namespace vamo {

SelfTestOutcome TestButtonClick(SelfTestHost& host, ControlList& list, DownloadValues& values,
                                int32_t programCount) {
  if (!host.showSelfTestWarning()) {
    return SelfTestOutcome::Cancelled;
  }
  // A program number no library program bears: the download image takes the built-in test step
  // for it.
  ControlItem& item = list.items[0];
  item.kind = kKindProgram;
  item.program = programCount + 1;
  item.seconds = kSelfTestSeconds;
  values.startItem = 0;
  list.count = 1;
  list.selected = 1;
  values.downloadMode = kSelfTestMode;

  host.runDownloadDialog();
  emptyList(list);
  if (values.startPending) {
    return SelfTestOutcome::NotStarted;
  }
  host.runStatusDialog();
  emptyList(list);
  return SelfTestOutcome::Watched;
}

}  // namespace vamo
