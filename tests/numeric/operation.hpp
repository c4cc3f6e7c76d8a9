#pragma once

namespace numeric {

// The four arithmetic operations, named by their signs, for the tables and
// generated pairs of the arithmetic tests.
enum class Op : char { Add = '+', Subtract = '-', Multiply = '*', Divide = '/' };

// The operation on Reals, CheckedFloats or hardware floats.
template <typename Number>
Number apply(Op op, Number a, Number b) {
  switch (op) {
    case Op::Add:
      return a + b;
    case Op::Subtract:
      return a - b;
    case Op::Multiply:
      return a * b;
    case Op::Divide:
      return a / b;
  }
  return Number();
}

}  // namespace numeric
