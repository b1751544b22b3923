// Clips of the animation control: frames decoded from uncompressed and
// run-length files (a run-length frame paints over the one before), damaged
// files refused, the program's own clips, and playing on the model's clock.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fw/clip.h"
#include "platform/fw/fw.h"
#include "platform/fw/headless.h"
#include "platform/win/paths.h"
#include "tests/support/test_paths.h"

namespace {

using namespace fw;

// A clip file built in the test: one video stream of `bits` per pixel.
struct ClipFile {
  int width = 2, height = 2, bits = 8;
  std::uint32_t compression = 0;  // 0 uncompressed, 1 run-length 8 bits
  std::int32_t stored_height = 0; // 0: height (bottom row first); negative: top row first
  std::uint32_t frame_us = 50000;
  std::vector<std::uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  std::vector<std::string> frames;
  bool frames_in_rec_lists = false;  // the frames inside a "rec " list of the movie list

  static void U32(std::string& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
  }
  static void U16(std::string& b, std::uint16_t v) {
    b.push_back(static_cast<char>(v));
    b.push_back(static_cast<char>(v >> 8));
  }
  static std::string Chunk(const char* tag, const std::string& data) {
    std::string c(tag, 4);
    U32(c, static_cast<std::uint32_t>(data.size()));
    c += data;
    if (data.size() & 1) c.push_back(0);
    return c;
  }
  static std::string List(const char* type, const std::string& data) { return Chunk("LIST", std::string(type, 4) + data); }

