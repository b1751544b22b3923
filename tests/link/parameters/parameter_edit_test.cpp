#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "link/files/file_kinds.h"
#include "link/parameters/definition_table.h"
#include "link/parameters/parameter_edit.h"
#include "platform/win/codepage.h"
#include "tests/link/packed.h"
#include "tests/link/parameters/parameter_fixture.h"

namespace {

class ParaEdit : public ParaFolderTest {
 protected:
  // The VEL table of interface type 0 with every value at its initial value.
  std::unique_ptr<SPrdNewPara_Data> Installed(int model = 0, int motor = 0) {
    auto set = NewSet();
    EXPECT_EQ(srvPrd_NewParaIni_Rd(model, motor, 0, set.get(), false), 0);
    for (auto& r : set->Items) r.Value = r.Initial;
    return set;
  }

  // A small hand-made set of ten parameters.
  static std::unique_ptr<SPrdNewPara_Data> Small() {
    auto set = NewSet();
    set->ParamCount = 10;
    auto def = [&](int n, const char* code, std::uint16_t attr, double min, double max, double init) {
      SPrdParaItem_Data& r = set->Items[n - 1];
      r.No = n;
      r.Attr = attr;
      r.Min = min;
      r.Max = max;
      r.Initial = init;
      r.Value = init;
      r.Step = 1;
      PrdSetText(r.ClassCode, code);
      PrdSetText(r.Name, "名称" + std::to_string(n));
    };
    def(1, "ZZ", 0x0001, 0, 100, 0);
    def(2, "", 0x0001, 0, 100, 10);
    def(3, "SS", 0x0001, 0, 5, 0);
    def(4, "", 0x0003, 0, 255, 16);     // hexadecimal
    def(5, "", 0x0011, 0, 2000000000, 1000);  // follows the position decimals
    def(6, "C0", 0x0001, 0, 99, 1);
    def(7, "C1", 0x0001, 0, 99, 2);
    def(8, "C0", 0x0001, 0, 99, 3);
    def(9, "KK", 0x0001, 1, 7000, 6000);
    def(10, "ZO", 0x0201, 0.01, 6000, 3000);
    return set;
  }
};

TEST(ParaClass, CodesAndGroups) {
  const char* codes[] = {"KK", "TT", "C1", "C2", "O1", "O2", "SS", "AA", "BB", "DD", "NN",
                         "C0", "O0", "ZZ", "FF", "OP", "ZO", "HK", "S2", "IP", "SC"};
  int groups[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22};
  for (int i = 0; i < 21; ++i) {
    EXPECT_EQ(PrdParaClassGroup(codes[i]), groups[i]) << codes[i];
    EXPECT_STREQ(PrdParaGroupClass(groups[i]), codes[i]);
  }
  EXPECT_EQ(PrdParaClassGroup("XX"), 100);
  EXPECT_EQ(PrdParaClassGroup(""), 100);
  EXPECT_EQ(PrdParaClassGroup("ss"), 100);
  EXPECT_EQ(PrdParaGroupClass(11), nullptr);
}

TEST_F(ParaEdit, RangeChecksOfAValueChange) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    int n;
    double value;
    int status;
  } cases[] = {
      {1, -50, 0},    {1, 100, 0},    {1, -100, 0},  {1, -100.5, -15}, {1, 101, -15}, {2, -1, -15},
      {2, 0, 0},      {2, 100, 0},    {2, 100.01, -15}, {2, nan, -15}, {4, 255, 0},   {4, 256, -15},
      {0, 1, -1},     {11, 1, -1},    {-5, 1, -1},   {694, 1, -1},
  };
  for (const Case& c : cases) {
    auto set = Small();
    double before = c.n >= 1 && c.n <= 10 ? set->Items[c.n - 1].Value : 0;
    EXPECT_EQ(srvPrd_NewPara_Dat_Chg(set.get(), c.n, c.value), c.status) << c.n << " " << c.value;
    if (c.n >= 1 && c.n <= 10) {
      const SPrdParaItem_Data& r = set->Items[c.n - 1];
      if (c.status == 0) {
        EXPECT_EQ(ByValue(r.Value), c.value);
        EXPECT_EQ(ByValue(r.Edited), 1);
      } else {
        EXPECT_EQ(ByValue(r.Value), before);  // nothing changes
        EXPECT_EQ(ByValue(r.Edited), 0);
      }
    }
  }
  auto set = Small();
  EXPECT_EQ(srvPrd_NewPara_Dat_Chg(nullptr, 1, 1), -1);
}

