/*
 * Maps failure codes to fixed texts, builds the report line from them, and throws failures stamped
 * with the statement last marked as running.
 */
#include "numeric/failure.hpp"

#include <string>

namespace numeric {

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
  // Reached only by a value that matches no enumerator, such as a cast integer.
  return "Unknown failure";
}

std::string failureReport(const RunFailure& failure) {
  return std::string(failure.message()) + " in line " + std::to_string(failure.statement());
}

void raiseFailure(FailureCode code) {
  // The number is copied into the exception here, so marking later statements leaves the report
  // unchanged.
  throw RunFailure(code, runningStatement);
}

}  // namespace numeric
