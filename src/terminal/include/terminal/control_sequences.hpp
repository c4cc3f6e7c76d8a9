#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// Every control sequence the program sends, and what each does:
//
//   ESC [ H          cursor to line 1, column 1 (first half of the clear)
//   ESC [ 2 J        erase the visible screen at start (some terminals copy the
//                    erased screen into their scrollback, so only at start)
//   ESC [ K          erase from the cursor to the end of its line (a redraw
//                    rewrites each line in place with it, and CR then ESC [ K
//                    draws the batch's progress line over or erases it)
//   ESC [ J          erase from the cursor to the end of the window (the
//                    blank rows of a redraw; below the row a signal leaves
//                    the cursor on)
//   ESC [ 6 n        ask for the cursor's position, answered ESC [ l ; c R
//                    (after a resize)
//   ESC [ l ; c H    cursor to line l, column c (where no shorter way gets there)
//   ESC [ ? 25 l     hide the cursor (while a write too long to be shown at once
//                    is drawn, and while the program computes)
//   ESC [ ? 25 h     show the cursor (while a key is awaited, and at the end)
//   LF               a line down; at the window's last line: scroll it up
//   CR, BS           to column 1; one column left
//   ESC [ r          scrolling region back to the whole screen, at the start,
//                    at a redraw and on the ways out the display has not
//                    seen to, in case anything left one (moves the cursor
//                    home)
//   ESC [ 6 SP q     cursor shape: steady bar, while the editor is in insert mode
//   ESC [ 0 SP q     cursor shape: the terminal's default
//   BEL              the warning sound
//
// Nothing else is ever sent: no alternate screen, no ESC [ 3 J, no ESC c, no
// bracketed paste. The piped mode sends none of these, and a batch only CR
// and ESC [ K, for its progress line on a terminal's error stream.
namespace terminal::sequences {

inline constexpr std::string_view kClear = "\x1b[H\x1b[2J";
inline constexpr std::string_view kEraseLineEnd = "\x1b[K";
inline constexpr std::string_view kEraseBelow = "\x1b[J";
inline constexpr std::string_view kCursorPositionQuery = "\x1b[6n";
inline constexpr std::string_view kHideCursor = "\x1b[?25l";
inline constexpr std::string_view kShowCursor = "\x1b[?25h";
inline constexpr std::string_view kResetScrollRegion = "\x1b[r";
inline constexpr std::string_view kLineFeed = "\n";
inline constexpr std::string_view kCarriageReturn = "\r";
inline constexpr char kBackspace = '\b';
inline constexpr std::string_view kInsertCursorShape = "\x1b[6 q";
inline constexpr std::string_view kNormalCursorShape = "\x1b[0 q";
inline constexpr std::string_view kBell = "\a";

// Room for the longest sequence that carries numbers: ESC [ 99999 ; 99999 H.
inline constexpr std::size_t kMaxNumberedSequence = 16;
using NumberedSequence = std::array<char, kMaxNumberedSequence>;

// ESC [ line ; column H. Writes into a fixed buffer and allocates nothing, so
// the signal handlers can use it. Returns the number of bytes written.
std::size_t cursorPosition(int line, int column, NumberedSequence& out) noexcept;

}  // namespace terminal::sequences
