#pragma once
// The object monitor's document: the entries of the installed object table
// "RSC/V9_ObjMon.tbl" (read when the window is set up), the groups' expanded
// states in [ObjectDictionaryExpand] of "Motiq.INI", and the list written as
// CSV by Save and Save as (the document stores nothing else; its
// serialisation reads and writes nothing).
//
// The table: line 1 a title; ";" first a comment; every other line TAB
// fields, one entry each, numbered from 1 in order. A group line (f0 the
// group index) has at least 3 fields, an entry line (f0 empty) at least 10:
// sub-index, name, minimum, maximum, unit, type, current value, initial value,
// attribute. Numbers take C's base prefixes. A table that cannot be read, has
// no line at all or a line of too few fields is refused with a message that
// names the file and the line; one with no entry gives an empty list.
//
// Threads: user-interface thread only (the transfers write entries' values on
// their worker while the user-interface thread waits for them).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/omn_data.h"
#include "platform/fw/doc.h"
#include "uikit/frames.h"

inline constexpr const char* kObjMonTable = "RSC/V9_ObjMon.tbl";
inline constexpr const char* kObjMonExpandSection = "ObjectDictionaryExpand";

using ObjMonEntries = std::vector<std::unique_ptr<CObjectMonitorData>>;

// The outcome of reading a table.
struct ObjMonTableResult {
  bool ok = false;
  int line = 0;  // the line at fault (from 1), 0 when the file itself is at fault
};

// The entries of a table's text; `expanded(group index)` gives a group's
// stored state. On a refusal `entries` is left empty.
ObjMonTableResult ObjMonParseTable(std::string_view text, const std::function<bool(unsigned)>& expanded,
                                   ObjMonEntries& entries);

class CObjectMonitorDoc : public fw::CDocument, public IFrameTitleSource {
  FW_DECLARE_DYNCREATE(CObjectMonitorDoc)
 public:
  CObjectMonitorDoc();
  ~CObjectMonitorDoc() override;

  ObjMonEntries m_Entries;

  // Replaces the entries by the table's; false with the message shown
  // (the file and the line at fault) when the table is refused.
  bool LoadTable();
  // Stores a group's state: 1 or 0 under "0x%04x" of the group index.
  void SaveExpand(unsigned group_index, bool expanded);
  // Writes the list as CSV; 1 written, 0 not created (12010 shown).
  int WriteCsv(const char* path);
  // The fixed window title.
  static std::string GetTitle();
  std::string GetFrameTitle() override { return GetTitle(); }

  void OnFileSave();
  void OnFileSaveAs();
  void DeleteContents() override;

  // The table's path in the program folder.
  static std::string TablePath();
  // Whether a group is stored expanded (absent: yes).
  static bool StoredExpanded(unsigned group_index);
};
