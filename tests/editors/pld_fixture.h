#pragma once
// Positioning windows as the shell opens them: the main frame of the
// parameter window tests, the two positioning templates with a view the test
// names, the installed initial-data tables, the application's initial values
// and M-code column switch, and an emulated amplifier that holds the layout
// and answers its decimal-point settings.
#include <filesystem>
#include <string>

#include "editors/pld_edit_doc.h"
#include "editors/pld_edit_view.h"
#include "emulator/handlers.h"
#include "link/positioning/positioning_file.h"
#include "shell/motiq_app.h"
#include "tests/editors/editor_window_fixture.h"
#include "tests/support/test_paths.h"
#include "uikit/frames.h"

class PldWindowTest : public PrmWindowTest {
 protected:
  void SetUp() override {
    PrmWindowTest::SetUp();
    namespace fs = std::filesystem;
    for (const char* name : {"PLD_TMP.TBL", "PLD_LIN.TBL", "PLD_LINS.TBL", "PVD_TMP.TBL"})
      fs::copy_file(fs::path(v9test::BinDir()) / name, Path(name));
    srvUieSetAppServices({[this](const char* ext) -> fw::CDocTemplate* {
                            const std::string e = ext ? ext : "";
                            return e == ".V9V" ? tq_tmpl_ : e == ".V9L" ? pld_tmpl_ : nullptr;
                          },
                          [this](fw::CDocument*) { return save_path_; }, &RunFileCloseDlg,
                          [](int n, SPrdPld_Data* rec) { return V9::theApp.getPosInitialValueData(n, rec); },
                          [](int n, SPrdPldTq_Data* rec) { return V9::theApp.getPosInitialValueDataTq(n, rec); },
                          [this] { return display_mcode_; }});
    HoldLayout(1);
    AnswerDecimals();
  }
  void TearDown() override {
    for (fw::CMultiDocTemplate* t : {pld_tmpl_, tq_tmpl_})
      if (t) t->CloseAllDocuments(false);
    PrmWindowTest::TearDown();
  }

  // Both templates with these views (the second's view defaults to the first's).
  void UsePldTemplates(const fw::CRuntimeClass* view, const fw::CRuntimeClass* frame,
                       const fw::CRuntimeClass* tq_view = nullptr) {
    pld_tmpl_ = new fw::CMultiDocTemplate(mqd9::IDR_PLD_DOC, FW_RUNTIME_CLASS(CPldEditDoc), frame, view);
    tq_tmpl_ = new fw::CMultiDocTemplate(mqd9::IDR_PLDTQ_DOC, FW_RUNTIME_CLASS(CPldTqEditDoc), frame,
                                         tq_view ? tq_view : view);
    fw::AfxGetApp()->AddDocTemplate(pld_tmpl_);
    fw::AfxGetApp()->AddDocTemplate(tq_tmpl_);
  }
  fw::CMultiDocTemplate* Template(int layout) const { return layout == 1 ? pld_tmpl_ : tq_tmpl_; }

  // The setup file's model kind picks the initial data: LIN the first
  // layout's, VEL the second's; the link is a serial line (medium 1).
  void HoldLayout(int layout) {
    layout_ = layout;
    Write("V9_SERVO.SET", std::string("SERVO\ncaption\n") + (layout == 1 ? "LIN" : "VEL") +
                              ",COM1,38400,1,1000,8,2,0,0\n\n0,1,0\n1\n0\n1,254,0,0\n\n\n0\n0\n");
    Amp().UpdateState([layout](emu::AmpState& s) {
      s.ConditionByte(qli_rec::kCondModelKind) = static_cast<std::uint8_t>(layout == 1 ? 2 : 0);
      s.ConditionByte(qli_rec::kCondAmpKind) = static_cast<std::uint8_t>(layout == 1 ? 1 : 0);
      s.ConditionByte(qli_rec::kCondOptionBits) = 0;
    });
  }
  // The amplifier's stop-position and stop-timer decimals (parameters "SS"
  // and "S2": group 2, numbers 1 and 2).
  void AnswerDecimals() {
    Amp().SetHandler(emu::kCmdRead, 0x22, 0x00, [this](emu::AmpState&, const emu::Request& r, emu::AnswerBody& b) {
      b.data.assign(emu::WantedData(r), 0);
      if (b.data.size() < 6) return;
      if (r.adr_mid() == 0x01) b.data[5] = static_cast<std::uint8_t>(pos_decimals_);
      if (r.adr_mid() == 0x02) b.data[5] = static_cast<std::uint8_t>(timer_decimals_);
    });
  }

  // The amplifier takes what this set holds: its decimals and interface type.
  void AmpTakes(const CPldDataSetBase& set) {
    pos_decimals_ = set.StopPosDecimals();
    timer_decimals_ = set.StopTimerDecimals();
    int type = 0;
    if (const auto* s1 = dynamic_cast<const CPldDataSet*>(&set)) type = s1->GetRecord().AmpCode13;
    if (const auto* s2 = dynamic_cast<const CPldTqDataSet*>(&set)) type = s2->GetRecord().AmpCode13;
    Amp().UpdateState(
        [type](emu::AmpState& s) { s.ConditionByte(qli_rec::kCondAmpKind) = static_cast<std::uint8_t>(type); });
  }

  CPldEditDocBase* NewPld(int layout, int station = -1) {
    if (station >= 0) RunDialogs();
    gnNewDocStation = station;
    auto* doc = static_cast<CPldEditDocBase*>(Template(layout)->OpenDocumentFile(nullptr));
    gnNewDocStation = -1;
    return doc;
  }
  // The document's positioning view, once its first refill has run.
  CPldEditViewBase* ViewOf(CPldEditDocBase* doc) {
    CPldEditViewBase* found = nullptr;
    for (fw::CView* v : doc ? doc->GetViews() : std::vector<fw::CView*>{})
      if (auto* view = dynamic_cast<CPldEditViewBase*>(v)) found = view;
    Session().Pump();
    return found;
  }
  CPldEditDocBase* OpenPld(int layout, const std::string& path) {
    return static_cast<CPldEditDocBase*>(Template(layout)->OpenDocumentFile(path.c_str()));
  }
  int PldDocuments(int layout) const { return static_cast<int>(Template(layout)->GetDocuments().size()); }

  // Texts of the message boxes shown so far.
  std::vector<std::string> BoxTexts() {
    std::vector<std::string> out;
    for (const auto& b : Session().backend().Boxes()) out.push_back(b.text);
    return out;
  }
  bool BoxShown(int text_id) {
    const std::string want = fw::LoadString(static_cast<fw::UINT>(text_id));
    for (const auto& t : BoxTexts())
      if (t == want) return true;
    return false;
  }

  fw::CMultiDocTemplate* pld_tmpl_ = nullptr;
  fw::CMultiDocTemplate* tq_tmpl_ = nullptr;
  bool display_mcode_ = false;
  int layout_ = 1;
  int pos_decimals_ = 2;
  int timer_decimals_ = 0;
};

// A test run once per layout (its parameter: 1 the first layout, 2 the
// second) in the real windows, a new file closing without being asked to save.
class PldLayoutTest : public PldWindowTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    PldWindowTest::SetUp();
    UsePldTemplates(FW_RUNTIME_CLASS(CPldEditView), FW_RUNTIME_CLASS(CChildFrame), FW_RUNTIME_CLASS(CPldTqEditView));
    HoldLayout(GetParam());
    Settings("NewFileNeedSave=0\n");
  }
  int Layout() const { return GetParam(); }

  CPldEditDocBase* doc_ = nullptr;
  CPldEditViewBase* view_ = nullptr;
};