TEST_F(ParaEdit, ChangingTheDecimalPointMovesThePositionLimits) {
  auto set = Small();
  ASSERT_EQ(srvPrd_NewPara_Dat_Chg(set.get(), 3, 2), 0);
  SPrdParaItem_Data& pos = set->Items[4];
  EXPECT_DOUBLE_EQ(pos.Max, 20000000.00);
  EXPECT_DOUBLE_EQ(pos.Initial, 10.00);
  EXPECT_EQ(PrdParaAttrDecimals(pos.Attr), 2);
  EXPECT_DOUBLE_EQ(pos.Step, 0.01);
  ASSERT_EQ(srvPrd_NewPara_Dat_Chg(set.get(), 3, 3), 0);
  EXPECT_DOUBLE_EQ(pos.Max, 2000000.000);
  EXPECT_DOUBLE_EQ(pos.Initial, 1.000);
  EXPECT_EQ(PrdParaAttrDecimals(pos.Attr), 3);
  EXPECT_DOUBLE_EQ(pos.Step, 0.001);
  // The same position again changes nothing.
  ASSERT_EQ(srvPrd_NewPara_Dat_Chg(set.get(), 3, 3), 0);
  EXPECT_DOUBLE_EQ(pos.Max, 2000000.000);
  // Records without bit 4 keep their decimals.
  EXPECT_EQ(ByValue(set->Items[1].Max), 100);
  EXPECT_EQ(PrdParaAttrDecimals(set->Items[1].Attr), 0);
  // Back to 0 decimals: the digits stay.
  ASSERT_EQ(srvPrd_NewPara_Dat_Chg(set.get(), 3, 0), 0);
  EXPECT_DOUBLE_EQ(pos.Max, 2000000000);
  EXPECT_DOUBLE_EQ(pos.Initial, 1000);
}

TEST_F(ParaEdit, ResetToTheInitialValue) {
  auto set = Small();
  set->Items[1].Value = 55;
  set->Items[1].Error = -25;
  EXPECT_EQ(srvPrd_NewPara_Dat_Init(set.get(), 2), 0);
  EXPECT_EQ(ByValue(set->Items[1].Value), 10);
  EXPECT_EQ(ByValue(set->Items[1].Edited), 1);
  EXPECT_EQ(ByValue(set->Items[1].Error), 0);
  EXPECT_EQ(srvPrd_NewPara_Dat_Init(set.get(), 0), -1);
  EXPECT_EQ(srvPrd_NewPara_Dat_Init(set.get(), 11), -1);
  set->Items[1].Attr = 0;
  set->Items[1].Value = 3;
  EXPECT_EQ(srvPrd_NewPara_Dat_Init(set.get(), 2), -6);
  set->Items[1].Value = 10;
  EXPECT_EQ(srvPrd_NewPara_Dat_Init(set.get(), 2), 0);
  // Resetting the "SS" parameter applies its decimals again.
  set->Items[2].Value = 3;
  set->Items[2].Initial = 2;
  ASSERT_EQ(srvPrd_NewPara_Dat_Init(set.get(), 3), 0);
  EXPECT_EQ(PrdParaAttrDecimals(set->Items[4].Attr), 2);
}

