// The fine-tuning window's form: the enabling by step, the debug mode, the
// lists and hints, the pattern edits' exchange, the frame fit, and the
// actions' refusals and small paths against the emulated amplifier.
#include <filesystem>

#include "platform/fw/filedialog.h"
#include "platform/fw/msgbox.h"
#include "tests/analysis/fine_tune_fixture.h"
#include "uikit/ddx_format.h"
#include "uikit/uie_settings.h"

namespace {

using namespace mqd9;

TEST_F(FineTuneViewTest, ControlsFollowTheStep) {
  // on[step] is the wanted state at steps 0 to 6. IDC_FT_GO's row is 1 at index 3 alone, the one
  // step where IDC_FT_START_STOP is off while IDC_FT_ADJUST is on.
  struct Row {
    int id;
    int on[7];
  } rows[] = {
      {IDC_FT_START_STOP, {1, 1, 1, 0, 1, 0, 1}},     {IDC_FT_TORQUE, {1, 0, 1, 0, 1, 0, 1}},
      {IDC_FT_STROKE_SPIN, {1, 0, 1, 0, 1, 0, 1}},    {IDC_FT_DISTURBANCE, {1, 0, 1, 0, 1, 0, 1}},
      {IDC_FT_SETTLING, {0, 0, 1, 0, 1, 0, 1}},       {IDC_FT_DWELL_TIME, {0, 0, 1, 0, 1, 0, 1}},
      {IDC_FT_WRITE_PATTERN, {0, 0, 1, 0, 1, 0, 1}},  {IDC_FT_RECOMMEND_AGAIN, {0, 0, 1, 0, 1, 0, 1}},
      {IDC_FT_ADJUST, {0, 0, 1, 1, 1, 0, 1}},         {IDC_FT_WRITE_RESULTS, {0, 0, 0, 0, 1, 1, 0}},
      {IDC_FT_GO, {0, 0, 0, 1, 0, 0, 0}},
  };
  CFineTuneView* v = Open();
  ASSERT_NE(v, nullptr);
  for (int step = 0; step <= 6; ++step) {
    // The step is set straight on the document and no action runs, so the controls have to follow
    // the step number alone, in whatever order the steps come.
    doc_->SetStep(step);
    for (const Row& r : rows) EXPECT_EQ(Enabled(v, r.id), r.on[step] != 0) << "step " << step << " control " << r.id;
  }
}

TEST_F(FineTuneViewTest, DebugControlsOnlyWithTheDebugSetting) {
  struct Case {
    const char* settings;
    bool debug;
  } cases[] = {{"", false}, {"[Motiq]\nFTTest=1\n", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    // The settings have to be in place before the window opens, and closing the document at the
    // end of each pass gives the next case a fresh window.
    Settings(c.settings);
    CFineTuneView* v = Open();
    ASSERT_NE(v, nullptr);
    for (int id : {IDC_FT_MODE_GROUP, IDC_FT_MODE_NORMAL, IDC_FT_MODE_UP_DOWN})
      EXPECT_EQ(v->GetDlgItem(id)->IsWindowVisible(), c.debug) << id;
    for (int id : {IDC_FT_FILE_INPUT, IDC_FT_STEP_MODE, IDC_FT_GO, IDC_FT_RECOMMEND_AGAIN, IDC_FT_DISTURBANCE})
      EXPECT_EQ(v->GetDlgItem(id)->IsWindowVisible(), c.debug) << id;
    // The mode radio is checked for enabling as well as for visibility, since a radio that shows
    // but is disabled would leave the mode fixed.
    EXPECT_EQ(Enabled(v, IDC_FT_MODE_NORMAL), c.debug);
    doc_->OnCloseDocument();
  }
}

// [FTColor]: the keys of the spectra's colours, their defaults for missing keys.
TEST_F(FineTuneViewTest, GraphColoursFromTheFTColorSection) {
  namespace g = ocx::graph;
  // The order matters: a key's position here is also its index into defaults and the source of its
  // test value.
  const std::pair<fw::DISPID, const char*> keys[] = {
      {g::kBackColor, "BackColor"},          {g::kGridKindX, "X_Grid_Kind"},
      {g::kGridThicknessX, "X_Grid_Thickness"}, {g::kGridColorX, "X_Grid_Color"},
      {g::kGridKindY, "Y_Grid_Kind"},        {g::kGridThicknessY, "Y_Grid_Thickness"},
      {g::kGridColorY, "Y_Grid_Color"},      {g::kVCursorKindA, "Cur_Kind"},
      {g::kVCursorThicknessA, "Cur_Thickness"}, {g::kVCursorColorA, "Cur_Color"},
      {g::kLineKind[0], "Ch1_Kind"},         {g::kLineThickness[0], "Ch1_Thickness"},
      {g::kLineColor[0], "Ch1_Color"},       {g::kLineKind[1], "Ch2_Kind"},
      {g::kLineThickness[1], "Ch2_Thickness"}, {g::kLineColor[1], "Ch2_Color"},
  };
  // Same order as keys, so defaults[3] is X_Grid_Color and defaults[15] is Ch2_Color. Colours hold
  // red in the low byte, which makes 0x00FFFF yellow.
  const std::int32_t defaults[] = {0, 0, 1, 0x338008, 0, 1, 0x338008, 0, 1, 0xFFFFFF, 0, 1, 0x00FF00, 0, 1, 0x00FFFF};
  // Each key its own value, so that a key read into the wrong property shows.
  std::string section = "[FTColor]\n";
  // Key k is given 100 + k, so BackColor gets 100 and Ch2_Color, the last of the sixteen, gets
  // 115. None of these equals a default, so a key that is not read shows too.
  for (std::size_t k = 0; k < std::size(keys); ++k)
    section += std::string(keys[k].second) + "=" + std::to_string(100 + k) + "\n";
  const struct Case {
    const char* name;
    std::string settings;
    bool set;
  } cases[] = {{"no section", "", false}, {"every key", section, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings(c.settings);
    CFineTuneView* v = Open();
    ASSERT_NE(v, nullptr);
    for (std::size_t k = 0; k < std::size(keys); ++k)
      EXPECT_EQ(v->m_Graph.GetProperty(keys[k].first).ToLong(), c.set ? 100 + static_cast<int>(k) : defaults[k])
          << keys[k].second;
    doc_->OnCloseDocument();
  }
}

TEST_F(FineTuneViewTest, FreshWindowShowsEmptyRowsAndTheDocumentsValues) {
  CFineTuneView* v = Open();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->m_lstRecommend.GetItemCount(), CFineTuneDoc::kRecommendRows);
  EXPECT_EQ(v->m_lstResult.GetItemCount(), CFineTuneDoc::kResultRows);
  EXPECT_EQ(v->m_lstRecommend.GetColumnCount(), 4);
  EXPECT_EQ(v->m_lstRecommend.GetColumnWidth(1), 384);
  EXPECT_EQ(v->m_lstRecommend.GetItemText(0, 0), "PA1_13");
  // The first recommendation row is selected as soon as the window opens, without a click.
  EXPECT_NE(v->m_lstRecommend.GetItemState(0, fw::LVIS_SELECTED), 0u);
  EXPECT_EQ(v->m_lstResult.GetItemText(2, 0), "PA1_56");
  EXPECT_EQ(v->GetDlgItemText(IDC_FT_TORQUE), "50");
  EXPECT_EQ(v->GetDlgItemText(IDC_FT_STROKE), "3");
  EXPECT_EQ(v->m_sldSettling.GetPos(), 5);
  EXPECT_EQ(v->m_strAdjustPrefix, "調整");
  // A setter's hint writes the clamped value back.
  doc_->SetExciteTorque(500);
  // 500 is above the limit, so the document keeps 200 and the edit has to show that instead of the
  // number passed in.
  EXPECT_EQ(v->GetDlgItemText(IDC_FT_TORQUE), "200");
  doc_->SetSettlingLevel(8);
  EXPECT_EQ(v->m_sldSettling.GetPos(), 8);
  EXPECT_EQ(v->m_nDisplayCount, 0);
}

TEST_F(FineTuneViewTest, PatternEditThatHoldsNoNumberKeepsTheValue) {
  CFineTuneView* v = Open();
  ASSERT_NE(v, nullptr);
  // The pattern edits are enabled only from the analysed step on, so the step is set by hand to
  // save running an analysis.
  doc_->SetStep(FTSTEP_ANALYSED);
  // This maximum is what turns the third case's 500 into 100; 7.25 lies below it and passes
  // unchanged.
  doc_->m_Pattern[2].maximum = 100;
  doc_->SetStroke(2.5);
  // The text shown for 2.5 is kept so that every case can start from the same picture.
  const std::string shown = v->GetDlgItemText(IDC_FT_PATTERN_STROKE);
  struct Case {
    const char* text;
    double want;
    bool prompt;
  } cases[] = {{"abc", 2.5, true}, {"7.25", 7.25, false}, {"500", 100, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Backend().ClearBoxes();
    fw::input::SetFocus(v->GetDlgItem(IDC_FT_PATTERN_STROKE));
    v->SetDlgItemText(IDC_FT_PATTERN_STROKE, c.text);
    // Moving the focus to another control is what makes the view read the edit; setting the text
    // alone would not test the exchange.
    fw::input::SetFocus(v->GetDlgItem(IDC_FT_TORQUE));
    EXPECT_DOUBLE_EQ(doc_->m_Pattern[2].value, c.want);
    // Text that is no number brings up one box and leaves 2.5 in the document, while a number
    // above the maximum is clamped without a box.
    EXPECT_EQ(BoxTexts().size(), c.prompt ? 1u : 0u);
    if (c.prompt) {
      EXPECT_EQ(BoxTexts()[0], Text(fw::AFX_IDP_PARSE_REAL));
    }
    // Text and value are both put back, or the next case would start from this one's result and
    // "keeps the value" would prove nothing.
    v->SetDlgItemText(IDC_FT_PATTERN_STROKE, shown.c_str());
    doc_->SetStroke(2.5);
  }
}

TEST_F(FineTuneViewTest, FrameFitsTheMainWindowsArea) {
  CFineTuneView* v = Open();
  ASSERT_NE(v, nullptr);
  fw::CFrameWnd* frame = v->GetParentFrame();
  fw::CWnd* area = main_->GetMDIClient();
  ASSERT_NE(area, nullptr);
  // Measured before any move: the width and height from here size the frame in every case below.
  const fw::CRect fitted = frame->GetWindowRect();
  // The frame fits the form exactly.
  EXPECT_EQ(v->GetClientRect().Width(), 718 * 3 / 2);
  // The form's client area therefore comes to 1077 by 630 pixels.
  EXPECT_EQ(v->GetClientRect().Height(), 420 * 3 / 2);
  const int w = fitted.Width(), h = fitted.Height();
  struct Case {
    const char* name;
    int main_w, main_h;  // the main window
    int x, y;            // where the frame stands before
    fw::CRect want;      // in the area's coordinates; empty: the whole area
  } cases[] = {
      {"fits where it is", 1400, 900, 10, 20, fw::CRect(10, 20, 10 + w, 20 + h)},
      {"fits only at the origin", 1400, 900, 600, 400, fw::CRect(0, 0, w, h)},
      {"larger than the area", 700, 500, 30, 30, fw::CRect()},
  };
  // With a client width of 1077, a frame at x = 600 would reach beyond 1677, past the 1400 wide
  // main window, yet it fits from x = 0. A main window 700 wide cannot hold it at all, so there
  // the frame takes the whole area.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    main_->MoveWindow(0, 0, c.main_w, c.main_h);
    frame->MoveWindow(c.x, c.y, w, h);
    v->FitParentFrame();
    fw::CRect got = frame->GetWindowRect();
    // GetWindowRect gives screen coordinates, while the wanted rectangles are relative to the
    // area.
    area->ScreenToClient(&got);
    // The area is asked for its size only now, because it changes with the main window moved
    // above.
    const fw::CRect want = c.want.IsRectEmpty() ? area->GetClientRect() : c.want;
    EXPECT_EQ(got, want);
  }
}

TEST_F(FineTuneViewTest, StartCheckRefusesWhileAnotherFunctionHoldsTheAmplifier) {
  CFineTuneView* v = Open();
  ASSERT_NE(v, nullptr);
  // An amplifier that is already offline before the click stands for one held by another function.
  Amp().UpdateState([](emu::AmpState& s) { ASSERT_TRUE(emu::GoOffline(s)); });
  // Cleared so that the entries counted below come from the click alone.
  Amp().ClearRequests();
  fw::input::Click(v, IDC_FT_START_STOP);
  session_->Pump();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(IDS_FINETUNE_OTHER_FUNCTION_RUNNING)});
  EXPECT_FALSE(v->ActionRunning());
  EXPECT_EQ(doc_->nStep, FTSTEP_START);
  // The refusal has to come before the script reaches entry 4, so that entry must not appear among
  // the requests.
  const std::vector<int> seen = Entries();
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 4), 0);
}

