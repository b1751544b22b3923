/*
 * Checks the parameter records in memory, without files: their byte layout, the numbering in
 * groups, clearing and copying, the comparison with the initial value, and the texts and colours a
 * cell shows. Most tests fill a single record, call one method and look at the fields. Those for
 * whole sets allocate them on the heap, as 693 records take about 5 MB. The progress and cancel
 * cells are shared between threads, and one test runs a worker against a polling loop to check
 * them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <thread>

#include "link/parameters/parameter_set.h"
#include "tests/link/packed.h"

namespace {

// Fixes the packed layout byte for byte, so inserting or resizing a field shows up here. The
// records start at offset 2722 and follow each other every 7257 bytes. The sets of 693 and of 99
// records share that start and differ only in where Title falls.
TEST(ParaRecord, LayoutOfTheTwoRecords) {
  EXPECT_EQ(sizeof(SPrdParaItem_Data), 7257u);
  EXPECT_EQ(offsetof(SPrdParaItem_Data, Comment), 6743u);
  EXPECT_EQ(offsetof(SPrdNewPara_Data, Comment), 632u);
  EXPECT_EQ(offsetof(SPrdNewPara_Data, ParamCount), 2690u);
  EXPECT_EQ(offsetof(SPrdNewPara_Data, CancelRequest), 2706u);
  EXPECT_EQ(offsetof(SPrdNewPara_Data, Title), 2722u + 693u * 7257u);
  EXPECT_EQ(offsetof(SPrdPara_Data, Title), 2722u + 99u * 7257u);
  EXPECT_EQ(alignof(SPrdNewPara_Data), 64u);
}

// Groups and places both count from 1. For 173, (173 - 1) / 99 = 1 gives group 2 and the remainder
// 73 gives place 74; the way back is 1 * 99 + 74 = 173. The rows sit mostly on group edges, where
// an error of one would show.
TEST(ParaRecord, GroupsOfNinetyNine) {
  struct Case {
    int n, group, inGroup;
  } cases[] = {{1, 1, 1}, {99, 1, 99}, {100, 2, 1}, {173, 2, 74}, {198, 2, 99},
               {199, 3, 1}, {300, 4, 3}, {396, 4, 99}, {397, 5, 1}, {496, 6, 1}, {693, 7, 99}};
  for (const Case& c : cases) {
    EXPECT_EQ(PrdParaGroupOf(c.n), c.group) << c.n;
    EXPECT_EQ(PrdParaNoInGroup(c.n), c.inGroup) << c.n;
    EXPECT_EQ(PrdParaNumber(c.group, c.inGroup), c.n);
  }
}

// Gives the record values unlike those of a cleared one, so a field that Clear() misses or a copy
// drops can be noticed.
SPrdParaItem_Data Filled() {
  SPrdParaItem_Data r;
  r.No = 12;
  r.Edited = 1;
  PrdSetText(r.Name, "名前");
  PrdSetText(r.Description, "説明");
  PrdSetText(r.BitmapName, "BMP1");
  r.Attr = 0x0101;
  r.Attr2 = 0x0001;
  r.Initial = 1.5;
  r.Max = 10;
  r.Min = -10;
  r.Step = 0.1;
  PrdSetText(r.TableText, "[ms]");
  PrdSetText(r.ClassCode, "SS");
  PrdSetText(r.RangeText, "0～10");
  PrdSetText(r.HelpText, "0～10");
  PrdSetText(r.ChoiceTitle, "選択");
  PrdSetText(r.Choice[3], "四");
  PrdSetText(r.PictureKey, "PIC");
  r.GroupMask = 5;
  r.SpareValue = 2;
  r.Value = 3;
  r.Error = -15;
  PrdSetText(r.Comment, "コメント\r\n");
  r.Flag = 1;
  return r;
}

// Clear() is not a full reset: the number, the edited mark, the name, the description and the
// bitmap name stay. Code that reuses a record for another parameter has to replace these itself.
TEST(ParaRecord, ClearKeepsIdentityAndNames) {
  SPrdParaItem_Data r = Filled();
  r.Clear();
  EXPECT_EQ(r.No, 12);
  EXPECT_EQ(r.Edited, 1);
  EXPECT_STREQ(r.Name, "名前");
  EXPECT_STREQ(r.Description, "説明");
  EXPECT_STREQ(r.BitmapName, "BMP1");
  EXPECT_EQ(ByValue(r.Attr), 0);
  EXPECT_EQ(ByValue(r.Attr2), 0);
  EXPECT_EQ(ByValue(r.Initial), 0);
  EXPECT_EQ(ByValue(r.Max), 0);
  EXPECT_EQ(ByValue(r.Min), 0);
  EXPECT_EQ(ByValue(r.Step), 0);
  EXPECT_STREQ(r.ClassCode, "");
  EXPECT_STREQ(r.RangeText, "");
  EXPECT_STREQ(r.Choice[3], "");
  EXPECT_STREQ(r.PictureKey, "");
  EXPECT_EQ(ByValue(r.GroupMask), 0);
  EXPECT_EQ(ByValue(r.Value), 0);
  EXPECT_EQ(ByValue(r.SpareValue), 0);
  EXPECT_EQ(ByValue(r.Error), 0);
  EXPECT_EQ(r.Comment[0], 0);
  EXPECT_EQ(r.Flag, 0);
}

TEST(ParaRecord, CopyCarriesEveryField) {
  SPrdParaItem_Data a = Filled();
  SPrdParaItem_Data b(a);
  SPrdParaItem_Data c;
  c = a;
  for (const SPrdParaItem_Data* r : {&b, &c}) {
    // Comparing raw bytes also covers what follows the NUL in each text, so a copy has to bring
    // those bytes out equal too.
    EXPECT_EQ(std::memcmp(r, &a, sizeof(a)), 0);
  }
}

// A text that fills its field without a NUL must not make the copy read on into the next field.
// The copy keeps one byte fewer and ends in a NUL.
TEST(ParaRecord, CopyBoundsAnUnterminatedText) {
  SPrdParaItem_Data a;
  std::memset(a.Name, 'x', sizeof(a.Name));  // no terminating NUL
  SPrdParaItem_Data b;
  b.Copy(a);
  EXPECT_EQ(std::strlen(b.Name), sizeof(b.Name) - 1);
}

// NaN is unequal to everything, itself included. A NaN value thus counts as changed until
// SetInitial() replaces it, and with a NaN initial value even SetInitial() cannot make IsInitial()
// true.
TEST(ParaRecord, InitialComparisonsWithNaN) {
  SPrdParaItem_Data r;
  r.Initial = 4;
  r.Value = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(r.IsInitial());
  EXPECT_EQ(r.DiffersFromInitial(), 1);
  r.SetInitial();
  EXPECT_TRUE(r.IsInitial());
  EXPECT_EQ(r.DiffersFromInitial(), 0);
  EXPECT_EQ(r.GetValue(), 4);
  r.Initial = std::numeric_limits<double>::quiet_NaN();
  r.SetInitial();
  EXPECT_FALSE(r.IsInitial());
}

TEST(ParaRecord, CellColours) {
  SPrdParaItem_Data r;
  EXPECT_EQ(r.GetCellForeColor(), 0x000000u);
  EXPECT_EQ(r.GetCellBackColor(), 0xFFFFFFu);
  r.Edited = 1;
  EXPECT_EQ(r.GetCellForeColor(), 0xFF0000u);
  // Edited is still 1 here, so this also fixes the precedence: an error colour wins over the
  // edited colour. A comment changes only the background.
  r.Error = -15;
  EXPECT_EQ(r.GetCellForeColor(), 0x0000FFu);
  r.Comment[0] = 'a';
  EXPECT_EQ(r.GetCellBackColor(), 0x80FFFFu);
}

// In the attribute the low byte picks decimal (01) or hex (03), the next digit gives the decimals
// and the top digit of attr2 the width. 0x4001 with -5 gives "-0005", as the sign is not counted
// in the four digits. Zeros are added only when attr2 has its lowest bit set and there are no
// decimals. The hex width is a minimum, so -1 shows all eight digits of its 32-bit form.
TEST(ParaRecord, ValueTexts) {
  struct Case {
    std::uint16_t attr, attr2;
    double value;
    const char* format;
    const char* text;
  } cases[] = {
      {0x0001, 0, 12.0, "%.0lf", "12"},
      {0x0201, 0, 1.005, "%.2lf", "1.00"},  // printf rounding of the binary value
      {0x0501, 0, 1.5, "%.5lf", "1.50000"},
      {0x0701, 0, 1.5, "%.5lf", "1.50000"},  // decimals above 5 format like 5
      {0x0003, 0, 26, "%04X", "001A"},
      {0x0003, 0, 65535, "%04X", "FFFF"},
      {0x0003, 0, -1, "%04X", "FFFFFFFF"},
      {0x3001, 0x3001, 7, "%.0lf", "007"},
      {0x3001, 0x3001, -7, "%.0lf", "-007"},
      {0x4001, 0x4001, -5, "%.0lf", "-0005"},
      {0x4001, 0x4001, 123456, "%.0lf", "123456"},
      {0x3101, 0x3001, 7, "%.1lf", "7.0"},  // decimals: nothing is padded
      {0x3001, 0x3000, 7, "%.0lf", "7"},    // padding not asked for
      // The digit count is the second word's, whatever the first holds (an
      // amplifier read gives the first word).
      {0x0001, 0x4001, 7, "%.0lf", "0007"},
      {0x5001, 0x2001, 7, "%.0lf", "07"},
  };
  for (const Case& c : cases) {
    SPrdParaItem_Data r;
    r.Attr = c.attr;
    r.Attr2 = c.attr2;
    r.Value = c.value;
    EXPECT_STREQ(r.GetValueFormat(), c.format) << c.attr;
    EXPECT_EQ(r.GetValueText(), c.text) << c.attr << " " << c.value;
  }
  // Numbers beyond 1e50 in either direction are limited to it before formatting, which bounds the
  // length of the text: 1e60 prints as 1e50 does.
  SPrdParaItem_Data big;
  big.Attr = 0x0001;
  big.Value = 1e60;
  big.Max = -1e60;
  char expect[80];
  std::snprintf(expect, sizeof(expect), "%.0lf", 1e50);
  EXPECT_EQ(big.GetValueText(0), expect);
  std::snprintf(expect, sizeof(expect), "%.0lf", -1e50);
  EXPECT_EQ(big.GetValueText(1), expect);
}

TEST(ParaRecord, ValueTextKinds) {
  SPrdParaItem_Data r;
  r.Attr = 0x0101;
  r.Value = 1;
  r.Max = 2;
  r.Min = 3;
  r.Step = 4;
  r.Initial = 5;
  EXPECT_EQ(r.GetValueText(0), "1.0");
  EXPECT_EQ(r.GetValueText(1), "2.0");
  EXPECT_EQ(r.GetValueText(2), "3.0");
  EXPECT_EQ(r.GetValueText(3), "4.0");
  EXPECT_EQ(r.GetValueText(4), "5.0");
  // An unknown kind falls back to the value, the same as kind 0.
  EXPECT_EQ(r.GetValueText(9), "1.0");
}

TEST(ParaRecord, SetClearAndCopy) {
  auto a = std::make_unique<SPrdNewPara_Data>();
  PrdSetText(a->Station, "003");
  a->ParamCount = 693;
  a->ItemCount = 10;
  a->ProgressTotal = 693;
  a->ProgressDone = 12;
  a->CancelRequest = -31;
  a->Items[692].No = 693;
  a->Items[692].Value = 2.5;
  a->Items[692].Attr = 1;
  PrdSetText(a->Title, "題");
  a->Groups[4].GroupMaskBit = 16;
  PrdSetText(a->SparePath, "/x");

  auto b = std::make_unique<SPrdNewPara_Data>();
  *b = *a;
  // Assignment carries the progress cells and the cancel request as well, so a copy of a cancelled
  // set is itself cancelled until the request is cleared.
  EXPECT_STREQ(b->Station, "003");
  EXPECT_EQ(b->ProgressDone.load(), 12);
  EXPECT_EQ(b->CancelRequest.load(), -31);
  EXPECT_EQ(ByValue(b->Items[692].Value), 2.5);
  EXPECT_STREQ(b->Title, "題");
  EXPECT_EQ(ByValue(b->Groups[4].GroupMaskBit), 16);
  EXPECT_STREQ(b->SparePath, "/x");

  b->Clear();
  EXPECT_STREQ(b->Station, "");
  EXPECT_EQ(ByValue(b->ParamCount), 0);
  EXPECT_EQ(b->Count(), 0);
  EXPECT_EQ(b->ProgressTotal.load(), 0);
  EXPECT_EQ(ByValue(b->Items[692].No), 693);  // the record's own Clear keeps the number
  EXPECT_EQ(ByValue(b->Items[692].Attr), 0);
  EXPECT_STREQ(b->Title, "");
  // Param() takes parameter numbers from 1 to 693 and gives null outside them, so 693 is
  // Items[692].
  EXPECT_EQ(b->Param(0), nullptr);
  EXPECT_EQ(b->Param(694), nullptr);
  EXPECT_EQ(b->Param(693), &b->Items[692]);
}

// The progress cells are written by a worker and read by the dialog's thread.
TEST(ParaRecord, ProgressCellsAcrossThreads) {
  auto set = std::make_unique<SPrdNewPara_Data>();
  set->ProgressTotal = 100000;
  std::thread worker([&] {
    for (int i = 0; i < 100000 && set->CancelRequest.load() != -31; ++i) set->ProgressDone += 1;
  });
  int last = 0;
  while (true) {
    int done = set->ProgressDone.load();
    EXPECT_GE(done, last);  // never torn, never backwards
    last = done;
    // Cancels halfway, and the loop then ends in the same pass. The worker may take further steps
    // before it sees the request, or may already have finished, so only the upper bound is checked
    // after the join.
    if (done >= 50000) set->CancelRequest = -31;
    if (done >= 100000 || set->CancelRequest.load() == -31) break;
  }
  // The worker uses the set through a reference, so it has to end before the set is destroyed.
  worker.join();
  EXPECT_LE(set->ProgressDone.load(), 100000);
}

// A field of 6 bytes holds 5 and the NUL. The second two-byte character would need bytes 5 and 6,
// so the copy stops after 4 bytes and does not keep half of it.
TEST(ParaRecord, TextsAreBoundedAndNeverSplitACharacter) {
  char field[6];
  PrdCopyText(field, sizeof(field), "abcdefgh");
  EXPECT_STREQ(field, "abcde");
  PrdCopyText(field, sizeof(field), "ab漢字");  // 2 + 2 + 2 bytes: the second character does not fit
  EXPECT_STREQ(field, "ab漢");
  // The explicit length puts the NUL inside the string; the copy ends there and drops the b.
  PrdCopyText(field, sizeof(field), std::string("a\0b", 3));
  EXPECT_STREQ(field, "a");
}

}  // namespace
