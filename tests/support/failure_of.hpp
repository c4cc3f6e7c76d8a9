#pragma once

#include <optional>

#include "numeric/failure.hpp"

namespace testing_support {

// The failure with which an operation ends, or nothing when it returns.
template <typename Operation>
std::optional<numeric::RunFailure> failureOf(Operation&& operation) {
  try {
    operation();
  } catch (const numeric::RunFailure& failure) {
    return failure;
  }
  return std::nullopt;
}

// The code of the failure with which an operation ends, or nothing when it
// returns: EXPECT_EQ(failureCodeOf([&] { ... }), FailureCode::Overflow).
template <typename Operation>
std::optional<numeric::FailureCode> failureCodeOf(Operation&& operation) {
  const std::optional<numeric::RunFailure> failure = failureOf(operation);
  if (!failure) {
    return std::nullopt;
  }
  return failure->code();
}

}  // namespace testing_support
