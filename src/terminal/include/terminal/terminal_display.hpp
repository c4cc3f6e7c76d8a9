#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/display.hpp"
#include "terminal/cursor_record.hpp"
#include "terminal/terminal_size.hpp"

namespace terminal {

// The screen model drawn on a real terminal whose window may be smaller than
// the screen. The window shows the screen's lines as a terminal would keep
// them: a line longer than the window is wide continues on the window's next
// row, and when the rows do not all fit, the window holds the last written
// ones and the cursor's. On a window as large as the screen, that is the
// screen itself.
//
// Changes collect in the model and reach the terminal at each flush, in one
// write: the display keeps what the window shows and sends only the rows
// that differ (a scrolled window is scrolled, not drawn again), so it can
// also draw it all again after a resize or a suspension.
class TerminalDisplay final : public console::Display {
 public:
  TerminalDisplay(int outFd, int lineWidth, int scrollHeight, TerminalSize size,
                  CursorRecord& cursorRecord);

  void clear() override;
  void putChar(int line, int column, char character) override;
  void eraseChar(int line, int column) override;
  void scrollUp() override;
  void moveCursor(int line, int column) override;
  void setCursorVisible(bool visible) override;
  void setCursorShape(console::CursorShape shape) override;
  void bell() override;
  void flush() override;

  // Draws the whole screen again, cursor included, for a terminal of this
  // size that may have lost what it showed: every row of the window is
  // rewritten in place, nothing is cleared. afterStop: the program was
  // stopped, and whatever ran meanwhile may have changed the cursor's shape.
  // cursorRow, when known, is the window row (from 1) at which the terminal
  // shows the cursor now: a window that grew may have pulled rows back from
  // the terminal's history above what it showed, and those that are not the
  // screen's are first scrolled back up there.
  void redraw(TerminalSize size, bool afterStop, std::optional<int> cursorRow = std::nullopt);

 private:
  struct Position {
    int line = 1;
    int column = 1;
    friend bool operator==(const Position&, const Position&) = default;
  };
  // A row of the window: one piece of a line of the screen, a line longer
  // than the window being cut into pieces. A line keeps its identity when
  // the screen scrolls, so a row can be found again after it moved.
  struct LinePiece {
    int identity = -1;
    int index = 0;
    friend bool operator==(const LinePiece&, const LinePiece&) = default;
  };
  // The screen's lines cut into rows of the window's width, and which of the
  // rows the window shows.
  struct Layout {
    std::vector<LinePiece> pieces;
    // The screen line of each row.
    std::vector<int> lineOf;
    // The rows of the scrolling area, from the first.
    int areaRows = 0;
    // The rows above the window.
    int top = 0;
    Position cursor;  // in the window
  };

  [[nodiscard]] Layout layout() const;
  [[nodiscard]] std::string rowText(const Layout& view, int row) const;
  [[nodiscard]] int rowsMovedUp(const Layout& view) const;
  // The rows of the window above the cursor's beyond those the layout has
  // there, as the terminal shows them with its cursor on this row.
  [[nodiscard]] int rowsAboveTheCursor(int cursorRow) const;
  void forgetWindow();
  // The window's rows up by so many, rows of the layout that pass through
  // the window written on their way.
  void scrollWindow(const Layout& view, int rows);
  // Contract: the terminal is known to show something else on the row, of
  // the same width, or nothing is known of the row.
  void rewriteRow(int row, const std::string& text);
  void writeRange(int row, const std::string& text, std::size_t from, std::size_t to);
  // The cheapest way there from where the terminal's cursor stands: a line
  // feed, a carriage return, a few backspaces, a few characters the row
  // shows written again, or a position sent in full.
  void moveTo(Position position);
  // Along the row by a few columns, if that is short.
  [[nodiscard]] std::optional<std::string> alongTheRow(Position from, int column) const;
  void appendShape();

  int outFd_;
  int scrollHeight_;
  TerminalSize size_;
  CursorRecord& cursorRecord_;
  // A line of the screen model.
  struct ScreenLine {
    std::string text;
    // How far it has ever been written or had the cursor, which is how many
    // rows it takes.
    int reach = 0;
    int identity = 0;
  };
  // A row of the window as far as the bytes sent tell: its text and the
  // piece of a screen line it shows (none: identity -1).
  struct WindowRow {
    std::string text;
    LinePiece piece;
  };

  std::vector<ScreenLine> lines_;
  int nextIdentity_ = 0;
  // Whether the size can be asked of the terminal itself.
  bool followsSize_;
  bool lineFeedReturns_;
  Position cursor_;
  bool cursorVisible_ = true;
  console::CursorShape shape_ = console::CursorShape::Normal;
  // Whether the last shape sent is the insert shape. Until the program
  // changes the shape it sends none: the terminal keeps the user's own.
  bool insertShapeSent_ = false;
  // What the terminal shows, as far as the bytes sent tell.
  std::vector<WindowRow> shown_;
  bool shownKnown_ = false;
  // Cleared and not yet drawn: the window's first row is the screen's.
  bool windowAtScreenTop_ = false;
  // The rows of the window, from the first, that show the scrolling area.
  int shownAreaRows_ = 0;
  std::optional<Position> terminalCursor_;
  std::optional<bool> cursorShown_;
  std::string out_;
};

}  // namespace terminal
