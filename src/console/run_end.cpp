#include "console/run_end.hpp"

#include <string>

namespace console {

int reportFailure(Console& console, const numeric::RunFailure& failure) {
  console.endLine();
  // Written as plain characters: the report is not held back by the fit rule.
  const std::string report =
      std::string(failure.message()) + " in line " + std::to_string(failure.statement());
  for (const char character : report) {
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
