#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace terminal {

// Screen lines as capture-pane gives them: trailing blanks removed.
using Screen = std::vector<std::string>;

// One valuation with the answers 100, 100, 365, N, 1.05, N, .2 and 0 after
// the iterations, and the results the program writes for it.
struct Valuation {
  std::string iterations;
  std::string value;  // "  12.11"
  std::string delta;  // "   0.550"
};

// Valuations whose results the program's piped transcripts record
// (several_valuations_deltas and hundred_fifty_steps in the valuation tests):
// iterations, value, delta.
inline const Valuation kOneStep{"1", "  12.11", "   0.550"};
inline const Valuation kTwoSteps{"2", "   9.48", "   0.620"};
inline const Valuation kTwoAndAHalfSteps{"2.5", "   5.99", "   0.441"};
inline const Valuation kHundredFiftySteps{"150", "  10.37", "   0.634"};

// The program's dialogue at 80 columns as it is expected to unfold, line by
// line, with the entries that answer it. The last line is always the one the
// cursor is on.
class Dialogue {
 public:
  // The banner and its two empty lines, as at the start of the run.
  Dialogue();

  // One valuation from the iterations' question to the prompt of the
  // question whether to value another.
  void value(const Valuation& valuation);
  // The entry typed behind the prompt, and Enter.
  void answer(const std::string& entry);
  // The line end with which the run ends.
  void end();

  [[nodiscard]] const std::vector<std::string>& entries() const { return entries_; }
  // Every entry so far, each followed by the bytes of Enter.
  [[nodiscard]] std::string typed(const std::string& enter) const;
  // The 25 lines of the screen: lines 1 to 24 scroll, line 25 stays blank.
  [[nodiscard]] Screen screen() const;

 private:
  void write(const std::string& text);
  void ask(const std::vector<std::string>& question, const std::string& entry);

  Screen lines_{""};
  std::vector<std::string> entries_;
};

// The screen as a window of 25 lines and so many columns shows it: each of
// lines 1 to 24 in as many rows as it needs; the cursor is on the last
// written one.
Screen wrapped(const Screen& screen, std::size_t columns);

// The first screen at 80 columns, up to the first prompt, with this entry
// typed behind it.
Screen firstScreenWith(const std::string& entry);

// Each line numbered from 1, for failure messages.
std::string dump(const Screen& screen);

}  // namespace terminal
