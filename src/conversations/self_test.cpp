#include "conversations/self_test.h"

namespace vamo {

SelfTestOutcome TestButtonClick(SelfTestHost& host, ControlList& list, DownloadValues& values,
                                int32_t programCount) {
  if (!host.showSelfTestWarning()) {
    return SelfTestOutcome::Cancelled;
  }
  const ControlList composed = list;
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
  if (values.startPending) {
    list = composed;
    return SelfTestOutcome::NotStarted;
  }
  emptyList(list);
  host.runStatusDialog();
  list = composed;
  return SelfTestOutcome::Watched;
}

}  // namespace vamo
