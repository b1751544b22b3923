#pragma once
// The trace windows' documents in a private program folder: the headless
// backend, the language module's texts and templates, the application's three
// trace templates, an MDI main window, and the shared trace states and the
// engine brought back to their start between tests. The emulated amplifier
// is behind the link (tests/trace/trace_fixture.h).
#include <gtest/gtest.h>

#include <strings.h>

#include <deque>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "link/files/file_kinds.h"
#include "platform/fw/app.h"
#include "platform/fw/doctemplate.h"
#include "platform/fw/frame.h"
#include "platform/fw/headless.h"
#include "platform/fw/resources.h"
#include "platform/win/module.h"
#include "resources/mqd9/ids.h"
#include "tests/support/mdi_program.h"
#include "tests/support/test_paths.h"
#include "tests/trace/engine/trace_fixture.h"
#include "traces/htm_view.h"
#include "traces/rtm_view.h"
#include "traces/trace_docs.h"
#include "traces/trace_state.h"
#include "uikit/app_services.h"
#include "uikit/frames.h"

class TraceDocTest : public TraceTest, protected v9test::MdiProgram {
 protected:
  void SetUp() override {
    TraceTest::SetUp();
    ResetStates();
    // The installed tables the historical view reads.
    for (const char* name : {"RSC/V9_LTRSPRM0411.MNT", "RSC/V9_DIGIFLG0411.TBL"})
      std::filesystem::copy_file(std::string(v9test::BinDir()) + "/" + name, Path(name),
                                 std::filesystem::copy_options::overwrite_existing);
    session_ = std::make_unique<fw::TestSession>();
    using T = fw::CMultiDocTemplate;
    rtm_ = new T(mqd9::IDR_RTM_DOC, FW_RUNTIME_CLASS(CRtmDoc), FW_RUNTIME_CLASS(CChildFrame), FW_RUNTIME_CLASS(CRtmView));
    htm_ = new T(mqd9::IDR_HTM_DOC, FW_RUNTIME_CLASS(CHtmDoc), FW_RUNTIME_CLASS(CChildFrame), FW_RUNTIME_CLASS(CHtmView));
    trace_ = new T(mqd9::IDR_TRACE_DOC, FW_RUNTIME_CLASS(CTraceDoc), FW_RUNTIME_CLASS(CChildFrame),
                   FW_RUNTIME_CLASS(CRtmView));
    ASSERT_TRUE(StartProgram({"Test", "main", fw::CRect(0, 0, 1000, 700), false}, {rtm_, htm_, trace_}));
    srvPrd_Version_Set("2.03.0.0");
  }

  void TearDown() override {
    CloseMainWindow();
    session_.reset();
    EndProgram();
    ResetStates();
    TraceTest::TearDown();
  }

  static void ResetStates() {
    for (STrace_Data* t : {static_cast<STrace_Data*>(&gRtmTrace), static_cast<STrace_Data*>(&gHtmTrace)}) {
      TrgEngine().FreeArrays(&t->record);
      TrgEngine().FreeArrays(&t->refRecord);
    }
    gRtmTrace = SRtmTrace_Data{};
    gHtmTrace = SHtmTrace_Data{};
    CTraceChannelHelper::SetPositionUnit(0);
    DeleteBnkStsArea();
    DeleteRefBnkStsArea();
  }

  fw::HeadlessBackend& Backend() { return session_->backend(); }
  std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const auto& b : Backend().Boxes()) texts.push_back(b.text);
    return texts;
  }
  static std::string Text(int id) { return fw::LoadString(id); }

  // A trace in the shared state of its kind as a run leaves it: `count`
  // samples, channel c of sample s holding Sample(c, s), the digital word
  // split, the real-time bank buffer marking every 7th sample a gap.
  static void MakeTrace(STrace_Data& t, bool realtime, int analog, int digital, std::uint32_t count) {
    ASSERT_EQ(realtime ? GetTraceDataArea(1, &t.record) : GetHstTraceDataArea(1, &t.record), 1);
    std::strcpy(t.record.name, realtime ? "R1" : "S1");
    t.record.capacity = realtime ? kTrgRealTimeCapacity : kTrgHistoricalCapacity;
    t.record.count = count;
    t.record.start = 0;
    t.record.write = count ? count - 1 : 0;
    t.record.state = kTrgStateDone;
    for (int c = 0; c < kTrgChannels; ++c)
      for (std::uint32_t s = 0; s < count; ++s) t.record.data[c][s] = Sample(c, s);
    TRACE_CHANNEL_CONFIG& cfg = t.config;
    cfg.analog_count = static_cast<std::int16_t>(analog);
    cfg.digital_count = static_cast<std::int16_t>(digital);
    for (int i = 0; i < kTraceChannelRows; ++i)
      cfg.kind[i] = i < analog ? kTraceChannelAnalog : i < analog + digital ? kTraceChannelDigital : kTraceChannelUnused;
    cfg.sampling_code = 3;   // real-time 10 ms, historical 1 ms
    cfg.time_axis_code = 3;  // real-time 1000 ms, historical 62.5 ms
    t.appliedConfig = cfg;
    t.header.format = 1;
    t.header.trace_type = realtime ? 1 : 0;
    t.header.data_count = count;
    t.header.config = cfg;
    if (digital > 0) {
      ASSERT_EQ(TrgDigitalMemSeparation(&t.record, kTrgChannels, &t.digitalData, &t.digitalGlitch), 1);
    }
    if (realtime) {
      ASSERT_EQ(GetBnkStsArea(), 1);
      t.bankBuffer = getBankBuff();
      for (std::uint32_t s = 0; s < count; ++s) t.bankBuffer[s] = s % 7 == 0 ? 1 : 0;
    }
  }
  static std::int16_t Sample(int c, std::uint32_t s) {
    // The digital word: lines in the low byte, glitches in the high byte.
    if (c == 5) return static_cast<std::int16_t>((s & 0xFF) | ((s % 3 == 0 ? 1 : 0) << 8));
    return static_cast<std::int16_t>(c * 1000 + static_cast<int>(s % 1000) - 300);
  }

  // A sub-document of the container, as the application makes it.
  template <typename D>
  D* NewDoc(fw::CMultiDocTemplate* t) {
    return dynamic_cast<D*>(t->CreateNewDocument());
  }

  std::string ReadAll(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  void WriteAll(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }

  std::unique_ptr<fw::TestSession> session_;
  fw::CMultiDocTemplate *rtm_ = nullptr, *htm_ = nullptr, *trace_ = nullptr;
};

// Little-endian fields of a file at an offset.
template <typename T>
T FieldAt(const std::string& bytes, std::size_t offset) {
  T v{};
  if (offset + sizeof v <= bytes.size()) std::memcpy(&v, bytes.data() + offset, sizeof v);
  return v;
}
