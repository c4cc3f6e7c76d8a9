/*
 * Builds, line by line, the screen text and the typed entries that a run of the program should
 * produce, for comparison with a captured terminal. Questions and answers both append to one
 * growing list of lines, whose last element is the open line the cursor stands on. The visible
 * screen is cut from the end of that list, and can then be wrapped for narrower windows.
 */
#include "terminal/real/dialogue_screen.hpp"

#include <algorithm>
#include <cstddef>

#include "console/screen.hpp"

namespace terminal {
namespace {

constexpr auto kScreenLines = static_cast<std::size_t>(console::Screen::kLines);
constexpr std::size_t kScrollLines = 24;

}  // namespace

Dialogue::Dialogue() {
  write("THIS PROGRAM CALCULATES AMERICAN CALL");
  write("OPTION VALUES NUMERICALLY VIA A BINOMIAL");
  write("APPROXIMATION.");
  write("");
  write("");
}

// Adds 32 finished lines and an open "?", so the first valuation leaves 38 lines with the banner,
// of which the screen shows 15 to 38. The closing question stays unanswered: the caller follows
// with answer().
void Dialogue::value(const Valuation& valuation) {
  ask({"ENTER THE NUMBER OF ITERATIONS DESIRED", "EXAMPLE: 150"}, valuation.iterations);
  ask({"ENTER THE UNDERLYING STOCK PRICE"}, "100");
  ask({"ENTER THE STRIKE PRICE"}, "100");
  ask({"ENTER THE DAYS TO MATURITY"}, "365");
  ask({" DO YOU WANT TO HAVE THE INTEREST RATE", "CALCULATED? (TYPE Y OR N)"}, "N");
  // The program writes a blank behind "1.05"; the captured screen drops it.
  ask({"ENTER ONE PLUS THE INTEREST RATE ON THE U.S. TBILL",
       "WITH CLOSEST MATURITY DATE TO THE OPTION'S", "EXPIRATION DATE. EXAMPLE: 1.05"},
      "1.05");
  ask({"DO YOU WISH TO HAVE THE STANDARD DEVIATION OF",
       "THE UNDERLYING STOCK CALCULATED? (TYPE Y OR N)"},
      "N");
  ask({"ENTER THE STANDARD DEVIATION. EXAMPLE: .20"}, ".2");
  ask({"ENTER THE DIVIDEND YIELD AS A PERCENT.", "NOTE: IF NO MORE DIVIDENDS ARE TO BE PAID",
       "ON THIS OPTION BEFORE EXPIRATION ENTER", "ZERO. EXAMPLE: .0125 OR 0."},
      "0");
  for (const std::string& line : {std::string("THE VALUE OF THE AMERICAN CALL OPTION IS"),
                                  valuation.value, std::string("THE CALL OPTION DELTA IS"),
                                  valuation.delta, std::string("WOULD YOU LIKE TO VALUE ANOTHER"),
                                  std::string("CALL OPTION? (ENTER Y OR N).")}) {
    write(line);
  }
  lines_.back() += "?";
}

// Completes the open prompt, so a "?" must already stand there. The entry is also recorded, which
// keeps typed() in step with the lines.
void Dialogue::answer(const std::string& entry) {
  lines_.back() += " " + entry;
  lines_.emplace_back();
  entries_.push_back(entry);
}

void Dialogue::end() {
  lines_.emplace_back();
}

std::string Dialogue::typed(const std::string& enter) const {
  std::string text;
  for (const std::string& entry : entries_) {
    text += entry + enter;
  }
  return text;
}

Screen Dialogue::screen() const {
  // Once the cursor has reached line 24, every new line scrolls lines 1 to 24.
  const std::size_t shown = std::min(lines_.size(), kScrollLines);
  Screen lines(lines_.end() - static_cast<std::ptrdiff_t>(shown), lines_.end());
  lines.resize(kScreenLines);
  return lines;
}

void Dialogue::write(const std::string& text) {
  lines_.back() += text;
  lines_.emplace_back();
}

void Dialogue::ask(const std::vector<std::string>& question, const std::string& entry) {
  for (const std::string& line : question) {
    write(line);
  }
  lines_.back() += "?";
  answer(entry);
}

// Needs columns above zero, or the inner loop would not advance. At 40 columns a line of 46
// characters takes two rows, of 40 and 6.
Screen wrapped(const Screen& screen, std::size_t columns) {
  Screen rows;
  std::size_t written = 0;
  for (std::size_t line = 0; line < kScrollLines; ++line) {
    const std::string text = line < screen.size() ? screen[line] : std::string();
    std::size_t from = 0;
    // The body runs once even for an empty line, which still takes a row.
    do {
      const std::string part = text.substr(from, columns);
      // For a part of blanks only, npos + 1 wraps to 0 and the row becomes empty.
      rows.push_back(part.substr(0, part.find_last_not_of(' ') + 1));
      from += columns;
    } while (from < text.size());
    if (!text.empty()) {
      written = rows.size();
    }
  }
  // The cursor stands on the last written line: when the rows do not fit,
  // the window holds those up to it.
  if (written > kScreenLines) {
    // With 30 written rows the first 5 go.
    rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(written - kScreenLines));
  }
  rows.resize(kScreenLines);
  return rows;
}

Screen firstScreenWith(const std::string& entry) {
  Screen lines = Dialogue().screen();
  lines.resize(5);
  lines.insert(lines.end(), {"ENTER THE NUMBER OF ITERATIONS DESIRED", "EXAMPLE: 150",
                             entry.empty() ? "?" : "? " + entry});
  return lines;
}

std::string dump(const Screen& screen) {
  std::string text;
  for (std::size_t i = 0; i < screen.size(); ++i) {
    text += std::to_string(i + 1) + "|" + screen[i] + "\n";
  }
  return text;
}

}  // namespace terminal
