#include "console/console.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/run_end.hpp"
#include "support/console_rig.hpp"
#include "support/repeated.hpp"

namespace console {
namespace {

using numeric::Real;
using testing_support::repeated;
using enum KeyKind;

// What the display showed while a key was awaited.
struct Wait {
  int line;
  int column;
  bool cursorVisible;
  CursorShape shape;
  int flushes;
};

// Records the display at every key read of the rig.
std::vector<Wait>& watchWaits(ConsoleRig& rig, std::vector<Wait>& waits) {
  rig.keys.beforeEachRead([&rig, &waits] {
    const FakeDisplay& d = rig.display;
    waits.push_back(
        {d.cursorLine(), d.cursorColumn(), d.cursorVisible(), d.cursorShape(), d.flushes()});
  });
  return waits;
}

// ---- Output -------------------------------------------------------------

TEST(ConsoleOutput, ALineOfExactlyLineWidthLeavesAnEmptyLine) {
  for (const int width : {40, 80}) {
    ConsoleRig rig(width);
    rig.console.writeLine(repeated("A", width));
    rig.console.writeLine("NEXT");
    EXPECT_EQ(rig.display.lines(), screenOf({repeated("A", width), "", "NEXT"})) << width;
  }
}

TEST(ConsoleOutput, LongTextsContinueAtColumn1OnA40ColumnScreen) {
  ConsoleRig rig(40);
  rig.console.writeLine("ENTER ONE PLUS THE INTEREST RATE ON THE U.S. TBILL");
  rig.console.writeLine("EXAMPLE: 1.05");
  EXPECT_EQ(rig.display.lines(),
            screenOf({"ENTER ONE PLUS THE INTEREST RATE ON THE ", "U.S. TBILL", "EXAMPLE: 1.05"}));
}

TEST(ConsoleOutput, EveryLineEndOnLine24ScrollsAndLine25StaysBlank) {
  ConsoleRig rig;
  for (int number = 1; number <= 30; ++number) {
    rig.console.writeLine("LINE " + std::to_string(number));
    ASSERT_EQ(rig.display.line(25), "") << number;
  }
  std::vector<std::string> expected;
  for (int number = 8; number <= 30; ++number) {
    expected.push_back("LINE " + std::to_string(number));
  }
  expected.resize(FakeDisplay::kLines);
  EXPECT_EQ(rig.display.lines(), expected);
  EXPECT_EQ(rig.display.cursorLine(), 24);
  EXPECT_EQ(rig.display.cursorColumn(), 1);
}

TEST(ConsoleOutput, PeriodAndItsNumberShareALine) {
  ConsoleRig rig;
  rig.console.writeText("PERIOD");
  rig.console.writeNumberLine(Real(12.0F));
  rig.console.writeText("PERIOD");
  rig.console.writeNumberLine(Real(-3.25F));
  EXPECT_EQ(rig.display.lines(), screenOf({"PERIOD 12 ", "PERIOD-3.25 "}));
}

struct FitCase {
  const char* name;
  int before;  // characters already on the line
  std::function<void(Console&)> write;
  std::vector<std::string> lines;
};

TEST(ConsoleOutput, FitRule) {
  // Columns: what stands on the line of a 40-column screen (that many 'x'),
  // the write, and the screen's lines after it. An item longer than the room
  // left moves to the next line, unless it starts at column 1; the number's
  // trailing blank is part of its item; a picture is never moved.
  const std::string x36 = repeated("x", 36);
  const std::string x37 = repeated("x", 37);
  const FitCase cases[] = {
      {"text fits the room exactly", 36, [](Console& c) { c.writeText("ABCD"); }, {x36 + "ABCD"}},
      {"text one longer than the room", 37, [](Console& c) { c.writeText("ABCD"); }, {x37, "ABCD"}},
      {"long text at column 1 wraps",
       0,
       [](Console& c) { c.writeLine(repeated("B", 45)); },
       {repeated("B", 40), "BBBBB"}},
      {"long text behind others moves first",
       2,
       [](Console& c) { c.writeLine(repeated("B", 45)); },
       {"xx", repeated("B", 40), "BBBBB"}},
      {"number with its blank fits exactly",
       36,
       [](Console& c) { c.writeNumberLine(Real(12.0F)); },
       {x36 + " 12 ", ""}},
      {"number moves for its blank",
       37,
       [](Console& c) { c.writeNumberLine(Real(12.0F)); },
       {x37, " 12 "}},
      {"picture is not moved",
       38,
       [](Console& c) { c.writePictureLine("####.##", Real(3.14159F)); },
       {repeated("x", 38) + "  ", " 3.14"}},
  };
  for (const FitCase& c : cases) {
    ConsoleRig rig(40);
    rig.console.writeText(repeated("x", c.before));
    c.write(rig.console);
    std::vector<std::string> expected = c.lines;
    expected.resize(FakeDisplay::kLines);
    EXPECT_EQ(rig.display.lines(), expected) << c.name;
  }
}

TEST(ConsoleOutput, PictureLineEndsTheLine) {
  ConsoleRig rig;
  rig.console.writePictureLine("####.###", Real(0.5F));
  rig.console.writePictureLine("###", Real(1234567.0F));
  EXPECT_EQ(rig.display.lines(), screenOf({"   0.500", "%1234567"}));
  EXPECT_EQ(rig.display.cursorLine(), 3);
}

// ---- Entry ---------------------------------------------------------------

struct ScriptCase {
  const char* name;
  std::vector<Key> keys;
  float value;
  std::string_view line;
  int bells;
};

TEST(ConsoleEntry, KeyScripts) {
  // Columns: the keys typed at one prompt, the number that readNumbers(1)
  // returns, the entry's line as the screen shows it, and the warning
  // sounds. Values follow the editing keys' rules; blanks inside a number
  // are ignored, so the tab's blanks vanish from the value.
  const ScriptCase cases[] = {
      {"Esc then retype", keyScript("123", Escape, "45\n"), 45.0F, "? 45", 0},
      {"insert", keyScript("145", Left, Left, Insert, "0\n"), 1045.0F, "? 1045", 0},
      {"overtype", keyScript("145", Left, Left, "0\n"), 105.0F, "? 105", 0},
      {"Ctrl+End", keyScript("12345", Left, Left, CtrlEnd, "\n"), 123.0F, "? 123", 0},
      {"Del", keyScript("1234", Left, Left, Delete, "\n"), 124.0F, "? 124", 0},
      {"Backspace", keyScript("1234", Left, Backspace, "\n"), 124.0F, "? 124", 0},
      {"Enter inside the entry", keyScript("150", Left, Left, "\n"), 150.0F, "? 150", 0},
      {"Tab", keyScript("1", Tab, "2\n"), 12.0F, "? 1     2", 0},
      {"refused keys", keyScript("1", Refused, "2", Refused, "\n"), 12.0F, "? 12", 2},
  };
  for (const ScriptCase& c : cases) {
    ConsoleRig rig;
    rig.keys.then(c.keys);
    EXPECT_EQ(rig.console.readNumbers(1), std::vector<Real>{Real(c.value)}) << c.name;
    EXPECT_EQ(rig.display.lines(), screenOf({c.line})) << c.name;
    EXPECT_EQ(rig.display.bells(), c.bells) << c.name;
    EXPECT_EQ(rig.display.cursorLine(), 2) << c.name;
    EXPECT_EQ(rig.display.cursorColumn(), 1) << c.name;
  }
}

TEST(ConsoleEntry, TabRunsToTheNextColumnAfterAMultipleOf8) {
  // Columns: characters typed before the tab, then the screen line and
  // column at which the cursor stands after it (tab stops at 8, 16, ...;
  // the prompt takes columns 1 and 2).
  struct {
    int before;
    int line;
    int column;
  } const cases[] = {{0, 1, 9}, {1, 1, 9}, {5, 1, 9}, {6, 1, 17}, {77, 2, 1}, {78, 2, 9}};
  for (const auto& c : cases) {
    ConsoleRig rig;
    std::vector<Wait> waits;
    watchWaits(rig, waits);
    rig.keys.then(repeated("A", c.before), Tab);
    rig.console.readText();
    EXPECT_EQ(waits.back().line, c.line) << c.before;
    EXPECT_EQ(waits.back().column, c.column) << c.before;
  }
}

TEST(ConsoleEntry, RefusesThe256thCharacter) {
  ConsoleRig rig;
  rig.keys.then(repeated("A", 256), "\n");
  EXPECT_EQ(rig.console.readText(), repeated("A", 255));
  EXPECT_EQ(rig.display.bells(), 1);
  // 2 + 255 characters: 80, 80, 80 and 17 columns.
  EXPECT_EQ(rig.display.lines(), screenOf({"? " + repeated("A", 78), repeated("A", 80),
                                           repeated("A", 80), repeated("A", 17)}));
  EXPECT_EQ(rig.display.cursorLine(), 5);
}

TEST(ConsoleEntry, AnEntryOverSeveralLinesScrollsAndItsStartMovesUp) {
  ConsoleRig rig;
  std::vector<Wait> waits;
  for (int number = 1; number <= 23; ++number) {
    rig.console.writeLine("LINE " + std::to_string(number));
  }
  rig.keys.then(repeated("B", 100));
  watchWaits(rig, waits);
  rig.keys.then(Escape, "Y\n");

  EXPECT_EQ(rig.console.readText(), "Y");

  // The wait after Esc: behind the prompt, which went up one line with the scroll.
  const Wait& afterEscape = waits[101];
  EXPECT_EQ(afterEscape.line, 23);
  EXPECT_EQ(afterEscape.column, 3);
  std::vector<std::string> expected;
  for (int number = 2; number <= 23; ++number) {
    expected.push_back("LINE " + std::to_string(number));
  }
  expected.emplace_back("? Y");
  expected.resize(FakeDisplay::kLines);
  EXPECT_EQ(rig.display.lines(), expected);
  EXPECT_EQ(rig.display.cursorLine(), 24);
}

TEST(ConsoleEntry, AMultiLineEntryIsEnteredBehindItsEnd) {
  // Enter with the cursor on the entry's first line still ends the line
  // behind the entry's last character.
  ConsoleRig rig(40);
  rig.keys.then(repeated("C", 50), std::vector<Key>(50, Key{Left}), "\n");
  rig.console.writeLine("NAME");
  rig.console.readText();
  rig.console.writeLine("DONE");
  EXPECT_EQ(rig.display.lines(),
            screenOf({"NAME", "? " + repeated("C", 38), repeated("C", 12), "DONE"}));
}

TEST(ConsoleEntry, ControlCharactersAreKeptButShownAsSubstitutes) {
  ConsoleRig rig;
  rig.keys.then("A", Key{Character, '\x01'}, Key{Character, '\xe9'}, "\n");
  EXPECT_EQ(rig.console.readText(), "A\x01\xe9");
  EXPECT_EQ(rig.display.line(1), "? A??");
}

TEST(ConsoleEntry, RejectedLinesAreAskedForAgain) {
  ConsoleRig rig;
  rig.keys.then("12X\n", "1E39\n", "12\n");
  EXPECT_EQ(rig.console.readNumbers(1), std::vector<Real>{Real(12.0F)});
  EXPECT_EQ(rig.display.lines(), screenOf({"? 12X", "?Redo from start", "? 1E39", "Overflow",
                                           "?Redo from start", "? 12"}));
}

TEST(ConsoleEntry, ReadsAsManyNumbersAsAskedFor) {
  ConsoleRig rig;
  rig.keys.then("30.60\n", "30.60,1.75\n");
  EXPECT_EQ(rig.console.readNumbers(2), (std::vector<Real>{Real(30.60F), Real(1.75F)}));
  EXPECT_EQ(rig.display.lines(), screenOf({"? 30.60", "?Redo from start", "? 30.60,1.75"}));
}

TEST(ConsoleEntry, TheCursorIsShownOnlyWhileAKeyIsAwaited) {
  ConsoleRig rig;
  std::vector<Wait> waits;
  watchWaits(rig, waits);
  rig.keys.then("1", Insert, "2", Left, "\n");

  rig.console.readNumbers(1);

  ASSERT_EQ(waits.size(), 5U);
  const CursorShape shapes[] = {CursorShape::Normal, CursorShape::Normal, CursorShape::Insert,
                                CursorShape::Insert, CursorShape::Normal};
  int flushes = 0;
  for (std::size_t index = 0; index < waits.size(); ++index) {
    EXPECT_TRUE(waits[index].cursorVisible) << index;
    EXPECT_EQ(waits[index].shape, shapes[index]) << index;
    EXPECT_GT(waits[index].flushes, flushes) << index;
    flushes = waits[index].flushes;
  }
  EXPECT_FALSE(rig.display.cursorVisible());
  EXPECT_EQ(rig.display.cursorShape(), CursorShape::Normal);
}

// ---- The end of the run at a prompt ---------------------------------------

RunStop::Reason stopReason(const std::function<void()>& read) {
  try {
    read();
  } catch (const RunStop& stop) {
    return stop.reason;
  }
  ADD_FAILURE() << "the entry did not stop the run";
  return RunStop::Reason::EndOfInput;
}

TEST(ConsoleBreak, ARaisedFlagStopsTheRunBehindThePrompt) {
  ConsoleRig rig;
  rig.keys.then("5\n");
  rig.breakFlag.raise();

  EXPECT_EQ(stopReason([&] { rig.console.readNumbers(1); }), RunStop::Reason::Break);
  EXPECT_EQ(endRun(rig.console, kExitSuccess), kExitSuccess);

  EXPECT_EQ(rig.keys.reads(), 0);
  EXPECT_EQ(rig.display.lines(), screenOf({"? ", "*Break*"}));
  EXPECT_EQ(rig.display.cursorLine(), 3);
  EXPECT_TRUE(rig.display.cursorVisible());
}

// The break is taken once for each raise: acted upon, the flag is down, and
// an entry read after it (a caller that goes on) reads its keys.
TEST(ConsoleBreak, TheFlagIsClearedWhenTheBreakIsActedUpon) {
  ConsoleRig rig;
  rig.keys.then("5\n");
  rig.breakFlag.raise();
  EXPECT_EQ(stopReason([&] { rig.console.readNumbers(1); }), RunStop::Reason::Break);

  EXPECT_FALSE(rig.breakFlag.isRaised());
  EXPECT_EQ(rig.console.readNumbers(1), std::vector<numeric::Real>{numeric::Real(5.0F)});
}

TEST(ConsoleBreak, CtrlCStopsTheRunBehindTheEntry) {
  ConsoleRig rig(40);
  rig.keys.then(repeated("7", 45), std::vector<Key>(44, Key{Left}), Insert, Break);

  EXPECT_EQ(stopReason([&] { rig.console.readNumbers(1); }), RunStop::Reason::Break);

  EXPECT_EQ(rig.display.lines(), screenOf({"? " + repeated("7", 38), repeated("7", 7), "*Break*"}));
  EXPECT_EQ(rig.display.cursorShape(), CursorShape::Normal);
}

TEST(ConsoleBreak, AFlagRaisedDuringTheWaitIsTakenWhenTheWaitIsInterrupted) {
  ConsoleRig rig;
  rig.keys.then("1", Interrupted, "2", Interrupted, "3\n");
  int reads = 0;
  // A signal arrives during the fourth wait, which the key source reports as
  // interrupted.
  rig.keys.beforeEachRead([&] {
    if (++reads == 4) {
      rig.breakFlag.raise();
    }
  });

  EXPECT_EQ(stopReason([&] { rig.console.readNumbers(1); }), RunStop::Reason::Break);
  EXPECT_EQ(rig.display.lines(), screenOf({"? 12", "*Break*"}));
  EXPECT_EQ(rig.keys.keysLeft(), 2);
}

TEST(ConsoleEndOfInput, AtThePromptStopsTheRunWithAnEmptyLine) {
  ConsoleRig rig;
  rig.keys.then("12X\n");

  EXPECT_EQ(stopReason([&] { rig.console.readNumbers(1); }), RunStop::Reason::EndOfInput);
  EXPECT_EQ(endRun(rig.console, kExitFailure), kExitFailure);

  EXPECT_EQ(rig.display.lines(), screenOf({"? 12X", "?Redo from start", "? "}));
  EXPECT_EQ(rig.display.cursorLine(), 5);
}

TEST(ConsoleEndOfInput, APartlyTypedLastLineIsTakenAsEntered) {
  ConsoleRig rig;
  rig.keys.then("4", Refused, "2");

  EXPECT_EQ(rig.console.readNumbers(1), std::vector<Real>{Real(42.0F)});
  EXPECT_EQ(stopReason([&] { rig.console.readText(); }), RunStop::Reason::EndOfInput);
  EXPECT_EQ(rig.display.lines(), screenOf({"? 42", "? "}));
}

}  // namespace
}  // namespace console
