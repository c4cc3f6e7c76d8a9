/*
 * Checks what a finished run leaves on the screen, after a failure report and after a normal end.
 * Each test brings a console rig to a known state, ends the run, then compares the display's lines
 * and cursor. What was written beforehand matters, as it decides whether an empty line precedes
 * the report.
 */
#include "console/run_end.hpp"

#include <gtest/gtest.h>

#include "numeric/failure.hpp"
#include "support/console_rig.hpp"

namespace console {
namespace {

using numeric::FailureCode;
using numeric::RunFailure;

TEST(ReportFailure, AfterAnAcceptedEntryLeavesEmptyLinesAroundTheReport) {
  ConsoleRig rig;
  rig.keys.then("0\n");
  rig.console.readNumbers(1);

  EXPECT_EQ(reportFailure(rig.console, RunFailure(FailureCode::DivisionByZero, 490)), kExitFailure);

  EXPECT_EQ(rig.display.lines(), screenOf({"? 0", "", "Division by zero in line 490"}));
  EXPECT_EQ(rig.display.cursorLine(), 5);
  EXPECT_EQ(rig.display.cursorColumn(), 1);
  EXPECT_TRUE(rig.display.cursorVisible());
  EXPECT_EQ(rig.display.cursorShape(), CursorShape::Normal);
}

TEST(ReportFailure, NamesTheMessageAndTheStatement) {
  // Columns: the failure, and the report line written behind a line in
  // progress (so no empty line comes before it). Messages are the program's
  // three failure texts.
  struct {
    FailureCode code;
    numeric::StatementNumber statement;
    std::string_view report;
  } const cases[] = {
      {FailureCode::IllegalFunctionCall, 10, "Illegal function call in line 10"},
      {FailureCode::Overflow, 60080, "Overflow in line 60080"},
      {FailureCode::DivisionByZero, 50110, "Division by zero in line 50110"},
  };
  for (const auto& c : cases) {
    ConsoleRig rig(40);
    rig.console.writeText("PERIOD");
    reportFailure(rig.console, RunFailure(c.code, c.statement));
    EXPECT_EQ(rig.display.lines(), screenOf({"PERIOD", c.report})) << c.report;
    EXPECT_EQ(rig.display.cursorLine(), 4) << c.report;
  }
}

TEST(EndRun, EndsTheLineAndShowsTheCursorAgain) {
  ConsoleRig rig;
  rig.console.writeLine("ANOTHER OPTION? (TYPE Y OR N)");
  // Taken before the end, because earlier output may have flushed too; only a rise from here shows
  // that endRun flushes.
  const int flushes = rig.display.flushes();

  EXPECT_EQ(endRun(rig.console, kExitSuccess), kExitSuccess);

  EXPECT_EQ(rig.display.lines(), screenOf({"ANOTHER OPTION? (TYPE Y OR N)"}));
  EXPECT_EQ(rig.display.cursorLine(), 3);
  EXPECT_TRUE(rig.display.cursorVisible());
  EXPECT_EQ(rig.display.cursorShape(), CursorShape::Normal);
  EXPECT_GT(rig.display.flushes(), flushes);
}

}  // namespace
}  // namespace console
