#include "numeric/real.hpp"

#include <gtest/gtest.h>

#include "numeric/failure.hpp"

namespace numeric {
namespace {

TEST(RealArithmetic, RoundsEachOperation) {
  EXPECT_EQ((Real(1.0F) / Real(3.0F)).toDouble(), 0x1.555556p-2);
  EXPECT_EQ((Real(0.1F) + Real(0.2F)).toDouble(), 0x1.333334p-2);
  EXPECT_EQ((Real(1.0F) + Real(0.00000001F)).toDouble(), 1.0);
  EXPECT_EQ((Real(16.0F) - Real(0.0000006F)).toDouble(), 16.0);
}

}  // namespace
}  // namespace numeric
