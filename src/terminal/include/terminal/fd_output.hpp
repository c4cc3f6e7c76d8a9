#pragma once

#include <string_view>

namespace terminal {

// Writes all bytes, going on after partial writes and interruptions; gives up
// silently when the descriptor fails (a closed pipe, a hung-up terminal), as
// there is nowhere left to report it. Async-signal-safe.
void writeAll(int fd, std::string_view bytes) noexcept;

}  // namespace terminal
