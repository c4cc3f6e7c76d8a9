// The whole dialogue with arbitrary input bytes as the answers: it ends
// normally, with a failure report or at the end of the input; every array is
// reached only through its checked accessor (the sanitizers watch the rest).
#include <cstddef>
#include <cstdint>

#include "console/break_flag.hpp"
#include "console/console.hpp"
#include "console/run_end.hpp"
#include "fuzz_support.hpp"
#include "numeric/failure.hpp"
#include "program_state/program_state.hpp"
#include "valuation/valuation.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::CheckingDisplay display(80, 24);
  fuzzing::DecodedBytes keys(data, size);
  console::BreakFlag breakFlag;
  console::Console console(display, keys, breakFlag, 80);
  program_state::ProgramState state;
  try {
    valuation::runDialogue(state, console);
    (void)console::endRun(console, console::kExitSuccess);
  } catch (const numeric::RunFailure& failure) {
    (void)console::reportFailure(console, failure);
  } catch (const console::RunStop&) {
    (void)console::endRun(console, console::kExitSuccess);
  }
  return 0;
}
