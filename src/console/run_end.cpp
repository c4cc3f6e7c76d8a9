#include "console/run_end.hpp"

namespace console {

int reportFailure(Console& console, const numeric::RunFailure& failure) {
  console.endLine();
  // Written as plain characters: the report is not held back by the fit rule.
  for (const char character : numeric::failureReport(failure)) {
    console.writeChar(character);
  }
  console.endLine();
  return endRun(console, kExitFailure);
}

int endRun(Console& console, int exitStatus) {
  console.endLine();
  console.close();
  return exitStatus;
}

}  // namespace console
