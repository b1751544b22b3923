// The servo analysis document: the ".V9B" file byte for byte and read back,
// settings out of their ranges, a short file, the CSV export, the extension
// rules of a save and the question on closing.
#include <cstring>

#include "tests/analysis/sana_fixture.h"
#include "trace/engine/trace_exports.h"

namespace {

// A result in the store as an analysis leaves it.
void FillSanaResult(int torque) {
  // Fills the one store that the document saves from and that the tests read back through
  // SanaResult(). It is shared, so what is set here stays until a close or a release empties it.
  SSanaResult_Data& s = SanaResult();
  s.nPoints = kSanaEntries;
  // ASSERT_TRUE returns from this helper only, so on a failed allocation the calling test still
  // goes on.
  ASSERT_TRUE(SanaResult_Allocate(s));
  for (int i = kSanaFirstPoint; i < kSanaEntries; ++i) {
    // The step 0.1953125 is 25/128, and gain and phase are multiples of a quarter, so doubles hold
    // each value exactly and the tests can compare with EXPECT_EQ instead of a tolerance.
    s.pdFreq[i] = i * 0.1953125;
    s.pdGain[i] = -3.25 - i * 0.5;
    s.pdPhase[i] = -1.5 * i;
  }
  s.nMode = 1;
  s.nTorque = torque;
  s.nStroke = 7;
  s.nNotch = 1;
  s.nReserved = 0;
  // Marked as unsaved, so that a save has a flag to clear.
  s.bModified = 1;
}

template <typename T>
T SanaFieldAt(const std::string& bytes, std::size_t offset) {
  // An offset past the end gives zero rather than a failure. Checks that expect zero therefore
  // mean something only after the size of the file has been asserted.
  T v{};
  if (offset + sizeof v <= bytes.size()) std::memcpy(&v, bytes.data() + offset, sizeof v);
  return v;
}

SWaveInf_Data SanaPrintInfo() {
  SWaveInf_Data info{};
  getWaveInfForPrint(kTrgPrintServoAnalysis, &info);
  return info;
}

}  // namespace

TEST_F(SanaTest, V9bFileIsTheLayoutByteForByteAndReadsBack) {
  ASSERT_NE(Open(), nullptr);
  FillSanaResult(120);
  save_names_.push_back(Path("bode.V9B"));
  doc_->OnFileSaveAs();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(mqd9::IDS_SAVE_DONE)});
  EXPECT_EQ(SanaResult().bModified, 0);
  const std::string bytes = ReadAll("bode.V9B");
  // 1536 triples of three doubles (frequency, gain, phase) take 36864 bytes, and five 32-bit
  // settings add 20.
  ASSERT_EQ(bytes.size(), 36884u);
  EXPECT_EQ(SanaFieldAt<double>(bytes, 0), 7 * 0.1953125);
  EXPECT_EQ(SanaFieldAt<double>(bytes, 8), -3.25 - 3.5);
  // The file leaves out the entries below kSanaFirstPoint: triple 0 is entry 7, so triple 478, the
  // last point, is entry 485.
  EXPECT_EQ(SanaFieldAt<double>(bytes, 478 * 24 + 16), -1.5 * 485);
  // The 479 points end at 479 * 24 = 11496. The triple there starts with 65535 as its frequency,
  // and those from 11520 up to the settings are zero.
  EXPECT_EQ(SanaFieldAt<double>(bytes, 11496), 65535.0);
  EXPECT_EQ(SanaFieldAt<double>(bytes, 11504), 0.0);
  // Compared as integers, so that a negative zero would fail too.
  for (std::size_t at = 11520; at < 36864; at += 8) ASSERT_EQ(SanaFieldAt<std::uint64_t>(bytes, at), 0u) << at;
  EXPECT_EQ(SanaFieldAt<std::int32_t>(bytes, 36864), 1);
  EXPECT_EQ(SanaFieldAt<std::int32_t>(bytes, 36868), 120);
  EXPECT_EQ(SanaFieldAt<std::int32_t>(bytes, 36872), 7);
  EXPECT_EQ(SanaFieldAt<std::int32_t>(bytes, 36876), 1);
  EXPECT_EQ(SanaFieldAt<std::int32_t>(bytes, 36880), 0);

  doc_->OnCloseDocument();
  // Closing empties the store, so the values checked after the next open can only come from the
  // file.
  EXPECT_EQ(SanaResult().nPoints, 0);
  // Whatever the triples after the points hold, they are not read.
  std::string changed = bytes;
  // This overwrites the 65535 mark as well, so the reader has to find the end of the points by
  // their fixed number. The settings from 36864 on stay as saved.
  for (std::size_t at = 11496; at < 36864; ++at) changed[at] = static_cast<char>(0x5A);
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // it is opened.
  std::ofstream(Path("other.V9B"), std::ios::binary) << changed;
  ASSERT_NE(Open(Path("other.V9B").c_str()), nullptr);
  const SSanaResult_Data& s = SanaResult();
  EXPECT_EQ(s.nPoints, kSanaEntries);
  EXPECT_EQ(s.nGraphPoints, kSanaEntries);
  for (int i = 0; i < kSanaFirstPoint; ++i) EXPECT_EQ(s.pdFreq[i], 0.0);
  for (int i = kSanaFirstPoint; i < kSanaEntries; ++i) {
    ASSERT_EQ(s.pdFreq[i], i * 0.1953125) << i;
    ASSERT_EQ(s.pdGain[i], -3.25 - i * 0.5) << i;
    ASSERT_EQ(s.pdPhase[i], -1.5 * i) << i;
  }
  EXPECT_EQ(s.nMode, 1);
  EXPECT_EQ(s.nTorque, 120);
  EXPECT_EQ(s.nStroke, 7);
  EXPECT_EQ(s.nNotch, 1);
  EXPECT_EQ(s.bModified, 0);
  const SWaveInf_Data info = SanaPrintInfo();
  EXPECT_STREQ(info.file_name, "other.V9B");
  EXPECT_STREQ(info.torque, "120");
  EXPECT_STREQ(info.allowed_stroke, "7");
  EXPECT_EQ(std::string(info.mode_name), Text(mqd9::IDS_SANA_MODE_UP_DOWN));
  EXPECT_EQ(std::string(info.notch_filter), Text(mqd9::IDS_SANA_NOTCH_ON));
  EXPECT_GT(std::strlen(info.time_stamp), 0u);
}

