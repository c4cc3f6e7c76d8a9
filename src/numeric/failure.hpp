#pragma once

#include <cstdint>
#include <string_view>

namespace numeric {

// The label of a statement of the program (10 to 60080), written in decimal.
using StatementNumber = std::uint16_t;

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

// The running statement's number, kept for the whole run by the program's one
// thread; only statement() writes it. It lives in the header so that
// statement() is inline: every statement of the valuation's loops marks
// itself, and a call there would cost more than the store.
inline StatementNumber runningStatement = 0;

// Marks the statement that starts running, so that a failure names it. Every
// numbered statement calls this before its first operation.
inline void statement(StatementNumber number) noexcept {
  runningStatement = number;
}

// The statement running now (0 before the first one).
inline StatementNumber currentStatement() noexcept {
  return runningStatement;
}

// Throws RunFailure with the code and the current statement.
[[noreturn]] void raiseFailure(FailureCode code);

}  // namespace numeric
