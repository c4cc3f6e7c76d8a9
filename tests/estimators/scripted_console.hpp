#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/break_flag.hpp"
#include "console/console.hpp"
#include "numeric/failure.hpp"
#include "support/fake_display.hpp"
#include "support/scripted_keys.hpp"

namespace estimators::testing_support {

// A Console on an 80-column fake screen whose keys are the given entries,
// each ended by "\n"; the input ends behind the last one.
struct ScriptedConsole {
  explicit ScriptedConsole(std::string_view entries) : keys(entries) {}

  // The screen's lines from the top, up to the last one written.
  std::vector<std::string> shownLines() const {
    std::vector<std::string> lines = display.lines();
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  }

  console::FakeDisplay display;
  console::ScriptedKeys keys;
  console::BreakFlag breakFlag;
  console::Console console{display, keys, breakFlag, 80};
};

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
