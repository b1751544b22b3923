#pragma once
// Windows that outlive the dialog that opened them and keep a document's data
// set (the compare result windows; the information window may too) watch the
// set's life: a set that goes tells every watcher, which then lets go of it.
// The parameter set tells from its destructor; another set kind calls
// DataSetGone where it ends.
//
// Threads: user-interface thread only.

class CDataSetWatcher {
 public:
  CDataSetWatcher();
  virtual ~CDataSetWatcher();
  CDataSetWatcher(const CDataSetWatcher&) = delete;
  CDataSetWatcher& operator=(const CDataSetWatcher&) = delete;

  // `set` is about to go; a watcher that keeps it lets go.
  virtual void OnDataSetGone(const void* set) = 0;
};

// Tells every watcher that `set` goes.
void DataSetGone(const void* set);
