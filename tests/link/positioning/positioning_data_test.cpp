/*
 * Checks the positioning records in memory, without a link or an amplifier: their binary layout,
 * changing and inserting points, moving the decimal point and storing a comment. Points are
 * numbered from 1 and PointCount sets the highest number accepted; a refused call returns -1. Each
 * operation exists for two layouts, the second with acceleration and deceleration times of its
 * own, and most tests run the first in detail and then the second for its differences. The Edit
 * mark ties the operations together: 1 for a point that was changed or inserted, 2 for one that
 * only received moved values.
 */
#include "link/positioning/positioning_data.h"

#include <string>

#include "tests/link/positioning/positioning_fixture.h"

namespace {

TEST(PldRecord, LayoutsHaveTheirSizes) {
  EXPECT_EQ(offsetof(SPrdPld_Data, Points), 2450u);
  EXPECT_EQ(sizeof(SPrdPldPoint_Data), 56u);
  EXPECT_EQ(sizeof(SPrdPldTqPoint_Data), 72u);
  EXPECT_EQ(alignof(SPrdPld_Data), 64u);
  SPrdPld_Data rec;
  // The unary plus passes a copy of the value. EXPECT_EQ takes its arguments by reference, and the
  // points begin at offset 2450, which is not a multiple of 8.
  EXPECT_EQ(+rec.Points[98].Error, 0) << "a new record is zero";
}

TEST(PldRecord, ChangeStoresTheValuesAndMarksThePoint) {
  auto rec = std::make_unique<SPrdPld_Data>();
  rec->PointCount = 99;
  rec->Points[4].No = 5;
  // Preset so that the checks below can tell a kept error from a cleared one.
  rec->Points[4].Error = -15;
  ASSERT_EQ(srvPrd_ItiDat_Chg(*rec, 5, 1, 2, 12.5, 300.0, 0.5, 7, 1, 1), 0);
  const auto& p = rec->Points[4];
  EXPECT_EQ(+p.CmdMethod, 1);
  EXPECT_EQ(+p.StepMode, 2);
  EXPECT_DOUBLE_EQ(+p.StopPos, 12.5);
  EXPECT_DOUBLE_EQ(+p.Speed, 300.0);
  EXPECT_DOUBLE_EQ(+p.StopTimer, 0.5);
  EXPECT_EQ(+p.MCode, 7);
  EXPECT_EQ(+p.MEnable, 1);
  EXPECT_EQ(+p.MOutTiming, 1);
  EXPECT_EQ(+p.Edit, 1);
  EXPECT_EQ(+p.No, 5) << "number and error stay";
  EXPECT_EQ(+p.Error, -15);

  for (int n : {0, 100, -1}) EXPECT_EQ(srvPrd_ItiDat_Chg(*rec, n, 0, 0, 0, 0, 0, 0, 0, 0), -1) << n;
  rec->PointCount = 10;
  EXPECT_EQ(srvPrd_ItiDat_Chg(*rec, 11, 0, 0, 0, 0, 0, 0, 0, 0), -1) << "beyond PointCount";

  auto tq = std::make_unique<SPrdPldTq_Data>();
  tq->PointCount = 31;
  // The two times are the seventh and eighth arguments, between the speed and the stop timer.
  ASSERT_EQ(srvPrd_ItiTqDat_Chg(*tq, 31, 0, 1, -5, 10, 123.4, 567.8, 1.5, 3, 0, 1), 0);
  EXPECT_DOUBLE_EQ(+tq->Points[30].AccelTime, 123.4);
  EXPECT_DOUBLE_EQ(+tq->Points[30].DecelTime, 567.8);
  EXPECT_EQ(+tq->Points[30].Edit, 1);
  EXPECT_EQ(srvPrd_ItiTqDat_Chg(*tq, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), -1);
}

TEST(PldRecord, InsertMovesValuesUpAndDropsTheLast) {
  auto rec = std::make_unique<SPrdPld_Data>();
  rec->PointCount = 99;
  for (int i = 0; i < 99; ++i) {
    rec->Points[i].No = i + 1;
    rec->Points[i].MCode = i + 1;  // tells where the values came from
    rec->Points[i].Error = 100 + i;
  }
  rec->Points[9].Edit = 1;  // an edited point keeps its mark when values move into it

  ASSERT_EQ(srvPrd_ItiDat_Insert(*rec, 1, 0, 0, 0, 0, 0, 50, 0, 0), 0);
  EXPECT_EQ(+rec->Points[0].MCode, 50);
  EXPECT_EQ(+rec->Points[0].Edit, 1);
  for (int i = 1; i < 99; ++i) {
    // Each place started with its own number as M code, so index i must now hold i, the code that
    // came from index i - 1. The old code 99 is gone.
    EXPECT_EQ(+rec->Points[i].MCode, i) << "point " << i + 1 << " holds the values of point " << i;
    EXPECT_EQ(+rec->Points[i].No, i + 1) << "numbers stay in place";
    EXPECT_EQ(+rec->Points[i].Error, 100 + i) << "errors stay in place";
    // The mark belongs to the place and does not travel with the values: index 9 keeps its 1, and
    // index 10 gets 2 like the other moved points.
    EXPECT_EQ(+rec->Points[i].Edit, i == 9 ? 1 : 2);
  }

  auto last = std::make_unique<SPrdPld_Data>();
  last->PointCount = 99;
  ASSERT_EQ(srvPrd_ItiDat_Insert(*last, 99, 1, 0, 0, 0, 0, 9, 0, 0), 0);
  for (int i = 0; i < 98; ++i) EXPECT_EQ(+last->Points[i].Edit, 0) << "insert at 99 only changes point 99";
  EXPECT_EQ(+last->Points[98].MCode, 9);
  EXPECT_EQ(+last->Points[98].Edit, 1);
  EXPECT_EQ(srvPrd_ItiDat_Insert(*last, 100, 1, 0, 0, 0, 0, 9, 0, 0), -1);

  auto tq = std::make_unique<SPrdPldTq_Data>();
  tq->PointCount = 31;
  tq->Points[0].AccelTime = 7.5;
  ASSERT_EQ(srvPrd_ItiTqDat_Insert(*tq, 1, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0), 0);
  EXPECT_DOUBLE_EQ(+tq->Points[1].AccelTime, 7.5) << "the second layout moves its times too";
  EXPECT_DOUBLE_EQ(+tq->Points[0].AccelTime, 1);
}

TEST(PldRecord, DecimalChangesKeepTheDigits) {
  struct Case {
    int from, to;
    double before, after;
  };
  // The value is scaled by 10 to the power (from - to). From 2 to 3 decimals the digits 12345
  // change from 123.45 to 12.345; from 2 to 0, -1.50 becomes -150.
  const Case pos[] = {
      {2, 3, 123.45, 12.345}, {3, 2, 12.345, 123.45}, {2, 1, 123.45, 1234.5},
      {0, 5, 12345, 0.12345}, {2, 2, 123.45, 123.45}, {2, 0, -1.5, -150},
  };
  for (const auto& c : pos) {
    auto rec = std::make_unique<SPrdPld_Data>();
    rec->PointCount = 99;
    rec->StopPosDecimals = static_cast<std::uint16_t>(c.from);
    rec->Points[0].StopPos = c.before;
    // The last point is checked along with the first, to show that the conversion covers the whole
    // record.
    rec->Points[98].StopPos = c.before;
    ASSERT_EQ(srvPrd_ItiAtt_Chg(*rec, c.to), 0);
    EXPECT_NEAR(rec->Points[0].StopPos, c.after, 1e-9) << c.from << " -> " << c.to;
    EXPECT_NEAR(rec->Points[98].StopPos, c.after, 1e-9);
    EXPECT_EQ(rec->StopPosDecimals, c.to);
    EXPECT_EQ(+rec->Points[0].Edit, 0) << "a decimal change marks no point";
  }
  auto rec = std::make_unique<SPrdPld_Data>();
  rec->PointCount = 99;
  rec->StopPosDecimals = 2;
  rec->Points[0].StopPos = 1.25;
  // 0 to 5 decimals are accepted; 6 and -1 lie just outside.
  EXPECT_EQ(srvPrd_ItiAtt_Chg(*rec, 6), -1);
  EXPECT_EQ(srvPrd_ItiAtt_Chg(*rec, -1), -1);
  EXPECT_EQ(rec->StopPosDecimals, 2);
  EXPECT_DOUBLE_EQ(+rec->Points[0].StopPos, 1.25) << "a refused change converts nothing";

  rec->Points[0].StopTimer = 6.55;
  // The stop timer has a setting of its own, 0 or 1. Setting 1 moves the point one place to the
  // left, so the digits 655 go from 6.55 to 0.655.
  ASSERT_EQ(srvPrd_ItiAtt_Chg2(*rec, 1), 0);
  EXPECT_NEAR(rec->Points[0].StopTimer, 0.655, 1e-9);
  ASSERT_EQ(srvPrd_ItiAtt_Chg2(*rec, 0), 0);
  EXPECT_NEAR(rec->Points[0].StopTimer, 6.55, 1e-9);
  EXPECT_EQ(srvPrd_ItiAtt_Chg2(*rec, 2), -1);

  auto tq = std::make_unique<SPrdPldTq_Data>();
  tq->PointCount = 31;
  tq->Points[30].StopPos = 5;
  tq->Points[30].AccelTime = 5;
  ASSERT_EQ(srvPrd_ItiTqAtt_Chg(*tq, 1), 0);
  EXPECT_DOUBLE_EQ(+tq->Points[30].StopPos, 0.5);
  EXPECT_DOUBLE_EQ(+tq->Points[30].AccelTime, 5) << "the times keep their own decimal";
}

TEST(PldRecord, CommentIsRefusedWhenItWouldNotComeBackWhole) {
  auto rec = std::make_unique<SPrdPld_Data>();
  std::string text;
  EXPECT_EQ(srvPrd_ItiDat_FileCmt_Wt(*rec, "最初の行\r\n二行目"), 0);
  EXPECT_EQ(srvPrd_ItiDat_FileCmt_Rd(*rec, text), 0);
  EXPECT_EQ(text, "最初の行\r\n二行目");

  // The length of the new text decides, not the length of the old one.
  EXPECT_EQ(srvPrd_ItiDat_FileCmt_Wt(*rec, std::string(2047, 'a')), 0);
  EXPECT_EQ(srvPrd_ItiDat_FileCmt_Wt(*rec, "short"), 0);
  EXPECT_EQ(srvPrd_ItiDat_FileCmt_Wt(*rec, std::string(2048, 'a')), -1);
  srvPrd_ItiDat_FileCmt_Rd(*rec, text);
  EXPECT_EQ(text, "short") << "a refused text leaves the comment";
  // Lone line feeds come back as CR LF pairs: 1500 of them need 3000 bytes.
  EXPECT_EQ(srvPrd_ItiDat_FileCmt_Wt(*rec, std::string(1500, '\n')), -1);
  // A carriage return alone adds nothing: a (1), CR LF (2), b (1), LF as a pair (2) and c (1) make
  // 7.
  EXPECT_EQ(PrdPldComment_ReadBackSize("a\r\nb\nc\r"), 7u);

  auto tq = std::make_unique<SPrdPldTq_Data>();
  EXPECT_EQ(srvPrd_ItiTqDat_FileCmt_Wt(*tq, "第二形式"), 0);
  srvPrd_ItiTqDat_FileCmt_Rd(*tq, text);
  EXPECT_EQ(text, "第二形式");
}

}  // namespace
