#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "numeric/statement.hpp"

namespace numeric {

enum class FailureCode : std::uint8_t {
  IllegalFunctionCall = 5,
  Overflow = 6,
  SubscriptOutOfRange = 9,
  DivisionByZero = 11,
};

std::string_view failureMessage(FailureCode code);

// A run-time failure: thrown where it happens, caught only at the program's
// outermost level, which reports it and ends the run.
class RunFailure {
 public:
  RunFailure(FailureCode code, StatementNumber statement) : code_(code), statement_(statement) {}
  [[nodiscard]] FailureCode code() const { return code_; }
  [[nodiscard]] StatementNumber statement() const { return statement_; }
  [[nodiscard]] std::string_view message() const { return failureMessage(code_); }

 private:
  FailureCode code_;
  StatementNumber statement_;
};

// The report's line: the message, " in line " and the statement number
// ("Division by zero in line 490"), as the dialogue shows it and the batch
// writes it.
std::string failureReport(const RunFailure& failure);

// Throws RunFailure with the code and the current statement.
[[noreturn]] void raiseFailure(FailureCode code);

}  // namespace numeric
