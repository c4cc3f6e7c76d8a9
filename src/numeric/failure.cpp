#include "numeric/failure.hpp"

namespace numeric {
namespace {

// The program's one thread runs every statement; the number lives for the whole run.
StatementNumber runningStatement = 0;

}  // namespace

std::string_view failureMessage(FailureCode code) {
  switch (code) {
    case FailureCode::IllegalFunctionCall:
      return "Illegal function call";
    case FailureCode::Overflow:
      return "Overflow";
    case FailureCode::SubscriptOutOfRange:
      return "Subscript out of range";
    case FailureCode::DivisionByZero:
      return "Division by zero";
  }
  return "Unknown failure";
}

void statement(StatementNumber number) noexcept {
  runningStatement = number;
}

StatementNumber currentStatement() noexcept {
  return runningStatement;
}

void raiseFailure(FailureCode code) {
  throw RunFailure(code, runningStatement);
}

}  // namespace numeric
