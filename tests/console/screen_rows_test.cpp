#include "console/screen_rows.hpp"

#include <gtest/gtest.h>

#include <string>

namespace console {
namespace {

// Each line named after itself, then scrolled so many times (up to more
// than twice round the ring): every line of the area shows the one that was
// so many lines below it, or nothing, and the lines below the area keep
// their text throughout.
TEST(ScreenRows, ScrollingTurnsTheAreaAndLeavesTheLinesBelowIt) {
  constexpr int kHeight = 4;
  for (const int scrolls : {0, 1, 3, 4, 5, 9}) {
    ScreenRows rows(kHeight);
    for (int line = 1; line <= ScreenRows::kLines; ++line) {
      rows[line] = "line " + std::to_string(line);
    }
    int named = kHeight;  // the name the next line written at the bottom gets
    for (int scroll = 0; scroll < scrolls; ++scroll) {
      rows.scrollUp();
      EXPECT_EQ(rows[kHeight], "") << "after scroll " << scroll + 1;
      rows[kHeight] = "line " + std::to_string(++named);
    }

    SCOPED_TRACE(testing::Message() << scrolls << " scrolls");
    for (int line = 1; line <= kHeight; ++line) {
      EXPECT_EQ(rows[line], "line " + std::to_string(line + scrolls));
    }
    for (int line = kHeight + 1; line <= ScreenRows::kLines; ++line) {
      EXPECT_EQ(rows[line], "line " + std::to_string(line));
    }
  }
}

}  // namespace
}  // namespace console
