// An arbitrary byte string typed as one line into readNumbers (count 1 or 2)
// or readText: an accepted line gives exactly the values the parser reads in
// the same text; a rejected one hands nothing back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/break_flag.hpp"
#include "console/console.hpp"
#include "console/key_source.hpp"
#include "console/line_editor.hpp"
#include "fuzz_support.hpp"
#include "number_text/entry_parser.hpp"

namespace {

// Every byte a character key, then Enter, then the end of the input.
class TypedLine final : public console::KeySource {
 public:
  explicit TypedLine(std::string text) : text_(std::move(text)) {}
  console::Key nextKey() override {
    if (next_ < text_.size()) {
      return {console::KeyKind::Character, text_[next_++]};
    }
    if (next_++ == text_.size()) {
      return {console::KeyKind::Enter};
    }
    return {console::KeyKind::EndOfInput};
  }

 private:
  std::string text_;
  std::size_t next_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const int mode = data[0] % 3;
  const std::string typed(reinterpret_cast<const char*>(data + 1), size - 1);
  // The editor keeps the first 255 characters (a UTF-8 character of several
  // bytes counting once) and refuses the rest.
  console::LineEditor editor;
  for (const char byte : typed) {
    editor.apply({console::KeyKind::Character, byte}, 1);
  }
  editor.apply({console::KeyKind::Enter}, 1);
  const std::string entry = editor.text();
  fuzzing::CheckingDisplay display(80, 24);
  TypedLine keys(typed);
  console::BreakFlag breakFlag;
  console::Console console(display, keys, breakFlag, 80);
  try {
    if (mode == 2) {
      const std::string text = console.readText();
      const number_text::TextEntry expected = number_text::parseText(entry);
      if (expected.verdict != number_text::EntryVerdict::Accepted || text != expected.text) {
        std::abort();
      }
    } else {
      const int count = mode + 1;
      const std::vector<numeric::Real> values = console.readNumbers(count);
      const number_text::NumbersEntry expected = number_text::parseNumbers(entry, count);
      if (expected.verdict != number_text::EntryVerdict::Accepted ||
          values.size() != static_cast<std::size_t>(count) || values != expected.values) {
        std::abort();
      }
    }
  } catch (const console::RunStop& stop) {
    // Rejected, asked again, and the input ended at the new prompt.
    if (stop.reason != console::RunStop::Reason::EndOfInput) {
      std::abort();
    }
    const bool accepted =
        mode == 2 ? number_text::parseText(entry).verdict == number_text::EntryVerdict::Accepted
                  : number_text::parseNumbers(entry, mode + 1).verdict ==
                        number_text::EntryVerdict::Accepted;
    if (accepted) {
      std::abort();
    }
  }
  return 0;
}
