#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

namespace batch::testing_support {

// An input of texts each repeated a number of times, made as it is read, so
// that a test of a record of many MiB holds it only once, as the batch does.
class RepeatedRuns : public std::streambuf {
 public:
  explicit RepeatedRuns(std::vector<std::pair<std::string, std::size_t>> runs)
      : runs_(std::move(runs)) {}

 protected:
  int_type underflow() override {
    std::size_t filled = 0;
    while (filled < buffer_.size() && run_ < runs_.size()) {
      const auto& [text, times] = runs_[run_];
      if (repeat_ == times) {
        ++run_;
        repeat_ = 0;
        offset_ = 0;
        continue;
      }
      if (text.size() == 1) {
        const std::size_t taken = std::min(buffer_.size() - filled, times - repeat_);
        std::fill_n(buffer_.data() + filled, taken, text.front());
        filled += taken;
        repeat_ += taken;
        continue;
      }
      const std::size_t taken = std::min(buffer_.size() - filled, text.size() - offset_);
      std::copy_n(text.data() + offset_, taken, buffer_.data() + filled);
      filled += taken;
      offset_ += taken;
      if (offset_ == text.size()) {
        offset_ = 0;
        ++repeat_;
      }
    }
    setg(buffer_.data(), buffer_.data(), buffer_.data() + filled);
    return filled == 0 ? traits_type::eof() : traits_type::to_int_type(buffer_.front());
  }

 private:
  std::vector<std::pair<std::string, std::size_t>> runs_;
  std::size_t run_ = 0;
  std::size_t repeat_ = 0;
  std::size_t offset_ = 0;
  std::array<char, 65536> buffer_{};
};

}  // namespace batch::testing_support
