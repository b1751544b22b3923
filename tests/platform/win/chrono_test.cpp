#include <chrono>
#include <gtest/gtest.h>
// The standard clocks compile with the CP932 execution charset.
TEST(CodePage, StandardChronoCompiles) {
  auto d = std::chrono::milliseconds(1500);
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(d).count(), 1);
}