  std::string Bytes() const {
    std::string avih;
    U32(avih, frame_us);
    for (int i = 0; i < 13; ++i) U32(avih, 0);
    std::string strh = "vids";
    strh += std::string(16, '\0');
    U32(strh, 0);
    U32(strh, 0);
    strh += std::string(28, '\0');
    std::string strf;
    U32(strf, 40);
    U32(strf, static_cast<std::uint32_t>(width));
    U32(strf, static_cast<std::uint32_t>(stored_height ? stored_height : height));
    U16(strf, 1);
    U16(strf, static_cast<std::uint16_t>(bits));
    U32(strf, compression);
    for (int i = 0; i < 3; ++i) U32(strf, 0);
    U32(strf, bits <= 8 ? static_cast<std::uint32_t>(palette.size()) : 0);
    U32(strf, 0);
    if (bits <= 8)
      for (std::uint32_t c : palette) U32(strf, c);  // blue, green, red, 0 in memory order
    std::string movi;
    for (const std::string& f : frames) movi += Chunk(compression ? "00dc" : "00db", f);
    if (frames_in_rec_lists) movi = List("rec ", movi);
    const std::string body = "AVI " + List("hdrl", Chunk("avih", avih) + List("strl", Chunk("strh", strh) + Chunk("strf", strf))) +
                             List("movi", movi);
    return Chunk("RIFF", body);
  }
};

std::uint32_t Px(const Clip& c, int frame, int x, int y) {
  return c.frames[frame]->argb[static_cast<std::size_t>(y) * c.width + x] & 0xFFFFFF;
}

TEST(ClipReader, UncompressedFramesOfEveryDepthComeOutTopRowFirst) {
  // 8 bits, bottom row first: the stored rows are "3 0" then "1 2", padded to 4 bytes.
  ClipFile eight;
  eight.frames = {std::string("\x01\x02\0\0\x03\x00\0\0", 8)};
  auto c = ReadClip(eight.Bytes());
  ASSERT_TRUE(c);
  EXPECT_EQ(Px(*c, 0, 0, 0), 0x0000FFu);  // index 3, the blue entry
  EXPECT_EQ(Px(*c, 0, 1, 0), 0x000000u);
  EXPECT_EQ(Px(*c, 0, 0, 1), 0xFF0000u);
  EXPECT_EQ(Px(*c, 0, 1, 1), 0x00FF00u);
  EXPECT_EQ(c->frame_us, 50000u);

  // 24 bits, top row first (negative height): blue, green, red bytes.
  ClipFile rgb;
  rgb.bits = 24;
  rgb.stored_height = -2;
  rgb.frames = {std::string("\x10\x20\x30\x40\x50\x60\0\0\x70\x80\x90\xA0\xB0\xC0\0\0", 16)};
  c = ReadClip(rgb.Bytes());
  ASSERT_TRUE(c);
  EXPECT_EQ(Px(*c, 0, 0, 0), 0x302010u);
  EXPECT_EQ(Px(*c, 0, 1, 1), 0xC0B0A0u);

  // 4 bits: two pixels a byte, high nibble first.
  ClipFile four;
  four.bits = 4;
  four.height = 1;
  four.frames = {std::string("\x12\0\0\0", 4)};
  c = ReadClip(four.Bytes());
  ASSERT_TRUE(c);
  EXPECT_EQ(Px(*c, 0, 0, 0), 0xFF0000u);
  EXPECT_EQ(Px(*c, 0, 1, 0), 0x00FF00u);
}

// A palette that names more colours than its depth can index (the count of
// used colours above 2 for 1 bit) once wrote past the palette.
TEST(ClipReader, APaletteLongerThanItsDepthKeepsOnlyTheColoursTheDepthIndexes) {
  ClipFile one;
  one.bits = 1;
  one.width = 2;
  one.height = 1;
  one.palette = std::vector<std::uint32_t>(200, 0x00FF00);
  one.palette[0] = 0x0000FF;
  one.frames = {std::string("\x40\0\0\0", 4)};  // pixels 0, 1
  auto c = ReadClip(one.Bytes());
  ASSERT_TRUE(c);
  EXPECT_EQ(Px(*c, 0, 0, 0), 0x0000FFu);
  EXPECT_EQ(Px(*c, 0, 1, 0), 0x00FF00u);
}

TEST(ClipReader, RunLengthFramesPaintOverTheFrameBefore) {
  ClipFile rle;
  rle.compression = 1;
  rle.width = 4;
  // Frame 0: bottom row four of colour 1, top row absolute 2 3 2 3.
  // Frame 1: move right by 2 (delta), one pixel of colour 3, end of bitmap:
  // everything else stays as frame 0 left it.
  rle.frames = {std::string("\x04\x01\x00\x00\x00\x04\x02\x03\x02\x03\x00\x01", 12),
                std::string("\x00\x02\x02\x00\x01\x03\x00\x01", 8), std::string()};
  auto c = ReadClip(rle.Bytes());
  ASSERT_TRUE(c);
  ASSERT_EQ(c->FrameCount(), 3);
  EXPECT_EQ(Px(*c, 0, 0, 1), 0xFF0000u);
  EXPECT_EQ(Px(*c, 0, 1, 0), 0x0000FFu);
  EXPECT_EQ(Px(*c, 1, 2, 1), 0x0000FFu);  // the one painted pixel
  EXPECT_EQ(Px(*c, 1, 1, 1), 0xFF0000u);  // kept
  EXPECT_EQ(Px(*c, 1, 0, 0), 0x00FF00u);  // kept
  EXPECT_EQ(c->frames[2]->argb, c->frames[1]->argb);  // an empty chunk repeats
}

TEST(ClipReader, RunsAndMovesThatLeaveThePictureAreCutAtItsEdge) {
  ClipFile rle;
  rle.compression = 1;
  rle.width = 3;
  // Frame 0: bottom row a run of five of colour 1, top row four absolute
  // pixels 2 3 2 3; each is cut at the right edge. Frame 1: a move past the
  // right edge, then a run and an absolute run there: nothing is painted.
  rle.frames = {std::string("\x05\x01\x00\x00\x00\x04\x02\x03\x02\x03\x00\x01", 12),
                std::string("\x00\x02\x05\x00\x02\x03\x00\x03\x01\x01\x01\x00\x00\x01", 14)};
  auto c = ReadClip(rle.Bytes());
  ASSERT_TRUE(c);
  ASSERT_EQ(c->FrameCount(), 2);
  for (int x = 0; x < 3; ++x) EXPECT_EQ(Px(*c, 0, x, 1), 0xFF0000u) << x;
  EXPECT_EQ(Px(*c, 0, 0, 0), 0x00FF00u);
  EXPECT_EQ(Px(*c, 0, 1, 0), 0x0000FFu);
  EXPECT_EQ(Px(*c, 0, 2, 0), 0x00FF00u);
  EXPECT_EQ(c->frames[1]->argb, c->frames[0]->argb);
}

TEST(ClipReader, DamagedFilesGiveNoClip) {
  ClipFile good;
  good.frames = {std::string(8, '\x01')};
  const std::string bytes = good.Bytes();
  ASSERT_TRUE(ReadClip(bytes));

  ClipFile huge = good;
  huge.width = kMaxClipSide + 1;
  ClipFile short_frame = good;
  short_frame.frames = {std::string(5, '\x01')};
  ClipFile rle_cut = good;
  rle_cut.compression = 1;
  rle_cut.frames = {std::string("\x00\x06\x01\x01", 4)};  // an absolute run of 6 with 2 bytes
  ClipFile no_frames = good;
  no_frames.frames.clear();
  ClipFile odd_depth = good;
  odd_depth.bits = 7;

  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"no RIFF", "RIFX" + bytes.substr(4)},
      {"not AVI", bytes.substr(0, 8) + "WAVE" + bytes.substr(12)},
      {"cut in the header", bytes.substr(0, 60)},
      {"picture too wide", huge.Bytes()},
      {"frame shorter than its rows", short_frame.Bytes()},
      {"run-length frame cut short", rle_cut.Bytes()},
      {"no frames", no_frames.Bytes()},
      {"unsupported depth", odd_depth.Bytes()},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(ReadClip(c.bytes, &why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
}

// `levels` lists inside one another and nothing else, written front to back
// (building them inside out would copy the whole file once a level).
std::string NestedListsClip(std::size_t levels) {
  std::string b = "RIFF";
  ClipFile::U32(b, static_cast<std::uint32_t>(4 + 12 * levels));
  b += "AVI ";
  for (std::size_t k = 0; k < levels; ++k) {
    b += "LIST";
    ClipFile::U32(b, static_cast<std::uint32_t>(4 + 12 * (levels - 1 - k)));
    b += "junk";
  }
  return b;
}

TEST(ClipReader, NestedListsDoNotOverflowTheStack) {
  // A reader that entered each list by a call ran out of stack here.
  for (const std::size_t levels : {std::size_t{10'000}, std::size_t{100'000}}) {
    std::string why;
    EXPECT_FALSE(ReadClip(NestedListsClip(levels), &why)) << levels;
    EXPECT_EQ(why, "chunks nested too deep") << levels;
  }
  std::string why;
  EXPECT_FALSE(ReadClip(NestedListsClip(kMaxClipNesting), &why));
  EXPECT_EQ(why, "no video stream");  // as deep as allowed: read to the end
  EXPECT_FALSE(ReadClip(NestedListsClip(kMaxClipNesting + 1), &why));
  EXPECT_EQ(why, "chunks nested too deep");

  // The nesting real files have: frames in "rec " lists of the movie list,
  // and the chunks after a list that ends deeper down are still found.
  ClipFile rec;
  rec.frames = {std::string(8, '\x01'), std::string(8, '\x02')};
  rec.frames_in_rec_lists = true;
  auto c = ReadClip(rec.Bytes());
  ASSERT_TRUE(c);
  EXPECT_EQ(c->FrameCount(), 2);
  EXPECT_EQ(Px(*c, 1, 0, 0), 0x00FF00u);
}

TEST(ClipReader, TheProgramsTransferClipsMoveTheirSheet) {
  for (const char* name : {"pc2amp.avi", "amp2pc.avi"}) {
    std::string why;
    auto c = LoadClipFile(std::string(v9test::BinDir()) + "/" + name, &why);
    ASSERT_TRUE(c) << name << ": " << why;
    EXPECT_GE(c->FrameCount(), 8) << name;
    EXPECT_NE(c->frames.front()->argb, c->frames.back()->argb) << name;
    EXPECT_EQ(c->frames[3]->argb[0], c->frames[9]->argb[0]) << name;  // the background stays
  }
}

TEST(AnimationControl, PlaysOnTheModelClockAndShowsNothingWithoutAClip) {
  TestSession s;
  win::SetProgramFolder(v9test::TestDir());
  ClipFile five;
  five.frames = std::vector<std::string>(5, std::string(8, '\x01'));
  five.frame_us = 100000;
  const std::string path = std::string(v9test::TestDir()) + "/clip_test_five.avi";
  ASSERT_TRUE(win::WriteFileAtomic(path, five.Bytes()));

  CWnd parent;
  ASSERT_TRUE(parent.CreateKind(WndKind::kGeneric, 0, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
  CAnimateCtrl anim;
  ASSERT_TRUE(anim.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 40), &parent, 7));
  EXPECT_FALSE(anim.Open((std::string(v9test::TestDir()) + "/no_such_clip.avi").c_str()));
  EXPECT_FALSE(anim.IsOpen());
  EXPECT_FALSE(anim.GetClip());

  ASSERT_TRUE(anim.Open(path.c_str()));
  ASSERT_TRUE(anim.Play(0, static_cast<UINT>(-1), static_cast<UINT>(-1)));
  EXPECT_EQ(anim.GetFrame(), 0);
  s.RunFor(250);
  EXPECT_EQ(anim.GetFrame(), 2);
  s.RunFor(400);
  EXPECT_EQ(anim.GetFrame(), 1);  // 6 frames later: round again
  EXPECT_TRUE(anim.IsPlaying());
  anim.Stop();
  s.RunFor(300);
  EXPECT_EQ(anim.GetFrame(), 1);
  EXPECT_FALSE(anim.IsPlaying());

  ASSERT_TRUE(anim.Play(1, 2, 2));  // frames 1 and 2, twice
  s.RunFor(350);
  EXPECT_TRUE(anim.IsPlaying());
  s.RunFor(100);
  EXPECT_EQ(anim.GetFrame(), 2);
  EXPECT_FALSE(anim.IsPlaying());
  std::filesystem::remove(path);
}

TEST(AnimationControl, ControlsOpeningTheSameFileShareItsClipAndAChangedFileIsReadAgain) {
  TestSession s;
  win::SetProgramFolder(v9test::TestDir());
  ClipFile two;
  two.frames = std::vector<std::string>(2, std::string(8, '\x01'));
  const std::string path = std::string(v9test::TestDir()) + "/clip_test_shared.avi";
  ASSERT_TRUE(win::WriteFileAtomic(path, two.Bytes()));

  CWnd parent;
  ASSERT_TRUE(parent.CreateKind(WndKind::kGeneric, 0, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
  CAnimateCtrl first, second, third;
  ASSERT_TRUE(first.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 40), &parent, 7));
  ASSERT_TRUE(second.Create(WS_CHILD | WS_VISIBLE, CRect(0, 40, 100, 80), &parent, 8));
  ASSERT_TRUE(third.Create(WS_CHILD | WS_VISIBLE, CRect(100, 0, 200, 40), &parent, 9));
  ASSERT_TRUE(first.Open(path.c_str()));
  ASSERT_TRUE(second.Open(path.c_str()));
  EXPECT_EQ(first.GetClip(), second.GetClip());

  ClipFile three = two;
  three.frames.push_back(std::string(8, '\x02'));
  ASSERT_TRUE(win::WriteFileAtomic(path, three.Bytes()));
  ASSERT_TRUE(third.Open(path.c_str()));
  ASSERT_TRUE(third.GetClip());
  EXPECT_EQ(third.GetClip()->FrameCount(), 3);
  EXPECT_EQ(first.GetClip()->FrameCount(), 2) << "an open control keeps what it read";
  std::filesystem::remove(path);
}

TEST(AnimationControl, ADamagedClipShowsNothingAndTheWindowWorksOn) {
  TestSession s;
  win::SetProgramFolder(v9test::TestDir());
  const std::string path = std::string(v9test::TestDir()) + "/clip_test_nested.avi";
  ASSERT_TRUE(win::WriteFileAtomic(path, NestedListsClip(60'000)));

  CWnd parent;
  ASSERT_TRUE(parent.CreateKind(WndKind::kGeneric, 0, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
  CAnimateCtrl anim;
  ASSERT_TRUE(anim.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 40), &parent, 7));
  EXPECT_FALSE(anim.Open(path.c_str()));
  EXPECT_FALSE(anim.IsOpen());
  EXPECT_FALSE(anim.GetClip());
  EXPECT_FALSE(anim.Play(0, static_cast<UINT>(-1), static_cast<UINT>(-1)));
  s.RunFor(300);
  EXPECT_FALSE(anim.IsPlaying());
  PaintWindow(&parent);
  anim.SetWindowText("still here");
  EXPECT_EQ(anim.GetWindowText(), "still here");
  std::filesystem::remove(path);
}

}  // namespace
