// The parameter snapshot against the emulated amplifier over the real link:
// parameters 1 to 99 with their show flags, names and decimals; a failed read
// leaves nothing to show; emptying the page keeps the header's snapshot.
#include <cstring>
#include <filesystem>
#include <string>

#include "emulator/handlers_params.h"
#include "tests/trace/engine/trace_fixture.h"
#include "traces/param_snapshot.h"
#include "traces/trace_state.h"

namespace {

class ParamSnapshotTest : public TraceTest {
 protected:
  void SetUp() override {
    TraceTest::SetUp();
    InstallDefinitionTables();
    gRtmTrace = SRtmTrace_Data{};
  }
  void TearDown() override {
    gRtmTrace = SRtmTrace_Data{};
    TraceTest::TearDown();
  }
  static TRACE_FILE_HEADER Stale() {
    TRACE_FILE_HEADER h{};
    std::memset(static_cast<void*>(h.params), 'x', sizeof h.params);
    return h;
  }
};

// The amplifier of the connection file's current row (a serial line here, where
// row "0" would be the file's header line).
TEST_F(ParamSnapshotTest, TakesParametersOneTo99WithTheirDecimals) {
  Amp().UpdateState([](emu::AmpState& s) {
    emu::LoadParams(s);
    ASSERT_TRUE(emu::SetParamValue(s, 20, 1.5));  // two decimals
    ASSERT_TRUE(emu::SetParamValue(s, 1, 2));
  });
  TRACE_FILE_HEADER h = Stale();
  EXPECT_EQ(srvUieParamSnapshot(h), 0);
  const TRACE_PARAM_ENTRY& e = h.params[19];
  EXPECT_EQ(e.show, 1);
  EXPECT_EQ(e.number, 20);
  EXPECT_STREQ(e.name, "イージーチューニング：ストローク");
  EXPECT_STREQ(e.value, "1.50");
  EXPECT_STREQ(h.params[0].value, "2");
  for (int k = 0; k < kTraceParamEntries; ++k) {
    EXPECT_EQ(h.params[k].number, k + 1);
    EXPECT_EQ(h.params[k].name[49], 0);
    EXPECT_LT(std::strlen(h.params[k].value), sizeof h.params[k].value);
  }
  // Listed only with the Scp option: 1, 17-19, 24, 36, 48-50, 69, 97-99.
  for (int n : {1, 17, 18, 19, 24, 36, 48, 49, 50, 69, 97, 98, 99}) EXPECT_EQ(h.params[n - 1].show, 0) << n;
  for (int n : {2, 16, 20, 23, 25, 35, 37, 47, 51, 68, 70, 96}) EXPECT_EQ(h.params[n - 1].show, 1) << n;
}

TEST_F(ParamSnapshotTest, FailedReadLeavesTheEntriesEmptyAndSaysSo) {
  Fault("no-answer");
  TRACE_FILE_HEADER h = Stale();
  EXPECT_NE(srvUieParamSnapshot(&h), 0);
  const TRACE_FILE_HEADER empty{};
  EXPECT_EQ(std::memcmp(h.params, empty.params, sizeof h.params), 0);
}

TEST_F(ParamSnapshotTest, EmptyingThePageKeepsTheHeadersSnapshot) {
  srvUieParamEntriesClear();  // nothing shown yet: nothing to do
  TRACE_FILE_HEADER& h = gRtmTrace.header;
  h.params[4] = TRACE_PARAM_ENTRY{1, 5, "名称", "3.0"};
  gRtmTrace.ShowParams(h.params);
  ASSERT_NE(gRtmTrace.paramEntries, nullptr);
  EXPECT_EQ(gRtmTrace.paramEntries[4].number, 5);
  srvUieParamEntriesClear();
  EXPECT_EQ(gRtmTrace.paramEntries[4].number, 0);
  EXPECT_EQ(gRtmTrace.paramEntries[4].show, 0);
  EXPECT_STREQ(h.params[4].value, "3.0");
}

}  // namespace
