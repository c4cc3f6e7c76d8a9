#pragma once

#include <optional>
#include <string>
#include <vector>

#include "numeric/failure.hpp"
#include "support/fake_display.hpp"

namespace estimators::testing_support {

// The screen's lines from the top, up to the last one written.
inline std::vector<std::string> shownLines(const console::FakeDisplay& display) {
  std::vector<std::string> lines = display.lines();
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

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

}  // namespace estimators::testing_support
