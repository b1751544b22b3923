#include "editors/data_set_watch.h"

#include <algorithm>
#include <vector>

namespace {
std::vector<CDataSetWatcher*>& Watchers() {
  static std::vector<CDataSetWatcher*> watchers;
  return watchers;
}
}  // namespace

CDataSetWatcher::CDataSetWatcher() { Watchers().push_back(this); }

CDataSetWatcher::~CDataSetWatcher() { std::erase(Watchers(), this); }

void DataSetGone(const void* set) {
  // A watcher may end others (or itself) while it lets go: walk a copy and
  // skip those already gone.
  const std::vector<CDataSetWatcher*> now = Watchers();
  for (CDataSetWatcher* w : now)
    if (std::find(Watchers().begin(), Watchers().end(), w) != Watchers().end()) w->OnDataSetGone(set);
}
