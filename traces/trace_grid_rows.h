#pragma once
// The channel grid's rows as both trace windows fill and edit them: the
// texts and grey cells of a row, the preparation of a cell's editor (lists,
// spin ranges; the cells of what is recorded refused while a trace runs and
// asking first while one is held), and storing an accepted text into the
// configuration (one analogue trigger at most, levels and positions clamped,
// Div and position into the header's and the reference's copies). The window
// gives its grid, tables, state and the steps that follow a change.
#include <functional>
#include <string>
#include <vector>

#include "traces/trace_state.h"
#include "traces/trace_tables.h"
#include "uikit/editable_grid.h"

struct STraceGridHost {
  CEditableGrid& grid;
  const CTraceChannelTables& tables;
  STrace_Data& trace;
  int rows;
  bool running;
  bool reference;  // a reference trace is shown: Div and position go to its copies too
  std::function<bool()> confirmClear;
  std::function<void()> displayChanged;   // a shown flag, Div or position changed
  std::function<void()> settingChanged;   // what is recorded changed
  std::function<void(int, int)> refill;   // the grid again, with this current cell
};

void TraceGridRowTexts(const STraceGridHost& host, int row, std::vector<std::string>& cells, std::vector<bool>& grey);
bool TraceGridPrepare(const STraceGridHost& host, fw::CWnd* editor, CUnsignedSpinButtonCtrl* spin);
void TraceGridCommit(const STraceGridHost& host, const std::string& text);
