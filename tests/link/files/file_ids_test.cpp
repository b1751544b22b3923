/*
 * Checks how srvPrd_FullPath_Get turns a file number into a full path below the program folder,
 * which these tests know as root_. The fixture also supplies the installed, chosen and system
 * languages, so they have to be set before asking for a path whose name holds a language id. A
 * lookup answers 0 and fills the path, or answers -1 and leaves it alone. Numbers 90 and 92 also
 * leave a file on disk under the name they give.
 */
#include "link/files/file_ids.h"

#include <filesystem>
#include <vector>

#include "tests/link/folder_fixture.h"

namespace {

class PrdFilesTest : public PrdFolderTest {};

TEST_F(PrdFilesTest, IdentifiersNameTheirFiles) {
  InstallLanguages({0x0411}, 0x0411);
  const std::vector<std::pair<int, std::string>> cases = {
      {0, "V9_SERVO.SET"},       {1, "Motiq.INI"},          {12, "TMP_ROR.SDP"},       {20, "SDP_DSP.TBL"},
      {33, "TMP_LIN.SYP"},       {60, "SYP_DSP.TBL"},       {52, "PLD_LIN.TBL"},       {54, "PLD_LINS.TBL"},
      {55, "PVD_TMP.TBL"},       {70, "prd9"},              {82, "PLD_MAE.DAT"},       {96, "PRDCOM1.IL"},
      {103, "PRDCOM8.IL"},       {104, "ONC_COMM.IL"},      {105, "QUIVR_TR.IL"},      {142, "SDP_GROR.TBL"},
      {300, "V9_SERVO.CON"},     {710, "V9_SCP10.TBL"},     {721, "V9_SCP20.TBL"},     {1000, "MOTIQ.TXT"},
      {1001, "MOTIQ.ONC"},       {1002, "@PRDACS.TMP"},     {1004, "MON_DBG.TXT"},     {1013, "PRDLOG.DL0"},
      {1018, "PRDLOG.DL5"},      {1021, "PRDLOG.APW"},      {1030, "MOTIQ.TIM"},       {1040, "NETWORK.DEF"},
      {500, "RSC/V9_SDP000411.TBL"}, {511, "RSC/V9_SDP110411.TBL"}, {523, "RSC/V9_SDP230411.TBL"},
      {701, "RSC/V9_SCP000411.TBL"}, {1050, "RSC/V9_MN2AL0411.TBL"},
  };
  for (const auto& [id, name] : cases) {
    std::string path;
    EXPECT_EQ(srvPrd_FullPath_Get(id, path), 0) << id;
    EXPECT_EQ(path, root_ + "/" + name) << id;
  }
  // A program folder whose name ends in a character with the trail byte 5C
  // ("表") still gets its separator before the file name.
  win::SetProgramFolder(root_ + "/表");
  // The first pair spells out its type because the loop takes the list's element type from it; the
  // bare braces of the second give nothing to deduce from.
  for (const auto& [id, name] : {std::pair<int, std::string>{0, "V9_SERVO.SET"}, {300, "V9_SERVO.CON"}}) {
    std::string path;
    EXPECT_EQ(srvPrd_FullPath_Get(id, path), 0) << id;
    EXPECT_EQ(path, root_ + "/表/" + name) << id;
  }
}

TEST_F(PrdFilesTest, RscNamesCarryTheCurrentLanguage) {
  InstallLanguages({0x0411, 0x0409}, 0x0409);
  std::string path;
  ASSERT_EQ(srvPrd_FullPath_Get(500, path), 0);
  EXPECT_EQ(path, root_ + "/RSC/V9_SDP000409.TBL");
  ASSERT_EQ(srvPrd_FullPath_Get(710, path), 0);
  EXPECT_EQ(path, root_ + "/V9_SCP10.TBL") << "no language id outside RSC";

  // Without a choice in user.ini the system's language is current.
  InstallLanguages({0x0411, 0x0409}, 0);
  // The same number is asked for twice with only the system language changed in between, so the
  // language has to be worked out at each lookup: one remembered from the first call would give
  // 0411 again.
  system_language_ = 0x0411;
  ASSERT_EQ(srvPrd_FullPath_Get(1050, path), 0);
  EXPECT_EQ(path, root_ + "/RSC/V9_MN2AL0411.TBL");
  system_language_ = 0x0409;
  ASSERT_EQ(srvPrd_FullPath_Get(1050, path), 0);
  EXPECT_EQ(path, root_ + "/RSC/V9_MN2AL0409.TBL");
  EXPECT_TRUE(country_exits_.empty());
}

TEST_F(PrdFilesTest, UnknownIdentifiersLeaveThePathAndLogALine) {
  Write("MOTIQ.ONC", "");
  srvPrd_OncLog_SetOn(true);
  // These numbers lie in gaps between known ones or outside them: 301 follows 300, 57 falls
  // between 55 and 60, and -1 is below the first.
  for (int id : {2, 301, 1005, -1, 57, 600}) {
    std::string path = "unchanged";
    EXPECT_EQ(srvPrd_FullPath_Get(id, path), -1) << id;
    EXPECT_EQ(path, "unchanged");
  }
  const std::string log = Read("MOTIQ.TXT");
  EXPECT_NE(log.find("srvPrd_FullPath_Get() ...OncApi[-1]\n"), std::string::npos) << log;
}

TEST_F(PrdFilesTest, TemporaryNamesAreFreshAndReserved) {
  std::string a, b, c;
  ASSERT_EQ(srvPrd_FullPath_Get(90, a), 0);
  // Asking for 90 again must give another name, since the file of the first answer already holds
  // that one.
  ASSERT_EQ(srvPrd_FullPath_Get(90, b), 0);
  ASSERT_EQ(srvPrd_FullPath_Get(92, c), 0);
  EXPECT_NE(a, b);
  for (const auto& [path, prefix, ext] :
       {std::tuple{a, "SdpTemp", ".v9p"}, std::tuple{b, "SdpTemp", ".v9p"}, std::tuple{c, "PldTemp", ".v9l"}}) {
    EXPECT_EQ(win::PathFolder(path), root_);
    EXPECT_EQ(std::string(win::PathFileName(path)).rfind(prefix, 0), 0u) << path;
    EXPECT_EQ(std::string(win::PathExtension(path)), ext);
    EXPECT_TRUE(win::FileExists(path)) << "the name stays taken";
  }
  // Only the three reserved names: no reservation file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root_), std::filesystem::directory_iterator()), 3);
}

}  // namespace
