#include "numeric/real_array.hpp"

#include <gtest/gtest.h>

#include "numeric/real_printer.hpp"
#include "support/failure_of.hpp"

namespace numeric {
namespace {

using testing_support::failureCodeOf;

class RealArrayTest : public testing::Test {
 protected:
  // Fills element i with i + 1, through whole-number indexes.
  void SetUp() override {
    for (int i = 0; i <= 5; ++i) {
      array_.at(toReal(static_cast<std::int16_t>(i))) = toReal(static_cast<std::int16_t>(i + 1));
    }
  }

  RealArray<5> array_;
};

TEST(RealArray, StartsWithEveryElementZero) {
  const RealArray<225> fresh;
  EXPECT_EQ(fresh.at(Real(0.0F)), Real());
  EXPECT_EQ(fresh.at(Real(225.0F)), Real());
}

TEST_F(RealArrayTest, RoundsTheIndexHalvesAwayFromZero) {
  // Columns: index, element used.
  struct Case {
    float index;
    int element;
  };
  // The hex rows are the Reals just below 5.5, 2.5 and 1/2; then tiny indexes.
  const Case cases[] = {
      {2.0F, 2},           {2.4F, 2},
      {2.5F, 3},           {-0.49F, 0},
      {5.49F, 5},          {0.5F, 1},
      {0x1.5ffffep2F, 5},  {0x1.3ffffep1F, 2},
      {0x1.fffffep-2F, 0}, {-0x1.fffffep-2F, 0},
      {1e-30F, 0},         {-1e-30F, 0},
  };
  const RealArray<5>& constant = array_;
  for (const Case& c : cases) {
    EXPECT_EQ(constant.at(Real(c.index)), toReal(static_cast<std::int16_t>(c.element + 1)))
        << c.index;
  }
}

TEST_F(RealArrayTest, WritesOnlyTheElementNamed) {
  array_.at(Real(2.6F)) = Real(0.25F);
  EXPECT_EQ(array_.at(Real(3.0F)), Real(0.25F));
  EXPECT_EQ(array_.at(Real(2.0F)), Real(3.0F));
  EXPECT_EQ(array_.at(Real(4.0F)), Real(5.0F));
}

TEST_F(RealArrayTest, FailsOutsideItsRange) {
  // Columns: index, failure code: outside 0..5 the array's own failure, and
  // outside 16 bits the failure of rounding the index.
  struct Case {
    float index;
    FailureCode expected;
  };
  const Case cases[] = {
      {5.5F, FailureCode::SubscriptOutOfRange}, {-0.5F, FailureCode::SubscriptOutOfRange},
      {6.0F, FailureCode::SubscriptOutOfRange}, {-32768.0F, FailureCode::SubscriptOutOfRange},
      {32767.5F, FailureCode::Overflow},        {-1e9F, FailureCode::Overflow},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failureCodeOf([&] { array_.at(Real(c.index)); }), c.expected) << c.index;
  }
}

}  // namespace
}  // namespace numeric
