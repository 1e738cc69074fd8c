// The file display's name forming and line pauses; the display itself is seen in
// sessions (viewer_test.cpp).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/file_display.hpp"
#include "viewer/viewer_state.hpp"

namespace {

TEST(FileNameOfKey, DropsTheBlanksThatPadTheBaseName) {
  struct Case {
    std::string key;
    std::string name;
  };
  const std::vector<Case> cases = {
      {"A       .ANS", "A.ANS"},
      {"ABCDEFGH.ANS", "ABCDEFGH.ANS"},
      {"BAR     .ZAR", "BAR.ZAR"},
      {"NOEXT   ", "NOEXT"},
      {"X", "X"},
  };
  for (const Case& c : cases) EXPECT_EQ(viewer::FileNameOfKey(c.key), c.name) << c.key;
}

TEST(LinePauseMs, FollowsTheDisplaySpeed) {
  EXPECT_EQ(viewer::LinePauseMs(viewer::kSpeedSlow), 55u);
  EXPECT_EQ(viewer::LinePauseMs(viewer::kSpeedMedium), 20u);
  EXPECT_EQ(viewer::LinePauseMs(viewer::kSpeedFast), 0u);
  EXPECT_EQ(viewer::LinePauseMs(0), 0u);
  EXPECT_EQ(viewer::LinePauseMs(9), 0u);
}

}  // namespace
