#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "console/key_source.hpp"

namespace console {

// The pieces of a key script: a text, each byte of which is a character key
// except '\n', which is Enter; a KeyKind, which is that key; a Key; or a list
// of keys. keyScript("145", KeyKind::Left, "\n").
inline void appendKeys(std::vector<Key>& keys, std::string_view typed) {
  for (const char character : typed) {
    keys.push_back(character == '\n' ? Key{KeyKind::Enter} : Key{KeyKind::Character, character});
  }
}
inline void appendKeys(std::vector<Key>& keys, KeyKind kind) {
  keys.push_back(Key{kind});
}
inline void appendKeys(std::vector<Key>& keys, Key key) {
  keys.push_back(key);
}
inline void appendKeys(std::vector<Key>& keys, const std::vector<Key>& more) {
  keys.insert(keys.end(), more.begin(), more.end());
}

template <typename... Pieces>
std::vector<Key> keyScript(const Pieces&... pieces) {
  std::vector<Key> keys;
  (appendKeys(keys, pieces), ...);
  return keys;
}

// A KeySource that gives the keys of its script in order, then EndOfInput
// for ever. A hook, when set, runs at each read before the key is taken: a
// test looks at the screen while a key is awaited, or raises the break flag
// as a signal would.
class ScriptedKeys final : public KeySource {
 public:
  template <typename... Pieces>
  explicit ScriptedKeys(const Pieces&... pieces) : keys_(keyScript(pieces...)) {}

  template <typename... Pieces>
  ScriptedKeys& then(const Pieces&... pieces) {
    (appendKeys(keys_, pieces), ...);
    return *this;
  }

  void beforeEachRead(std::function<void()> hook) { hook_ = std::move(hook); }

  Key nextKey() override {
    if (hook_) {
      hook_();
    }
    ++reads_;
    if (next_ == keys_.size()) {
      return Key{KeyKind::EndOfInput};
    }
    return keys_[next_++];
  }

  int keysLeft() const { return static_cast<int>(keys_.size() - next_); }
  // Calls of nextKey so far, those that gave EndOfInput included.
  int reads() const { return reads_; }

 private:
  std::vector<Key> keys_;
  std::function<void()> hook_;
  std::size_t next_ = 0;
  int reads_ = 0;
};

}  // namespace console
