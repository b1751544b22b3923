// Trace memory: slots and their arrays, bank buffers, the link and the locks,
// and the engine's functions as the plug-in exports them.
#include <dlfcn.h>

#include <string>

#include "tests/support/test_paths.h"
#include "tests/trace/engine/trace_fixture.h"

namespace {

using TraceMemory = TraceTest;

// The four functions share one signature, so one table drives them all. The real-time kinds hold
// 61440 samples per channel, the historical ones 500.
TEST_F(TraceMemory, TheAreaFunctionsTakeSlotsOneTo500AndAllocateTheirKindsArrays) {
  using Get = int (*)(int, STrgTrace_Data*);
  const struct {
    Get get;
    std::uint32_t samples;
  } kinds[] = {{GetTraceDataArea, 61440}, {GetHstTraceDataArea, 500}, {GetRefTraceDataArea, 61440},
               {GetRefHstTraceDataArea, 500}};
  for (const auto& k : kinds) {
    // A slot outside 1 to 500 is refused before anything is allocated, so the record keeps its
    // null arrays.
    for (int slot : {0, -1, 501}) {
      STrgTrace_Data r = Record("R1");
      EXPECT_EQ(k.get(slot, &r), 0) << slot;
      for (int c = 0; c < kTrgChannels; ++c) EXPECT_EQ(TrgArray(&r, c), nullptr);
    }
    for (int slot : {1, 500}) {
      STrgTrace_Data r = Record("R1");
      ArraysOf keep{r};
      ASSERT_EQ(k.get(slot, &r), 1) << slot;
      for (int c = 0; c < kTrgChannels; ++c) {
        ASSERT_NE(TrgArray(&r, c), nullptr);
        // Writes the last element, index 61439 or 499; a shorter allocation would be overrun here.
        TrgArray(&r, c)[k.samples - 1] = 7;  // the whole array is there
      }
    }
  }
}

// The second argument of the delete functions selects the kind: 1 is real-time, 0 historical. Each
// kind has its own table of slots, so slot 3 can hold several records at once.
TEST_F(TraceMemory, ADeleteFreesTheArraysAndTheSlotKeepsItsRecord) {
  STrgTrace_Data rt = Record("R3"), hist = Record("S3"), ref = Record("R3");
  ASSERT_EQ(GetTraceDataArea(3, &rt), 1);
  ASSERT_EQ(GetHstTraceDataArea(3, &hist), 1);
  ASSERT_EQ(GetRefTraceDataArea(3, &ref), 1);
  EXPECT_EQ(DeleteIDTraceArea(3, 1), 1);
  for (int c = 0; c < kTrgChannels; ++c) EXPECT_EQ(TrgArray(&rt, c), nullptr);
  // The slot holds the address of the caller's record, not a copy. The record must therefore
  // outlive its use through the slot, even after its arrays are freed.
  EXPECT_EQ(E().SlotRecord(CTrgAcs::kRealTime, 3), &rt);
  EXPECT_NE(TrgArray(&hist, 0), nullptr) << "the historical slot is another table";
  EXPECT_EQ(DeleteIDTraceArea(3, 1), 1) << "a second delete frees nothing";
  EXPECT_EQ(DeleteIDTraceArea(3, 0), 1);
  EXPECT_EQ(TrgArray(&hist, 5), nullptr);
  // The reference records have a delete function of their own; the two deletes above left the
  // arrays of ref alone.
  EXPECT_EQ(DeleteRefIDTraceArea(3, 1), 1);
  EXPECT_EQ(TrgArray(&ref, 0), nullptr);
  // Only a slot number out of range returns 0. A valid slot with nothing in it counts as success.
  EXPECT_EQ(DeleteIDTraceArea(0, 1), 0);
  EXPECT_EQ(DeleteRefIDTraceArea(501, 0), 0);
  EXPECT_EQ(DeleteIDTraceArea(77, 1), 1) << "an empty slot: nothing to do";
}

// The normal and the reference bank buffer are separate allocations, each with its own create, get
// and delete function. Both getters return null before the create and after the delete.
TEST_F(TraceMemory, BankBuffersComeZeroedAndGo) {
  EXPECT_EQ(getBankBuff(), nullptr);
  ASSERT_EQ(GetBnkStsArea(), 1);
  std::uint16_t* b = getBankBuff();
  ASSERT_NE(b, nullptr);
  // Checks the first and the last of the 61440 words.
  EXPECT_EQ(b[0] | b[61439], 0);
  b[5] = 1;
  ASSERT_EQ(GetBnkStsArea(), 1);
  // The pointer is fetched again because the second create replaced the buffer; b must not be used
  // from here on.
  EXPECT_EQ(getBankBuff()[5], 0) << "a new buffer replaces the old one";
  EXPECT_EQ(getRefBankBuff(), nullptr);
  ASSERT_EQ(GetRefBnkStsArea(), 1);
  EXPECT_NE(getRefBankBuff(), getBankBuff());
  DeleteBnkStsArea();
  EXPECT_EQ(getBankBuff(), nullptr);
  EXPECT_NE(getRefBankBuff(), nullptr);
  DeleteRefBnkStsArea();
  EXPECT_EQ(getRefBankBuff(), nullptr);
}

TEST_F(TraceMemory, TheLinkClosesOnlyWhatItOpenedAndTheLocksGiveNoExclusion) {
  EXPECT_EQ(TrgNetClose(), 0);
  EXPECT_EQ(Amp().RequestCount(), 0u) << "nothing was sent";
  // The lock calls return fixed results and hold nothing, so callers cannot rely on them to keep
  // two threads apart.
  EXPECT_EQ(TrgTraceLock(), 0);
  EXPECT_EQ(TrgTraceUnlock(), 1);
  int cookie = 42;
  EXPECT_EQ(TrgComPortLock(&cookie), 0);
  EXPECT_EQ(cookie, 42) << "no handle is written";
  EXPECT_EQ(TrgComPortUnLock(cookie), 1);

  ASSERT_EQ(TrgNetOpen(), 0);
  EXPECT_TRUE(E().NetOpened());
  EXPECT_EQ(Onc_Net_State().open_count, 1);
  EXPECT_EQ(Amp().RequestCount(), 0u) << "the session's open reads no system condition";
  ASSERT_EQ(TrgNetOpen(), 0) << "a second open opens again";
  EXPECT_EQ(Onc_Net_State().open_count, 2);
  // Two opens need only one successful close: the engine remembers that it opened the link, not
  // how often. The second close therefore finds nothing to do and returns 0.
  EXPECT_EQ(TrgNetClose(), 1);
  EXPECT_EQ(TrgNetClose(), 0);
  EXPECT_FALSE(E().NetOpened());
}

TEST_F(TraceMemory, AFailedOpenLeavesTheLinkClosed) {
  Write("V9_SERVO.SET", "SERVO\ncaption\nVEL,COM1,38400,1,300,8,2,0,0\n\n0,1,0\n1\n0\n1,254,0,0\n\n\n0\n0\n");
  ::setenv("V9_QLI_TARGET", "tcp:127.0.0.1:1", 1);  // nobody listens there
  // The status is kept and checked later, so that the environment variable is removed whatever the
  // open returned and later tests in this process do not inherit it.
  const int st = TrgNetOpen();
  ::unsetenv("V9_QLI_TARGET");
  EXPECT_NE(st, 0);
  EXPECT_FALSE(E().NetOpened());
  // A failed open must not count as opened, or this close would act on a link the engine never
  // had.
  EXPECT_EQ(TrgNetClose(), 0);
}

// A plain TEST, since loading the library and looking up names needs neither the engine fixture
// nor the emulated amplifier.
TEST(TraceExports, ThePlugInExportsEveryTraceFunctionByName) {
  static const char* const kNames[] = {
      "GetTraceDataArea", "GetHstTraceDataArea", "GetRefTraceDataArea", "GetRefHstTraceDataArea",
      "DeleteIDTraceArea", "DeleteRefIDTraceArea", "GetBnkStsArea", "GetRefBnkStsArea", "DeleteBnkStsArea",
      "DeleteRefBnkStsArea", "getBankBuff", "getRefBankBuff", "TrgNetOpen", "TrgNetClose", "TrgTraceLock",
      "TrgTraceUnlock", "TrgComPortLock", "TrgComPortUnLock", "CreTrsMem", "PutTrsData", "WriteLtrsTriggInf",
      "WriteTraceParameter", "TrgRealTimeTrace", "TrgTraceCtrl", "TraceStop", "WriteSourceInf", "SetMonitor",
      "TrgInit", "getTrgStatus", "getStatus", "getErrStatus", "ResetOffRingBuffSts", "getRunStatus",
      "TrgAnalogueEdgeDetection", "TrgDigitalDetection", "TrgDigitalEdgeDetection", "TrgDigitalMemSeparation",
      "TrgDigitalRefMemSeparation", "TrgHistoricalTrace", "setWaveInfForPrintFileName",
      "setWaveInfForPrintGraph", "setWaveInfForPrintTimeStamp", "setWaveInfForPrintMcnType",
      "setWaveInfForPrintTrgInf", "setWaveInfForPrintModeName", "setWaveInfForPrintTorque",
      "setWaveInfForPrintKyoyou", "setWaveInfForPrintNocchi", "getWaveInfForPrint", "getSqMonitor",
      "getSqMonitor2", "getSubCode2", "readSysCondition", "getParamInf", "setDigitalFlg"};
  // A name added to or dropped from the list stops the build until this number is changed too.
  static_assert(sizeof kNames / sizeof kNames[0] == 55);
  // RTLD_LOCAL keeps the plug-in's symbols out of the global scope, and the look-ups go through
  // its handle, so the same functions linked into the test cannot satisfy them.
  void* plugin = ::dlopen((std::string(v9test::BinDir()) + "/libV9_Bench.so").c_str(), RTLD_LAZY | RTLD_LOCAL);
  ASSERT_NE(plugin, nullptr) << ::dlerror();
  // dlsym takes the plain name, so a function exported with C++ name mangling would not be found.
  // EXPECT rather than ASSERT lists each missing name in one run.
  for (const char* name : kNames) EXPECT_NE(::dlsym(plugin, name), nullptr) << name;
  EXPECT_NE(::dlsym(plugin, "IsPlcRunning"), nullptr) << "the link's export beside them";
  ::dlclose(plugin);
}

}  // namespace