TEST_F(FineTuneViewTest, AnswersThatRefuseTheExcitationEndServoOffAndOnline) {
  struct Case {
    const char* name;
    std::function<void(emu::AmpState&)> set;
    // Only the end of the script is compared: 10 is servo off and 11 is online, and both must
    // still come after the refusal.
    std::vector<int> want;  // the script's entries
    int box;
  } cases[] = {
      {"an encoder other than 24 bit", [](emu::AmpState& s) { s.sys_condition[10] = 0x0A; }, {0, 10, 11},
       IDS_FINETUNE_START_FAILED},
      {"an alarm", [](emu::AmpState& s) { emu::RaiseAlarm(s, 0x16); }, {0, 10, 11}, IDS_FINETUNE_ALARM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reset clears the state the previous case left, such as a raised alarm, before this
    // case's change is applied.
    Amp().Reset();
    Amp().UpdateState(c.set);
    CFineTuneView* v = Open();
    ASSERT_NE(v, nullptr);
    Backend().ClearBoxes();
    Amp().ClearRequests();
    ASSERT_TRUE(Run(v, IDC_FT_START_STOP));
    std::vector<int> script;
    for (int e : Entries())
      if (e >= 0 && e <= 11) script.push_back(e);
    // Guards the subtraction below, which would step in front of the first element if fewer
    // entries than wanted were seen.
    ASSERT_GE(script.size(), c.want.size());
    EXPECT_EQ(std::vector<int>(script.end() - static_cast<long>(c.want.size()), script.end()), c.want);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(c.box)});
    EXPECT_EQ(Status(v), Text(IDS_FINETUNE_STOPPED));
    // The motor must never have been excited, and the amplifier must be left online with the servo
    // off.
    EXPECT_EQ(Amp().State().fine_tune.excitations, 0u);
    EXPECT_FALSE(Amp().State().Offline());
    EXPECT_FALSE(Amp().State().ServoOn());
    doc_->OnCloseDocument();
  }
}