TEST_F(SanaTest, SettingsOutsideTheirRangesReadAsZeroWithoutPrintText) {
  ASSERT_NE(Open(), nullptr);
  FillSanaResult(50);
  save_names_.push_back(Path("a.V9B"));
  doc_->OnFileSaveAs();
  doc_->OnCloseDocument();
  std::string bytes = ReadAll("a.V9B");
  // Only the notch is within its range. Each other value must read as 0 by itself, without the
  // file being refused or the good notch being lost.
  const std::int32_t stored[5] = {2, 250, -1, 1, 65536};  // mode, torque, stroke (negative), notch, fifth
  std::memcpy(bytes.data() + 36864, stored, sizeof stored);
  std::ofstream(Path("b.V9B"), std::ios::binary) << bytes;
  // Blanked first because the print texts are kept outside the document. If they are still empty
  // after the open, the refused settings wrote no text, not even "0".
  setWaveInfForPrintTorque(kTrgPrintServoAnalysis, "");
  setWaveInfForPrintKyoyou(kTrgPrintServoAnalysis, "");
  setWaveInfForPrintModeName(kTrgPrintServoAnalysis, "");
  ASSERT_NE(Open(Path("b.V9B").c_str()), nullptr);
  const SSanaResult_Data& s = SanaResult();
  EXPECT_EQ(s.nMode, 0);
  EXPECT_EQ(s.nTorque, 0);
  EXPECT_EQ(s.nStroke, 0);
  EXPECT_EQ(s.nNotch, 1);
  EXPECT_EQ(s.nReserved, 0);
  const SWaveInf_Data info = SanaPrintInfo();
  EXPECT_STREQ(info.torque, "");
  EXPECT_STREQ(info.allowed_stroke, "");
  EXPECT_STREQ(info.mode_name, "");
  EXPECT_EQ(std::string(info.notch_filter), Text(mqd9::IDS_SANA_NOTCH_ON));
}

TEST_F(SanaTest, ShortFileDoesNotOpen) {
  ASSERT_NE(Open(), nullptr);
  FillSanaResult(50);
  save_names_.push_back(Path("a.V9B"));
  doc_->OnFileSaveAs();
  doc_->OnCloseDocument();
  const std::string bytes = ReadAll("a.V9B");
  std::ofstream(Path("short.V9B"), std::ios::binary) << bytes.substr(0, bytes.size() - 1);
  // The save above has put up its own box, which would spoil the count of one below.
  Backend().ClearBoxes();
  EXPECT_EQ(template_->OpenDocumentFile(Path("short.V9B").c_str()), nullptr);
  EXPECT_EQ(SanaResult().nPoints, 0);
  EXPECT_EQ(Backend().Boxes().size(), 1u);  // the framework's "could not be opened"
}

