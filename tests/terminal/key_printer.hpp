/*
 * Lets googletest print a Key in failure messages by its kind, with the byte of a Character key in
 * hex.
 */
#pragma once

#include <ostream>

#include "console/key_source.hpp"

namespace console {

// Failures show keys by name: "Character 'x'", "CtrlEnd".
inline void PrintTo(const Key& key, std::ostream* out) {
  // Indexed by the kind's value, so the order must be that of KeyKind.
  static constexpr const char* kNames[] = {
      "Character", "Enter", "Backspace", "Delete", "Left",    "Right",       "End",       "CtrlEnd",
      "Escape",    "Tab",   "Insert",    "Break",  "Refused", "Interrupted", "EndOfInput"};
  *out << kNames[static_cast<int>(key.kind)];
  // Going through unsigned char prints '\xe9' as 0xe9, not sign-extended; std::dec then restores
  // the stream.
  if (key.kind == KeyKind::Character) {
    *out << " 0x" << std::hex << static_cast<int>(static_cast<unsigned char>(key.character))
         << std::dec;
  }
}

}  // namespace console
