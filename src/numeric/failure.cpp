#include "numeric/failure.hpp"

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
  return "Unknown failure";
}

void raiseFailure(FailureCode code) {
  throw RunFailure(code, runningStatement);
}

}  // namespace numeric
