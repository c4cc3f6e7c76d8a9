#pragma once

#include <cstdint>

namespace numeric {

// The label of a statement of the program (10 to 60080), written in decimal.
using StatementNumber = std::uint16_t;

// The running statement's number, one per thread (the batch values rows on
// several at once); only statement() writes it. It lives in the header so that
// statement() is inline: every statement of the valuation's loops marks
// itself, and a call there would cost more than the store.
inline thread_local StatementNumber runningStatement = 0;

// Marks the statement that starts running, so that a failure names it. Every
// numbered statement calls this before its first operation.
inline void statement(StatementNumber number) noexcept {
  runningStatement = number;
}

}  // namespace numeric
