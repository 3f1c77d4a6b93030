#include "window/core/window_scale.h"

#include <gtest/gtest.h>

#include <limits>

namespace corvalet {
namespace {

TEST(WindowScale, StepsByHalvesFromOneUp) {
  const struct {
    double dots_per_inch;
    double scale;
  } cases[] = {
      {96, 1},
      {100, 1},
      {110, 1},
      {119.9, 1},
      {120, 1.5},
      {144, 1.5},
      {167.9, 1.5},
      {168, 2},
      {192, 2},
      {240, 2.5},
      {288, 3},
      {384, 4},
      {72, 1},
      {0, 1},
      {-96, 1},
      {std::numeric_limits<double>::quiet_NaN(), 1},
      {std::numeric_limits<double>::infinity(), 1},
  };
  for (const auto& [dots_per_inch, scale] : cases) {
    EXPECT_EQ(WindowScale(dots_per_inch), scale) << dots_per_inch;
  }
}

// Where the window is scaled, Xlib's readers are told the density it is
// drawn at, the places' 96 dots per inch times the scale; the scale read back
// from that density must be the same.
TEST(WindowScale, TheDensityDrawnAtGivesItsScaleBack) {
  for (const double scale : {1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0}) {
    EXPECT_EQ(WindowScale(kPlacesDotsPerInch * scale), scale) << scale;
  }
}

TEST(WindowScale, ScalesPlacesToTheNearestPixel) {
  EXPECT_EQ(Scaled(383, 1), 383);
  EXPECT_EQ(Scaled(383, 1.5), 575);  // 574.5, halves away from zero
  EXPECT_EQ(Scaled(165, 1.5), 248);
  EXPECT_EQ(Scaled(180, 2), 360);
  EXPECT_EQ(Scaled(0, 2.5), 0);
}

}  // namespace
}  // namespace corvalet
