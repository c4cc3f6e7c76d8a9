#pragma once

#include <sys/stat.h>

#include <array>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>

namespace batch {

// The results cannot go where they were to go; what() says why ("the output
// results.csv would overwrite the input", "cannot write x.csv: Permission
// denied").
class OutputUnusable : public std::runtime_error {
 public:
  using runtime_error::runtime_error;
};

// Where a batch's results go. The batch opens it only once it has a first
// result (or the input ended after its header), so that a batch refused at
// its header leaves an existing file as it was.
class ResultsOutput {
 public:
  ResultsOutput() = default;
  virtual ~ResultsOutput() = default;
  ResultsOutput(const ResultsOutput&) = delete;
  ResultsOutput& operator=(const ResultsOutput&) = delete;

  // The stream to write to, opened at the first call. Throws OutputUnusable.
  virtual std::ostream& open() = 0;
  // Why the stream failed, once it has: "cannot write results.csv: No space
  // left on device".
  [[nodiscard]] virtual std::string failure() const = 0;
};

// A stream the caller holds, as it is.
class StreamOutput final : public ResultsOutput {
 public:
  explicit StreamOutput(std::ostream& stream) : stream_(stream) {}
  std::ostream& open() override { return stream_; }
  [[nodiscard]] std::string failure() const override { return "the results cannot be written"; }

 private:
  std::ostream& stream_;
};

// Buffered writes to a file descriptor, keeping the reason of a write that
// failed.
class DescriptorBuffer final : public std::streambuf {
 public:
  explicit DescriptorBuffer(int descriptor);
  DescriptorBuffer(const DescriptorBuffer&) = delete;
  DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;
  ~DescriptorBuffer() override;

  // errno of the write that failed, if one did.
  [[nodiscard]] std::optional<int> failure() const { return failure_; }

 protected:
  int_type overflow(int_type byte) override;
  int sync() override;

 private:
  bool drain();

  int descriptor_;
  std::array<char, 1 << 16> buffer_{};
  std::optional<int> failure_;
};

// Standard output ("-" or no name), or the file named. A file is created or
// emptied only when opened, and refused then too when it is the input file
// (`input`: its status, when known), however named.
class DescriptorOutput final : public ResultsOutput {
 public:
  DescriptorOutput(std::optional<std::string> fileName, std::optional<struct stat> input);
  DescriptorOutput(const DescriptorOutput&) = delete;
  DescriptorOutput& operator=(const DescriptorOutput&) = delete;
  ~DescriptorOutput() override;

  std::ostream& open() override;
  [[nodiscard]] std::string failure() const override;

 private:
  [[nodiscard]] std::string name() const;

  std::optional<std::string> fileName_;
  std::optional<struct stat> input_;
  int descriptor_ = -1;
  std::unique_ptr<DescriptorBuffer> buffer_;
  std::unique_ptr<std::ostream> stream_;
};

// Whether two statuses are of one regular file, so that writing the one
// would destroy the other while it is read, or feed it without end (">>").
bool sameRegularFile(const struct stat& one, const struct stat& other);

}  // namespace batch
