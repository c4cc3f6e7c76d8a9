/*
 * Turns the program's output and the user's keys into changes of one Screen. Output goes either
 * through fit, which may end the line first, or straight to the screen, where it wraps. For entry,
 * readNumbers and readText repeat readEntry until the parser accepts the line; readEntry passes
 * keys from awaitKey to the one line editor and redraws through an EntryView. A break, or input
 * that ends before any key, leaves as a thrown RunStop.
 */
#include "console/console.hpp"

#include "number_text/number_format.hpp"

namespace console {
namespace {

constexpr std::string_view kPrompt = "? ";
constexpr std::string_view kRedo = "?Redo from start";
constexpr std::string_view kOverflow = "Overflow";
constexpr std::string_view kBreak = "*Break*";

}  // namespace

Console::Console(Display& display, KeySource& keys, BreakFlag& breakFlag, int lineWidth,
                 int scrollHeight)
    : keys_(keys), breakFlag_(breakFlag), screen_(display, lineWidth, scrollHeight) {}

void Console::writeLine(std::string_view text) {
  writeText(text);
  endLine();
}

void Console::writeText(std::string_view text) {
  fit(text.size());
  writeChars(text);
}

void Console::writeNumberLine(numeric::Real value) {
  // The trailing blank belongs to the item that must fit.
  writeText(number_text::freeFormat(value) + ' ');
  endLine();
}

void Console::writePictureLine(std::string_view picture, numeric::Real value) {
  // Written without fit, so a field too long for the rest of the line wraps in its middle.
  writeChars(number_text::pictureFormat(number_text::NumberPicture::parse(picture), value));
  endLine();
}

void Console::endLine() {
  screen_.endLine();
}

void Console::writeChar(char character) {
  screen_.writeChar(character);
}

void Console::writeChars(std::string_view text) {
  screen_.writeText(text);
}

void Console::fit(std::size_t length) {
  // Columns count from 1: at width 80 and column 71 the room is 10, so 10 characters stay and 11
  // start a new line.
  const auto room = static_cast<std::size_t>(screen_.lineWidth() - (screen_.cursorColumn() - 1));
  if (length > room && screen_.cursorColumn() != 1) {
    endLine();
  }
}

std::vector<numeric::Real> Console::readNumbers(int count) {
  for (;;) {
    number_text::NumbersEntry entry = number_text::parseNumbers(readEntry(), count);
    if (entry.verdict == number_text::EntryVerdict::Accepted) {
      return std::move(entry.values);
    }
    rejectEntry(entry.verdict);
  }
}

std::string Console::readText() {
  for (;;) {
    number_text::TextEntry entry = number_text::parseText(readEntry());
    if (entry.verdict == number_text::EntryVerdict::Accepted) {
      return std::move(entry.text);
    }
    rejectEntry(entry.verdict);
  }
}

void Console::rejectEntry(number_text::EntryVerdict verdict) {
  if (verdict == number_text::EntryVerdict::Overflow) {
    writeLine(kOverflow);
  }
  writeLine(kRedo);
}

std::string Console::readEntry() {
  writeChars(kPrompt);
  // The editor still holds the previous entry, perhaps a rejected one.
  editor_.restart();
  // Made only after the prompt is written, because the view takes the cursor's place as the
  // entry's start.
  EntryView view(screen_);
  bool keyTaken = false;
  for (;;) {
    const EditOutcome outcome = editor_.apply(awaitKey(), view.columnOf(editor_.cursor()));
    screen_.setCursorShape(editor_.insertMode() ? CursorShape::Insert : CursorShape::Normal);
    switch (outcome) {
      case EditOutcome::Edited:
        view.show(editor_.shown(), editor_.cursor());
        break;
      case EditOutcome::Refused:
        screen_.bell();
        break;
      case EditOutcome::InputEnded:
        // Even a refused key counts as taken, so input ending after one returns an empty entry
        // instead of stopping the run.
        if (!keyTaken) {
          endLine();
          throw RunStop{RunStop::Reason::EndOfInput};
        }
        // A last line that the input ends without Enter counts as entered.
        leaveEntry(view, editor_);
        return editor_.text();
      case EditOutcome::Accepted:
        leaveEntry(view, editor_);
        return editor_.text();
      case EditOutcome::Break:
        leaveEntry(view, editor_);
        writeChars(kBreak);
        throw RunStop{RunStop::Reason::Break};
    }
    keyTaken = true;
  }
}

void Console::leaveEntry(EntryView& view, const LineEditor& editor) {
  // With the cursor left inside an entry of several lines, the next output would overwrite its
  // tail.
  view.show(editor.shown(), editor.length());
  endLine();
}

Key Console::awaitKey() {
  Key key;
  // An interrupted wait comes back to the flag test, so a break raised by the signal is seen
  // before another key is read.
  do {
    if (breakFlag_.takeIfRaised()) {
      key = Key{KeyKind::Break};
      break;
    }
    screen_.setCursorVisible(true);
    screen_.flush();
    key = keys_.nextKey();
  } while (key.kind == KeyKind::Interrupted);
  screen_.setCursorVisible(false);
  return key;
}

void Console::close() {
  screen_.setCursorShape(CursorShape::Normal);
  screen_.setCursorVisible(true);
  screen_.flush();
}

}  // namespace console