TEST_F(SanaTest, CsvExportAndTheExtensionRules) {
  ASSERT_NE(Open(), nullptr);
  FillSanaResult(50);
  save_names_.push_back(Path("bode.csv"));
  doc_->OnFileSaveAs();
  EXPECT_EQ(SanaResult().bModified, 0);
  const std::string csv = ReadAll("bode.csv");
  // Entries 7 and 8: 7 * 0.1953125 = 1.3671875, -3.25 - 3.5 = -6.75 and -1.5 * 7 = -10.5, each
  // with six decimals.
  const std::string head = "1.367188e+00,-6.750000e+00,-1.050000e+01\r\n1.562500e+00,-7.250000e+00,-1.200000e+01\r\n";
  EXPECT_EQ(csv.substr(0, head.size()), head);
  const std::string tail =
      "9.472656e+01,-2.457500e+02,-7.275000e+02\r\n\r\n\r\nmode,1\r\nadditional torque,50\r\npermission stroke,7\r\n"
      "notch filter,1\r\n";
  ASSERT_GE(csv.size(), tail.size());
  EXPECT_EQ(csv.substr(csv.size() - tail.size()), tail);
  // 479 points, two blank lines and four settings; the fifth setting is not exported.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 479 + 2 + 4);
  // Save goes to the same path and writes CSV again.
  SanaResult().nTorque = 60;
  SanaResult().bModified = 1;
  doc_->OnFileSave();
  // The line end in the search text keeps a longer number such as 600 from matching.
  EXPECT_NE(ReadAll("bode.csv").find("additional torque,60\r\n"), std::string::npos);
  // An extension that is neither is warned about and written as ".V9B".
  Backend().ClearBoxes();
  save_names_.push_back(Path("bode.dat"));
  doc_->OnFileSaveAs();
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(mqd9::IDS_SAVE_WRONG_EXTENSION), Text(mqd9::IDS_SAVE_DONE)}));
  // The name keeps its ".dat"; only the content follows the ".V9B" layout.
  EXPECT_EQ(ReadAll("bode.dat").size(), 36884u);
}

TEST_F(SanaTest, SaveWithoutResultAndTheQuestionOnClosing) {
  ASSERT_NE(Open(), nullptr);
  doc_->OnFileSave();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(mqd9::IDS_SANA_NO_DATA)});
  Backend().ClearBoxes();
  EXPECT_TRUE(doc_->SaveModified());  // no result: no question
  EXPECT_TRUE(Backend().Boxes().empty());
  FillSanaResult(50);
  SanaResult().bModified = 0;
  EXPECT_TRUE(doc_->SaveModified());  // saved or read: no question
  EXPECT_TRUE(Backend().Boxes().empty());
  // A new result asks, naming the window as its caption does (the fault:
  // "AMonitor1", the document's inner name); once kept in a file, by its name.
  const auto question = [](const std::string& name) {
    // The expected text is built from the framework's own string, with the name in place of "%1".
    std::string q = fw::LoadString(fw::AFX_IDP_ASK_TO_SAVE);
    if (const std::size_t at = q.find("%1"); at != std::string::npos) q.replace(at, 2, name);
    return q;
  };
  SanaResult().bModified = 1;
  // The answer has to be queued before the call that asks. No lets the close go on without saving,
  // hence the true result.
  Backend().AnswerNextBox(fw::IDNO);
  EXPECT_TRUE(doc_->SaveModified());
  ASSERT_EQ(Backend().Boxes().size(), 1u);
  EXPECT_EQ(Backend().Boxes()[0].text, question(Text(mqd9::IDS_GRP_SERVO_ANALYSIS)));
  save_names_.push_back(Path("bode.V9B"));
  doc_->OnFileSaveAs();
  // The save has cleared the flag, so it is set again to bring the question back.
  SanaResult().bModified = 1;
  Backend().ClearBoxes();
  Backend().AnswerNextBox(fw::IDNO);
  EXPECT_TRUE(doc_->SaveModified());
  ASSERT_EQ(Backend().Boxes().size(), 1u);
  EXPECT_EQ(Backend().Boxes()[0].text, question("bode.V9B"));
}