TEST_F(FineTuneViewTest, TheLastTorqueBlockAsksForTwentyFourSamples) {
  ASSERT_NE(Analysed(), nullptr);
  std::vector<emu::Request> blocks;
  for (const auto& bytes : Amp().Requests()) {
    // Requests shorter than 20 bytes are passed over before their entry is read; entry 6 is the
    // one that fetches a torque block.
    const emu::Request r{bytes};
    if (r.bytes.size() >= 20 && EntryOf(r) == 6) blocks.push_back(r);
  }
  // The last block starts at 6120 and holds 24 samples, which ends at 6144. The 153 blocks before
  // it cover 6120, or 40 samples each if they are equal.
  ASSERT_EQ(blocks.size(), 154u);
  const emu::Request& last = blocks.back();
  EXPECT_EQ(last.data_u16(), 56);  // the answer length
  // The fields are 16 bit with the low byte first, hence the shift of the second byte.
  EXPECT_EQ(last.data_at(2) | (last.data_at(3) << 8), 24);
  EXPECT_EQ(last.data_at(4) | (last.data_at(5) << 8), 6120);
  EXPECT_EQ(last.data_at(6) | last.data_at(7), 0);
}

TEST_F(FineTuneViewTest, NoToTheStrokeQuestionEndsTheAnalysisWithoutABox) {
  // With this parameter at 3 the analysis asks the stroke question before it excites the motor.
  Amp().UpdateState([](emu::AmpState& s) { emu::SetParamValue(s, emu::ParamNo(1, 20), 3); });
  CFineTuneView* v = Open();
  ASSERT_NE(v, nullptr);
  // The answer is queued first, because the box opens while Run is still going on.
  Backend().AnswerNextBox(fw::IDNO);
  ASSERT_TRUE(Run(v, IDC_FT_START_STOP));
  // The question itself is the only box: after a No the run ends without a further message.
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(IDS_FINETUNE_STROKE_ASK)});
  EXPECT_EQ(Status(v), Text(IDS_FINETUNE_STOPPED));
  EXPECT_EQ(doc_->nStep, FTSTEP_START);
  EXPECT_EQ(Amp().State().fine_tune.excitations, 0u);
}