TEST_F(ParaEdit, RecordCopyAndCodes) {
  auto set = Small();
  SPrdParaItem_Data out;
  PrdSetText(out.Comment, "keep");
  EXPECT_EQ(srvPrd_NewPara_Dat_Rd(set.get(), 9, &out), 0);
  EXPECT_STREQ(out.Name, "名称9");
  EXPECT_STREQ(out.ClassCode, "KK");
  EXPECT_EQ(ByValue(out.Max), 7000);
  EXPECT_STREQ(out.Comment, "keep");  // not one of the copied fields
  set->Items[8].Attr = 0;
  EXPECT_EQ(srvPrd_NewPara_Dat_Rd(set.get(), 9, &out), -6);
  EXPECT_EQ(srvPrd_NewPara_Dat_Rd(set.get(), 11, &out), -1);

  int g = -2;
  EXPECT_EQ(srvPrd_NewPara_No_Skubun_Rd(set.get(), 1, &g), 0);
  EXPECT_EQ(g, 15);
  EXPECT_EQ(srvPrd_NewPara_No_Skubun_Rd(set.get(), 2, &g), 0);
  EXPECT_EQ(g, 100);
  EXPECT_EQ(srvPrd_NewPara_No_Skubun_Rd(set.get(), 0, &g), -1);

  struct Find {
    int group, fromEnd, status, n;
  } finds[] = {{6, 0, 0, 3},  {15, 0, 0, 1},  {12, 0, 0, 6},  {12, 1, 0, 8}, {2, 1, 0, 7},
               {0, 1, 0, 9},  // not a terminal code: from the front whatever the flag
               {11, 0, -1, 0}, {13, 0, -1, 0}, {18, 0, -1, 0}, {21, 0, -1, 0}, {20, 0, -1, 0}};
  for (const Find& f : finds) {
    int n = 0;
    EXPECT_EQ(srvPrd_NewPara_Skubun_No_Rd(set.get(), f.group, f.fromEnd, &n), f.status) << f.group;
    if (f.status == 0) {
      EXPECT_EQ(n, f.n) << f.group;
    }
  }
}

