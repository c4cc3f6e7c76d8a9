#pragma once

#include <string_view>
#include <system_error>

namespace terminal {

// Writes all bytes, going on after partial writes and interruptions; gives up
// when the descriptor fails (a closed pipe, a hung-up terminal, a full disk),
// leaving the reason in errno, and says whether everything was written.
// Async-signal-safe.
bool writeAll(int fd, std::string_view bytes) noexcept;

// Output that could not be written: a transcript that lost part of the
// dialogue must not end as if it were whole.
class OutputFailure : public std::system_error {
 public:
  using std::system_error::system_error;
};

}  // namespace terminal