TEST_F(FineTuneViewTest, DebugFileInputTakesThePlaceOfTheExcitation) {
  // An excitation's samples, as the simulator's file.
  ASSERT_NE(Analysed(), nullptr);
  const std::string sample = Path("psim.csv");
  // The copy lies outside the work directory under another name, so the second analysis does not
  // read its input from its own work file.
  std::filesystem::copy_file(ftCalc_WorkDir_Get() + "/ftestalt.csv", sample);
  doc_->OnCloseDocument();
  Settings("[Motiq]\nFTTest=1\n");
  CFineTuneView* v = Open();
  ASSERT_NE(v, nullptr);
  fw::input::Click(v, IDC_FT_FILE_INPUT);
  ASSERT_EQ(v->bFileInput, 1);
  Backend().OnFileDialog([&](fw::CFileDialog& dlg) { return dlg.Accept(sample) ? fw::IDOK : fw::IDCANCEL; });
  Amp().ClearRequests();
  ASSERT_TRUE(Run(v, IDC_FT_START_STOP));
  EXPECT_EQ(doc_->nStep, FTSTEP_ANALYSED);
  const std::vector<int> seen = Entries();
  // With the samples taken from a file, none of the entries 4 to 11 may reach the amplifier, servo
  // off and online included.
  for (int e : {4, 5, 6, 7, 8, 9, 10, 11}) EXPECT_EQ(std::count(seen.begin(), seen.end(), e), 0) << e;
  EXPECT_GT(doc_->GetParam("4_51").Value, 500);
  // A cancelled dialog ends the analysis as stopped.
  Backend().OnFileDialog([](fw::CFileDialog&) { return fw::IDCANCEL; });
  Backend().ClearBoxes();
  ASSERT_TRUE(Run(v, IDC_FT_START_STOP));
  // The cancel is reported in a box, and the step falls back to the start although the run before
  // had reached the analysed step.
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{FineTuneMessage(0, 16)});
  EXPECT_EQ(doc_->nStep, FTSTEP_START);
}