TEST_F(ParaEdit, TypedValues) {
  auto set = Small();
  struct Case {
    int n;
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {2, "12", true, 12},      {2, " 12.5 ", true, 12.5}, {2, "12a", false, 0},  {2, "", false, 0},
      {2, "101", false, 101},   {2, "1e1", true, 10},      {2, "inf", false, 0},  {1, "-50", true, -50},
      {1, "-101", false, -101}, {4, "1F", true, 31},       {4, "ff", true, 255},  {4, "100", false, 256},
      {4, "1G", false, 0},      {4, "-1", false, 0},       {0, "1", false, 0},    {11, "1", false, 0},
  };
  for (const Case& c : cases) {
    double v = -999;
    EXPECT_EQ(srvPrd_NewPara_Value_Chk(set.get(), c.n, c.text, &v), c.ok) << c.n << " '" << c.text << "'";
    if (c.ok || c.value != 0) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST_F(ParaEdit, ChoiceTexts) {
  auto set = Installed();
  std::string text;
  EXPECT_EQ(srvPrd_NewPara_ValueString_Rd(set.get(), 1, 8, text), 0);
  EXPECT_EQ(text, "位置決め運転");
  EXPECT_EQ(srvPrd_NewPara_ValueString_Rd(set.get(), 1, 9, text), -1);
  EXPECT_EQ(text, "");
  EXPECT_EQ(srvPrd_NewPara_ValueString_Rd(set.get(), 1, 0, text), -1);
  EXPECT_EQ(srvPrd_NewPara_ValueString_Rd(set.get(), 1, 11, text), -1);
  EXPECT_EQ(srvPrd_NewPara_ValueString_Rd(set.get(), 694, 1, text), -1);
}

TEST_F(ParaEdit, MotorLimitsAndOptionTerminals) {
  auto set = Small();
  set->MotorCode9 = 2;  // 2500 r/min
  set->Items[8].Value = 6000;  // at the old initial value: follows it
  set->Items[9].Value = 1000;
  ASSERT_EQ(srvPrd_NewPara_Syousuh_Chg(set.get(), 1, 1, nullptr, 1), 0);
  EXPECT_EQ(ByValue(set->Items[8].Max), 2500);
  EXPECT_EQ(ByValue(set->Items[8].Initial), 2500);
  EXPECT_EQ(ByValue(set->Items[8].Value), 2500);
  EXPECT_EQ(ByValue(set->Items[9].Max), 2500);
  EXPECT_EQ(ByValue(set->Items[9].Initial), 2500);  // kept within the maximum
  EXPECT_EQ(ByValue(set->Items[9].Value), 1000);
  // No option: the option terminal is removed, the basic ones stay.
  EXPECT_EQ(ByValue(set->Items[6].Attr), 0);
  EXPECT_STREQ(set->Items[6].Name, "(未使用)");
  EXPECT_EQ(ByValue(set->Items[6].Max), 0);
  EXPECT_EQ(set->Items[5].Attr, 1);
  // Its value was at the initial value and stays there, so the removed record
  // is not "changed"; a value of its own is kept.
  EXPECT_EQ(ByValue(set->Items[6].Value), 0);
  EXPECT_EQ(ByValue(set->Items[6].Initial), 0);
  auto own = Small();
  own->Items[6].Value = 5;
  ASSERT_EQ(srvPrd_NewPara_Syousuh_Chg(own.get(), 1, 1, nullptr, 1), 0);
  EXPECT_EQ(ByValue(own->Items[6].Value), 5);

  auto other = Small();
  other->MotorCode9 = 0xFF;  // no motor: the table's limits stay
  other->AmpFlags14 = 1;     // the I/O option is fitted
  ASSERT_EQ(srvPrd_NewPara_Syousuh_Chg(other.get(), 1, 1, nullptr, 1), 0);
  EXPECT_EQ(ByValue(other->Items[8].Max), 7000);
  EXPECT_EQ(ByValue(other->Items[6].Attr), 1);

  auto large = Small();
  large->MotorCode9 = 40;  // beyond the table: the largest values
  ASSERT_EQ(srvPrd_NewPara_Syousuh_Chg(large.get(), 1, 1, nullptr, 1), 0);
  EXPECT_EQ(ByValue(large->Items[8].Max), 6000);
  // Without the motor flag the limits stay.
  auto plain = Small();
  plain->MotorCode9 = 2;
  ASSERT_EQ(srvPrd_NewPara_Syousuh_Chg(plain.get(), 0, 1, nullptr, 0), 0);
  EXPECT_EQ(ByValue(plain->Items[8].Max), 7000);
}

TEST_F(ParaEdit, DecimalPositionOutOfRange) {
  auto set = Small();
  set->Items[2].Value = 9;  // not 0..5: 5 unless a switch file forces another
  ASSERT_EQ(srvPrd_NewPara_Syousuh_Chg(set.get(), 1, 1, nullptr, 0), 0);
  EXPECT_EQ(PrdParaAttrDecimals(set->Items[4].Attr), 5);
  EXPECT_DOUBLE_EQ(set->Items[4].Max, 20000.00000);
}

TEST_F(ParaEdit, IdentityTexts) {
  auto set = Installed();
  int count = 0;
  std::string text = "x";
  struct Case {
    int item;
    int status;
    std::string text;
  } cases[] = {
      {1, 0, "パラメータ"},
      {2, 0, "(名称未設定)"},
      {3, 0, "機種：VEL"},
      {6, 0, ""},
      {7, 0, ""},
      {8, 0, "モータ形式：KM* ****** - ***"},
      {9, 0, "局名： - "},
      {10, 0, "コメント："},
      {11, 0, ""},
      {0, -1, ""},
      {13, -1, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(srvPrd_NewPara_Ctl_Inf_Rd(set.get(), c.item, &count, text), c.status) << c.item;
    EXPECT_EQ(text, c.text) << c.item;
    EXPECT_EQ(count, 9);
  }
  PrdSetText(set->Station, "5");
  PrdSetText(set->AmpName, "ライン1");
  PrdSetText(set->FilePath, "C:\\data\\設定.V9P");
  set->ModelKind = 2;
  set->Kind = 2;
  srvPrd_NewPara_Ctl_Inf_Rd(set.get(), 11, &count, text);
  EXPECT_EQ(text, "局番：05");
  srvPrd_NewPara_Ctl_Inf_Rd(set.get(), 9, &count, text);
  EXPECT_EQ(text, "局名：ライン1");
  srvPrd_NewPara_Ctl_Inf_Rd(set.get(), 2, &count, text);
  EXPECT_EQ(text, "ファイル名：設定.V9P");
  srvPrd_NewPara_Ctl_Inf_Rd(set.get(), 3, &count, text);
  EXPECT_EQ(text, "機種：LIN");
  srvPrd_NewPara_Ctl_Inf_Rd(set.get(), 1, &count, text);
  EXPECT_EQ(text, "裏パラメータ");
  srvPrd_Version_Set("1.20.3.0");
  srvPrd_NewPara_Ctl_Inf_Rd(set.get(), 12, &count, text);
  EXPECT_EQ(text, "バージョン：Vs-V1.20");

  // A connected amplifier: the model texts are put together from the word tables.
  set->ModelKind = 0;
  set->AmpCode5 = 0;
  set->AmpCode7 = 2;
  set->AmpCode6 = 4;
  set->AmpCode13 = 0;
  srvPrd_NewPara_Ctl_Inf_Rd(set.get(), 4, &count, text);
  EXPECT_EQ(text, "アンプ形式：DRQ 02S9 - TQ 4");
  set->MotorCode9 = 1;
  set->MotorCode10 = 0;
  set->MotorCode11 = 3;
  set->MotorCode12 = 0;
  srvPrd_NewPara_Ctl_Inf_Rd(set.get(), 8, &count, text);
  EXPECT_EQ(text, "モータ形式：KMA 04AC1 - 0");
}

// A path is cut on character boundaries: "表" and "ソ" end in the byte 5C,
// which is no separator inside them.
TEST_F(ParaEdit, DoubleByteNamesAreNotCutInsideACharacter) {
  struct Case {
    const char* path;
    const char* drive;
    const char* folder;
    const char* name;
  } cases[] = {
      {"D:\\prm\\表示.V9P", "D:", "\\prm\\", "表示.V9P"},
      {"D:\\表\\ソ.V9P", "D:", "\\表\\", "ソ.V9P"},
      {"/data/表/表示.V9P", "", "/data/表/", "表示.V9P"},
      {"表示.V9P", "", "", "表示.V9P"},
      {"A:表示.V9P", "A:", "", "表示.V9P"},
  };
  auto set = Installed();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    PrdSetText(set->FilePath, c.path);
    std::string drive, folder, name, title, kind, text;
    EXPECT_EQ(srvPrd_NewParaTitle_Rd(set.get(), drive, folder, name, title, kind), 0);
    EXPECT_EQ(drive, c.drive);
    EXPECT_EQ(folder, c.folder);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(title, c.name);
    int count = 0;
    srvPrd_NewPara_Ctl_Inf_Rd(set.get(), 2, &count, text);
    EXPECT_EQ(text, std::string("ファイル名：") + c.name);
  }
}

TEST_F(ParaEdit, PrintTextAndCsvLines) {
  auto set = Installed();
  set->Items[0].Value = 7;             // PA1_01
  set->Items[100].Value = 1;           // PA2_02, differs from its initial value
  set->Items[2].Value = 99;            // outside its limits: the check marks it
  auto block = std::make_unique<SPrdNewParaPrint_Data>();
  {
    PrdParaPrintCsvScope csv;
    ASSERT_EQ(srvPrd_NewParaPrint_Mak(set.get(), block.get(), 0, 0, 0, nullptr), 0);
  }
  EXPECT_EQ(ByValue(set->PageFirst), 0);
  EXPECT_EQ(ByValue(set->PageLast), 396);
  EXPECT_EQ(ByValue(set->Items[2].Error), -15);
  EXPECT_EQ(block->Lines.size(), static_cast<std::size_t>(block->PrintCount));
  ASSERT_FALSE(block->Lines.empty());
  // Number, name padded to 32 bytes, value and initial value as file texts.
  std::string name = "制御モード選択";
  EXPECT_EQ(block->Lines[0].substr(0, 40), "1_01 ," + name + std::string(32 - name.size(), ' ') + " ,");
  EXPECT_NE(block->Lines[0].find(",           7 ,           0 ,0:位置制御"), std::string::npos) << block->Lines[0];
  EXPECT_EQ(block->Lines[0].back(), '\n');
  for (const std::string& l : block->Lines) {
    EXPECT_TRUE(l[0] >= '1' && l[0] <= '4' && l[1] == '_') << l;  // never beyond PA4
  }
  EXPECT_EQ(block->Caption, "番号 ,設定項目 ,設定値 ,初期値データ ,範囲\n");
  EXPECT_EQ(block->CommentText, "コメント：\n");

  // Print mode, all groups, with a printer.
  auto print = std::make_unique<SPrdNewParaPrint_Data>();
  PrdPrintDevice dev;
  dev.pageHeight = 100000;
  dev.lineHeight = 240;
  ASSERT_EQ(srvPrd_NewParaPrint_Mak(set.get(), print.get(), 1, 0, 0, &dev), 0);
  EXPECT_EQ(ByValue(set->PageLast), 693);
  EXPECT_EQ(dev.fontSize, 0x7E);
  EXPECT_EQ(print->LinesPerPage, 254);
  EXPECT_GT(print->PrintCount, block->PrintCount);
  EXPECT_EQ(print->Lines[0].substr(0, 6), "1_01  ");
  EXPECT_EQ(print->Lines[1].substr(0, 6), "      ");  // the range text, wrapped
  for (int g = 0; g < 5; ++g) EXPECT_GT(print->GroupEnd[g], g ? print->GroupEnd[g - 1] : 0) << g;
  EXPECT_EQ(print->GroupEnd[5], print->LineCount - 99 * 2);  // group 7: one line and one range line each
  dev.pageHeight = 240;
  ASSERT_EQ(srvPrd_NewParaPrint_Mak(set.get(), print.get(), 1, 0, 0, &dev), 0);
  EXPECT_EQ(print->LinesPerPage, 20);

  // Filtered: only values that differ from their initial value.
  auto changed = std::make_unique<SPrdNewParaPrint_Data>();
  ASSERT_EQ(srvPrd_NewParaPrint_Mak(set.get(), changed.get(), 0, 1, 0, nullptr), 0);
  EXPECT_EQ(changed->PrintCount, 3);
  // Filtered by function group 3 (filters and vibration suppression).
  ASSERT_EQ(srvPrd_NewParaPrint_Mak(set.get(), changed.get(), 0, 1, 4, nullptr), 0);
  EXPECT_GT(changed->PrintCount, 10);
  EXPECT_EQ(changed->Lines[0].substr(0, 4), "1_59");
}

// The range lines were wrapped at 90 bytes after a 6-blank indent: 96 cells
// where A4 portrait holds 89, so their ends ran off the page with a
// double-byte character ("5:速度⇔トルク切換"). Each line fits the cells the
// printer gives (the A4 default without one), a wrap never splits a
// character, and the pieces give the range text back whole.
TEST_F(ParaEdit, RangeLinesFitThePrintedLineAndNeverSplitACharacter) {
  auto set = Installed();
  for (const int cells : {0, 89, 60, 41}) {
    SCOPED_TRACE(cells);
    auto print = std::make_unique<SPrdNewParaPrint_Data>();
    PrdPrintDevice dev;
    dev.pageHeight = 100000;
    dev.lineHeight = 240;
    dev.lineChars = cells;
    ASSERT_EQ(srvPrd_NewParaPrint_Mak(set.get(), print.get(), 1, 0, 0, &dev), 0);
    const std::size_t fits = cells > 0 ? static_cast<std::size_t>(cells) : 89;
    std::size_t wrapped = 0;
    std::string range;  // the pieces of the record's range so far
    for (std::size_t i = 0; i < print->Lines.size(); ++i) {
      const std::string& l = print->Lines[i];
      const bool range_line = l.rfind("      ", 0) == 0;
      if (!range_line) {
        range.clear();
        continue;
      }
      EXPECT_LE(l.size(), fits) << l;
      EXPECT_EQ(win::Cp932SafePrefix(l, l.size()), l.size()) << "a character split at the end: " << l;
      range += l.substr(6);
      const bool last_piece = i + 1 == print->Lines.size() || print->Lines[i + 1].rfind("      ", 0) != 0;
      if (i > 0 && print->Lines[i - 1].rfind("      ", 0) == 0) ++wrapped;
      if (last_piece) {
        // The record's range text: the one whose number the line above the first piece names.
        bool found = false;
        for (int n = 1; n <= set->Count() && !found; ++n)
          found = PrdGetText(set->Items[n - 1].RangeText) == range;
        EXPECT_TRUE(found) << "not a range text: " << range;
      }
    }
    EXPECT_GT(wrapped, 0u) << "the table has ranges longer than a line";
  }
}

TEST_F(ParaEdit, HexadecimalValuesInThePrintText) {
  auto set = Small();
  set->ParamCount = 693;
  auto block = std::make_unique<SPrdNewParaPrint_Data>();
  PrdParaPrintCsvScope csv;
  ASSERT_EQ(srvPrd_NewParaPrint_Mak(set.get(), block.get(), 0, 0, 0, nullptr), 0);
  ASSERT_GE(block->Lines.size(), 4u);
  EXPECT_NE(block->Lines[3].find(",         10H ,        10H ,"), std::string::npos) << block->Lines[3];
}

}  // namespace
