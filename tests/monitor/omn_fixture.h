#pragma once
// The object monitor in a window of its own: a private program folder with
// the installed object table, the language modules, the headless backend, an
// MDI main window, the object monitor's template, and the emulated amplifier
// behind the real link, a station of interface kind 2 (it has the object
// dictionary). Progress dialogs run to their ends unless a test says else.
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "monitor/omn_view.h"
#include "onc/onc_manager.h"
#include "platform/fw/app.h"
#include "platform/fw/dialog.h"
#include "platform/fw/doctemplate.h"
#include "platform/fw/frame.h"
#include "platform/fw/headless.h"
#include "platform/fw/input.h"
#include "platform/fw/resources.h"
#include "platform/ocx/grid.h"
#include "platform/win/module.h"
#include "resources/mqd9/ids.h"
#include "tests/support/mdi_program.h"
#include "tests/support/test_paths.h"
#include "tests/trace/engine/trace_fixture.h"
#include "uikit/app_services.h"
#include "uikit/frames.h"

class ObjMonTest : public TraceTest, protected v9test::MdiProgram {
 protected:
  void SetUp() override {
    TraceTest::SetUp();
    ocx::RegisterGridControl();
    namespace fs = std::filesystem;
    const fs::path bin(v9test::BinDir());
    fs::copy_file(bin / "RSC/V9_ObjMon.tbl", Path("RSC/V9_ObjMon.tbl"), fs::copy_options::overwrite_existing);
    for (const char* clip : {"pc2amp.avi", "amp2pc.avi"}) fs::copy_file(bin / clip, Path(clip));
    session_ = std::make_unique<fw::TestSession>();
    tmpl_ = new fw::CMultiDocTemplate(mqd9::IDR_OBJMON_DOC, FW_RUNTIME_CLASS(CObjectMonitorDoc),
                                      FW_RUNTIME_CLASS(CChildFrame), FW_RUNTIME_CLASS(CObjectMonitorView));
    ASSERT_TRUE(StartProgram({"Test", "main", fw::CRect(0, 0, 1100, 760)}, {tmpl_}));
    SetInterfaceKind(2);
    gwCommActivity = 0;
    Backend().OnModal(mqd9::IDD_PROGRESS, [this](fw::CWnd& d) { RunProgress(d); });
  }

  void TearDown() override {
    CloseMainWindow();
    session_.reset();
    EndProgram();
    gwCommActivity = 0;
    TraceTest::TearDown();
  }

  static void SetInterfaceKind(std::uint8_t kind) {
    Amp().UpdateState([kind](emu::AmpState& s) { s.sys_condition[11] = kind; });
  }

  // What a progress dialog does: the worker runs until the dialog closes;
  // with `cancel_progress_` the user presses Cancel first.
  void RunProgress(fw::CWnd& d) {
    auto& dlg = static_cast<fw::CDialog&>(d);
    Backend().OnModal(mqd9::IDD_PROGRESS, [this](fw::CWnd& next) { RunProgress(next); });  // the next one too
    ++progress_runs_;
    comm_bit_seen_ = (gwCommActivity & CObjectMonitorView::kCommBit) != 0;
    if (cancel_progress_) fw::input::Click(&dlg, fw::IDCANCEL);
    EXPECT_TRUE(session_->PumpUntil([&] {
      session_->RunFor(400);
      return !dlg.ContinueModal();
    }));
  }

  // A new object-monitor window: its view, or null when it closed again.
  CObjectMonitorView* Open() {
    doc_ = dynamic_cast<CObjectMonitorDoc*>(tmpl_->OpenDocumentFile(nullptr));
    session_->Pump();
    if (!doc_ || tmpl_->GetDocuments().empty()) {
      doc_ = nullptr;
      return nullptr;
    }
    return dynamic_cast<CObjectMonitorView*>(doc_->GetFirstView());
  }
  bool WindowOpen() const { return !tmpl_->GetDocuments().empty(); }

  // The grid row of an object (0 when the table has none).
  int RowOf(std::uint16_t index, std::uint8_t sub) const {
    if (!doc_) return 0;
    for (const auto& e : doc_->m_Entries)
      if (e->index == index && e->subIndex == sub) return e->row;
    return 0;
  }
  static std::string Cell(CEditableGrid& g, int row, int col) { return g.GetTextMatrix(row, col); }
  // A press on a cell of the object grid: the current cell moves there (by
  // column 3 of its row, which folds nothing), then the press ends.
  void Press(CObjectMonitorView* v, int row, int col, bool end = true) {
    CEditableGrid& g = v->m_wndObjectGrid;
    g.SetCol(3);
    g.SetRow(row);
    g.SetCol(col);
    if (end) v->OnGridClick();
  }
  void Select(CObjectMonitorView* v, int row) { Press(v, row, 3); }
  // Types a value into the edit grid's cell and ends the edit.
  void TypeValue(CObjectMonitorView* v, const std::string& text, bool commit = true) {
    CEditableGrid& g = v->m_wndEditGrid;
    g.SetRow(1);
    g.SetCol(CObjectMonitorView::kEditValueColumn);
    g.BeginEdit();
    ASSERT_TRUE(g.m_bEditing);
    g.m_wndEdit.SetWindowText(text.c_str());
    if (commit) g.EndEdit();
  }
  std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const auto& b : Backend().Boxes()) texts.push_back(b.text);
    return texts;
  }
  static std::string Text(int id) { return fw::LoadString(static_cast<fw::UINT>(id)); }

  fw::HeadlessBackend& Backend() { return session_->backend(); }

  std::unique_ptr<fw::TestSession> session_;
  fw::CMultiDocTemplate* tmpl_ = nullptr;
  CObjectMonitorDoc* doc_ = nullptr;
  bool cancel_progress_ = false;
  int progress_runs_ = 0;
  bool comm_bit_seen_ = false;
};
