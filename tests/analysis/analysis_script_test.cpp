// The requests both analyses send: each carries the six bytes of the
// online-command table's row of the same request, so that a switch cannot
// turn into its opposite (servo on and servo off differ in one byte).
#include <gtest/gtest.h>

#include <array>

#include "analysis/analysis_script.h"
#include "link/core/command_table.h"

namespace {

TEST(AnalysisScript, TheSharedRequestsCarryTheBytesOfTheirCommandTableRows) {
  struct Case {
    const analysis_script::Request& request;
    OncRow row;
  } cases[] = {
      {analysis_script::kSysCondition, OncRow::Onc_SysCondition_Rd},
      {analysis_script::kOffline, OncRow::Onc_Offline_Set},
      {analysis_script::kServoOn, OncRow::Onc_Run_On},
      {analysis_script::kSequenceMode, OncRow::Onc_Seqmod_Rd},
      {analysis_script::kServoOff, OncRow::Onc_Run_Off},
      {analysis_script::kOnline, OncRow::Onc_Online_Chg},
  };
  for (const Case& c : cases) {
    const SOncCmd_Data& row = Onc_CmdRow(c.row);
    SCOPED_TRACE(row.name);
    const analysis_script::Request& r = c.request;
    EXPECT_EQ((std::array{r.command, r.mode, r.kind, r.low, r.mid, r.high}),
              (std::array{row.command, row.mode, row.mem_kind, row.adr_low, row.adr_mid, row.adr_high}));
    EXPECT_EQ(r.data, 0);
  }
}

}  // namespace
