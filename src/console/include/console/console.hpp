#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/break_flag.hpp"
#include "console/display.hpp"
#include "console/entry_view.hpp"
#include "console/key_source.hpp"
#include "console/line_editor.hpp"
#include "console/screen.hpp"
#include "number_text/entry_parser.hpp"
#include "numeric/real.hpp"

namespace console {

// Thrown by the entry editor when the run must end at a prompt. The entry
// editor has already written what belongs on the screen ("*Break*").
struct RunStop {
  enum class Reason { Break, EndOfInput };
  Reason reason;
};

// The program's only channel to the user: a screen model of 25 lines of
// lineWidth columns (lines 1..scrollHeight scroll, line 25 is never written),
// reported to a Display, and prompted entry with its line editor, reading
// keys from a KeySource.
class Console {
 public:
  // Every line but the last scrolls.
  static constexpr int kDefaultScrollHeight = Screen::kLines - 1;
  static constexpr int kMaxEntryLength = LineEditor::kMaxLength;

  // Clears the screen, hides the cursor and puts it at line 1, column 1.
  // Contract: lineWidth >= 1 and 1 <= scrollHeight <= kDefaultScrollHeight.
  Console(Display& display, KeySource& keys, BreakFlag& breakFlag, int lineWidth,
          int scrollHeight = kDefaultScrollHeight);

  void writeLine(std::string_view text);
  void writeText(std::string_view text);
  void writeNumberLine(numeric::Real value);
  void writePictureLine(std::string_view picture, numeric::Real value);
  void endLine();
  // The character output: no fit rule; wraps past column lineWidth.
  void writeChar(char character);

  // Prompted entry; asks again until a line is accepted. Throws RunStop on
  // the break and when the input ends.
  std::vector<numeric::Real> readNumbers(int count);
  std::string readText();

  // Shows the cursor again in its normal shape; the screen keeps its text.
  void close();

 private:
  void writeChars(std::string_view text);
  // Ends the line first when an item of this length does not fit the room
  // left on it and the cursor is not at the start of the line.
  void fit(std::size_t length);

  // Writes the prompt and edits one entry up to Enter; then the line end.
  std::string readEntry();
  // The next key, the break flag taking precedence; the cursor is shown only
  // while the key is awaited.
  Key awaitKey();
  // Moves behind the whole entry and ends its line.
  void leaveEntry(EntryView& view, const LineEditor& editor);
  void rejectEntry(number_text::EntryVerdict verdict);

  KeySource& keys_;
  BreakFlag& breakFlag_;
  Screen screen_;
  // The entry being read; one editor for every entry, so that its storage
  // is had once.
  LineEditor editor_;
};

}  // namespace console
