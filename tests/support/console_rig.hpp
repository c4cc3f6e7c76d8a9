#pragma once

#include "console/break_flag.hpp"
#include "console/console.hpp"
#include "support/fake_display.hpp"
#include "support/scripted_keys.hpp"

namespace console {

// A Console on a fake display, reading scripted keys: rig.keys.then("150\n").
struct ConsoleRig {
  explicit ConsoleRig(int lineWidth = 80, int scrollHeight = Console::kDefaultScrollHeight)
      : display(lineWidth, scrollHeight),
        console(display, keys, breakFlag, lineWidth, scrollHeight) {}

  FakeDisplay display;
  ScriptedKeys keys;
  BreakFlag breakFlag;
  Console console;
};

}  // namespace console
