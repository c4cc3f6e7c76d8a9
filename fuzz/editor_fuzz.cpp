// An arbitrary stream of key bytes, escape sequences included, through the
// key decoder and the line editor on the screen model: entries stay within
// 255 characters, the cursor stays on the screen, the display never gets a
// raw control byte, nothing crashes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/break_flag.hpp"
#include "console/console.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  // The first byte picks the screen: 80 or 40 columns, a short terminal or not.
  const int lineWidth = (data[0] & 1) != 0 ? 40 : 80;
  const int scrollHeight = (data[0] & 2) != 0 ? 5 : 24;
  fuzzing::CheckingDisplay display(lineWidth, scrollHeight);
  fuzzing::DecodedBytes keys(data + 1, size - 1);
  console::BreakFlag breakFlag;
  console::Console console(display, keys, breakFlag, lineWidth, scrollHeight);
  try {
    for (;;) {
      const std::string text = console.readText();
      if (text.size() > static_cast<std::size_t>(console::Console::kMaxEntryLength)) {
        std::abort();
      }
      if (display.cursorColumn() != 1 || display.cursorLine() < 1 ||
          display.cursorLine() > scrollHeight) {
        std::abort();
      }
    }
  } catch (const console::RunStop&) {
  }
  console.close();
  return 0;
}
