#pragma once

#include <functional>
#include <string_view>

#include "console/console.hpp"
#include "program_state/program_state.hpp"

namespace valuation {

using program_state::ProgramState;

// The program's driver (statements 40 to 780): the banner once, then
// valuations until the closing answer is not exactly "Y". Returns after the
// last one; a failure leaves as RunFailure, a break or the end of the input
// at a prompt as console::RunStop.
void runDialogue(ProgramState& state, console::Console& console);

// Statements 450 to 470: dividendsPaid(1..iterations) = 0.
void clearDividendsPaid(ProgramState& state);

// Statements 480 to 660: the binomial tree with early exercise at every node.
// Reads the inputs and dividendsPaid(0..iterations); leaves the option's value
// in nodeValue(1) and its delta in delta (0 when the tree has no backward
// step, iterations below 1).
void valueOption(ProgramState& state);

// valueOption with the hardware float steps confined to the instructions of
// every x86-64 (SSE2), as on a processor without AVX2: the same results and
// failures.
void valueOptionOnBaseline(ProgramState& state);

// valueOption with every step of the tree by the Real statements, none in
// hardware float: the same results and failures, more slowly. The reference
// that valueOption is tested and measured against.
void valueOptionInReal(ProgramState& state);

// Statements 60040 to 60070: the delta from nodeValue(1) and nodeValue(2),
// the option's values at the down and up node one step after now. Called
// once per valuation, by valueOption, before its last backward pass.
void computeDelta(ProgramState& state);

// Statements 50020 to 50210: asks for the dividend payments and their dates,
// turns each date into a tree step and fills dividendsPaid(1..iterations)
// with the number of payments made by each step.
void buildDividendSchedule(ProgramState& state, console::Console& console);

// Its statements from 50070 on, with the payments' dates from enterDate
// (statements 50080 to 50100 in the dialogue), called once per payment, for
// the payment numbered loopJ: dividendCount dates, then the steps and counts.
void scheduleDividends(ProgramState& state, const std::function<numeric::Real()>& enterDate);

// The pictures through which the dialogue shows the value and the delta.
inline constexpr std::string_view kValuePicture = "####.##";
inline constexpr std::string_view kDeltaPicture = "####.###";

}  // namespace valuation
