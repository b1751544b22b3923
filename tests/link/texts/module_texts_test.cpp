// The check that a format text of the language module carries the
// conversions a caller hands it, before printf ever sees it.
#include "link/texts/module_texts.h"

#include <gtest/gtest.h>

namespace {

TEST(ModuleTexts, AFormatTextCarriesExactlyTheConversionsAsked) {
  const struct {
    const char* format;
    const char* kinds;
    bool carries;
  } cases[] = {
      {"%d_%02d  %-40s %s", "iiss", true},
      {"%3d   %-4s    %02x", "isi", true},
      {"100%% done", "", true},
      {"%5.2s", "s", true},
      {"%d", "s", false},     // another kind
      {"%d %d", "i", false},  // one too many
      {"%d", "ii", false},    // one too few
      {"%ld", "i", false},    // a length modifier
      {"%*d", "i", false},    // a width from the arguments
      {"%f", "i", false},     // no integer
      {"[%]", "", false},     // a stray percent sign
      {"%3d%", "i", false},   // one at the end
      {"%5%d", "i", false},   // a stray one before a conversion
  };
  for (const auto& c : cases) EXPECT_EQ(PrdFormatCarries(c.format, c.kinds), c.carries) << c.format;

  const auto found = PrdFormat_Conversions("%-4.4s %I64d [%] %%");
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].text, "%-4.4s");
  EXPECT_TRUE(found[1].valid);
  EXPECT_EQ(found[1].length, "I64");
  EXPECT_FALSE(found[2].valid);
}

}  // namespace
