/*
 * Checks failures from both ends: one test builds them directly and compares their text, the other
 * marks a statement, raises through a lambda and inspects what was caught.
 */
#include "numeric/failure.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "support/failure_of.hpp"

namespace numeric {
namespace {

using testing_support::failureOf;

TEST(RunFailure, CarriesItsMessage) {
  // Columns: code, message as the failure report writes it.
  struct Case {
    FailureCode code;
    const char* message;
  };
  const Case cases[] = {
      {FailureCode::IllegalFunctionCall, "Illegal function call"},
      {FailureCode::Overflow, "Overflow"},
      {FailureCode::SubscriptOutOfRange, "Subscript out of range"},
      {FailureCode::DivisionByZero, "Division by zero"},
  };
  for (const Case& c : cases) {
    // The statement number stays 10 for every row, so only the code can change the message.
    EXPECT_EQ(RunFailure(c.code, 10).message(), c.message) << static_cast<int>(c.code);
  }
}

TEST(RunFailure, NamesTheStatementRunningWhenRaised) {
  // Each statement marked replaces the one before it.
  for (const StatementNumber number : {StatementNumber{50110}, StatementNumber{60080}}) {
    // Must precede the raise: raiseFailure is given only a code, so the number has to come from
    // here.
    statement(number);
    const std::optional<RunFailure> failure =
        failureOf([] { raiseFailure(FailureCode::Overflow); });
    // Stops the test when nothing was caught, because the checks below dereference the optional.
    ASSERT_TRUE(failure.has_value()) << "raiseFailure returned";
    EXPECT_EQ(failure->code(), FailureCode::Overflow);
    EXPECT_EQ(failure->statement(), number);
  }
}

}  // namespace
}  // namespace numeric
