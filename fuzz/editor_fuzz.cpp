// An arbitrary stream of key bytes, escape sequences included, through the
// key decoder and the line editor on the screen model: entries stay within
// 255 characters (a UTF-8 character of up to four bytes counting once), the
// cursor stays on the screen, the display never gets a raw control byte,
// nothing crashes.
#include <algorithm>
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
      // Every character starts with a byte that continues none, so there are
      // at least as many characters as such bytes.
      const auto starts = std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U;
      });
      const auto limit = static_cast<std::ptrdiff_t>(console::Console::kMaxEntryLength);
      if (starts > limit || std::ssize(text) > 4 * limit) {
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
