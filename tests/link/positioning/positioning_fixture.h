#pragma once
// A private program folder with the data-services language module and the
// installed positioning initial-data tables, and helpers for positioning
// records and files.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "link/files/file_kinds.h"
#include "link/positioning/positioning_data.h"
#include "tests/link/folder_fixture.h"
#include "tests/support/test_paths.h"

class PldFolderTest : public PrdFolderTest {
 public:
  using PrdFolderTest::Path;

 protected:
  void SetUp() override {
    PrdFolderTest::SetUp();
    InstallLanguages({0x0411}, 0x0411, "prd9", "prd9");
    namespace fs = std::filesystem;
    for (const char* name : {"PLD_TMP.TBL", "PLD_LIN.TBL", "PLD_LINS.TBL", "PVD_TMP.TBL"})
      fs::copy_file(fs::path(v9test::BinDir()) / name, fs::path(root_) / name);
    srvPrd_Version_Set("1.20.3.0");
  }

  // A setup file with the model kind word and the motor-type value.
  void WriteSetup(const std::string& modelWord, int motorType = 0) {
    Write("V9_SERVO.SET", "SERVO\ncaption\n" + modelWord + ", COM1, 9600, 3, 2, 8, 0, 0, 0\n\n" +
                              std::to_string(motorType) + ",1,0\n0\n0\n1,254,0,0\n\n\n0\n0\n");
  }


 public:
  // The bytes of a file whose name may hold Japanese (CP932) characters.
  std::string Bytes(const std::string& name) const {
    std::string out;
    win::ReadFile(Path(name), out);
    return out;
  }
};

// A record of either layout filled with distinct values in every field.
template <typename R>
void FillRecord(R& rec) {
  rec.Clear();
  PrdSetText(rec.Station, "007");
  PrdSetText(rec.AmpName, "プレス機 ２号");
  PrdSetText(rec.FilePath, "/nowhere/old.V9L");
  rec.ModelKind = R::kPoints == kPrdPldPointCount ? 2 : 0;
  rec.AmpCode5 = 0x01;
  rec.AmpCode7 = 0x04;
  rec.AmpCode6 = 0x02;
  rec.Spare337 = 0x37;
  rec.AmpCode8 = 0x01;
  rec.BusFlag = 0x01;
  rec.InitCode = 0;  // not stored in files
  rec.AmpFlags14 = 0x04;
  rec.FixedCode = 3;
  rec.AmpWord11 = -2;
  rec.MotorCode9 = 0x03;
  rec.MotorCode10 = 0x06;
  rec.MotorCode11 = 0x05;
  rec.Spare350 = 0x50;
  rec.MotorCode12 = 0x08;
  rec.Spare352 = 9;  // field 20 of a data file, which the header check wants within 0..9
  rec.Spare356 = -3;
  rec.AmpCode13 = 1;
  rec.PointCount = R::kPoints;
  rec.ItemCount = R::kPoints == kPrdPldPointCount ? 10 : 12;
  rec.StopPosDecimals = 3;
  rec.StopTimerDecimals = 1;
  PrdSetText(rec.Comment, "位置決め試験\r\n第２行、カンマ入り\r\n");
  for (int i = 0; i < R::kPoints; ++i) {
    auto& p = rec.Points[i];
    p.No = i + 1;
    p.Edit = i % 3;
    p.CmdMethod = i % 2;
    p.StepMode = i % 3;
    p.StopPos = (i % 2 ? -1 : 1) * (1234.567 + i);
    p.Speed = 100.25 + i;
    p.StopTimer = 0.125 * (i % 8);
    p.MCode = i;
    p.MEnable = i % 2;
    p.MOutTiming = (i / 2) % 2;
    p.Error = 0;
    if constexpr (R::kPoints == kPrdPldTqPointCount) {
      p.AccelTime = 10.5 + i;
      p.DecelTime = 99999.9 - i;
    }
  }
}