TEST_F(FineTuneViewTest, NoToTheWriteQuestionStillSavesTheAppliedLevel) {
  CFineTuneView* v = Open();
  ASSERT_NE(v, nullptr);
  doc_->SetStep(FTSTEP_ADJUSTED);
  // Level 10 is the one saved as "0.90" below.
  doc_->SetOvershootLevel(10);
  Backend().AnswerNextBox(fw::IDNO);
  const std::size_t from = Amp().RequestCount();
  ASSERT_TRUE(Run(v, IDC_FT_WRITE_RESULTS));
  EXPECT_EQ(doc_->nStep, FTSTEP_ADJUSTED);
  EXPECT_EQ(Status(v), Text(IDS_FINETUNE_STOPPED));
  EXPECT_EQ(srvUieIniStringGet("FTSettings", "kvapplylevel"), "0.90");
  // After the No nothing at all is sent to the amplifier; only the settings file changes.
  EXPECT_EQ(Amp().RequestCount(), from);
}

TEST_F(FineTuneViewTest, ShortResponseFileIsAnAbnormalResult) {
  CFineTuneView* v = Open();
  ASSERT_NE(v, nullptr);
  {
    // The enclosing braces close the stream, so the rows are on disk before the view reads the
    // file.
    std::ofstream out(ftCalc_WorkDir_Get() + "/ftestf.csv");
    out << "freq , ftrq , facc , a/t , avg(a/t) , fitdata\n";
    for (int i = 0; i < 100; ++i) out << i << " , 1 , 1 , 1, 1, 1\n";
  }
  // A failed read returns 0 and leaves its reason in nError, from which the message text is made.
  EXPECT_EQ(v->ReadAnalysisResult(), 0);
  EXPECT_EQ(FineTuneMessage(0, v->nError), Text(IDS_FINETUNE_BAD_RESULT));
}

TEST_F(FineTuneViewTest, PatternButtonWritesTheFiveParameters) {
  CFineTuneView* v = Analysed();
  ASSERT_NE(v, nullptr);
  doc_->SetAccelTime(250);
  doc_->SetSpeed(800);
  // Drops any box left from the analysis, so that the one expected below is the button's own.
  Backend().ClearBoxes();
  fw::input::Click(v, IDC_FT_WRITE_PATTERN);
  session_->Pump();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(IDS_FINETUNE_PARAMS_WRITTEN)});
  // Read back from the emulated amplifier, not from the document, so the values must really have
  // been sent.
  EXPECT_DOUBLE_EQ(AmpParam(1, 37), 250);
  EXPECT_DOUBLE_EQ(AmpParam(1, 21), 800);
  EXPECT_EQ(doc_->nStep, FTSTEP_ANALYSED);
  // The write must give back its busy mark, as a mark left set would say that fine tuning is still
  // using the line.
  EXPECT_EQ(gwCommActivity & kCommFineTuning, 0);
}

}  // namespace
