#pragma once

#include <string>
#include <string_view>

namespace testing_support {

// The text written the given number of times, one after the other:
// repeated("1.5\n", 3) is "1.5\n1.5\n1.5\n".
inline std::string repeated(std::string_view text, int times) {
  std::string texts;
  for (int i = 0; i < times; ++i) {
    texts += text;
  }
  return texts;
}

}  // namespace testing_support
