/*
 * Carries a batch's results to a file or to standard output. DescriptorOutput opens the target on
 * the first open() and puts an ostream over a DescriptorBuffer, which collects bytes and writes
 * them to the descriptor when full, flushed or destroyed. The buffer keeps the errno of the first
 * failed write, and failure() turns it into a message.
 */
#include "batch/results_output.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "terminal/fd_output.hpp"

namespace batch {

bool sameRegularFile(const struct stat& one, const struct stat& other) {
  // Device and inode together identify a file, so links and different paths to it match. Terminals
  // and pipes do not count.
  return S_ISREG(one.st_mode) && S_ISREG(other.st_mode) && one.st_dev == other.st_dev &&
         one.st_ino == other.st_ino;
}

DescriptorBuffer::DescriptorBuffer(int descriptor) : descriptor_(descriptor) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

DescriptorBuffer::~DescriptorBuffer() {
  // The outcome is lost here, so a caller who needs to know of a failed last write must flush
  // first.
  drain();
}

bool DescriptorBuffer::drain() {
  const std::string_view pending(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  // Only the pointers are reset; pending still views the same bytes. They are dropped even after a
  // failure, so the buffer has room again.
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  // After a failure nothing more goes out: what follows would not join on.
  if (failure_ || pending.empty()) {
    return !failure_;
  }
  if (!terminal::writeAll(descriptor_, pending)) {
    // Taken at once, before another call can change errno.
    failure_ = errno;
  }
  return !failure_;
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type byte) {
  if (!drain()) {
    return traits_type::eof();
  }
  // An eof argument asks only for a drain and carries no byte to store. Otherwise the drained
  // buffer has room for it.
  if (!traits_type::eq_int_type(byte, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(byte);
    pbump(1);
  }
  return traits_type::not_eof(byte);
}

int DescriptorBuffer::sync() {
  // The -1 makes a flush set the stream's badbit.
  return drain() ? 0 : -1;
}

DescriptorOutput::DescriptorOutput(std::optional<std::string> fileName,
                                   std::optional<struct stat> input)
    : fileName_(std::move(fileName)), input_(input) {}

DescriptorOutput::~DescriptorOutput() {
  // The order matters: the buffer writes its last bytes as it is destroyed, so it must go before
  // the descriptor is closed. Left to the members' own destruction, that would come after the
  // close.
  stream_.reset();
  buffer_.reset();
  // Leaves alone -1, for never opened, and the standard descriptors.
  if (descriptor_ > STDERR_FILENO) {
    close(descriptor_);
  }
}

std::ostream& DescriptorOutput::open() {
  if (stream_) {
    return *stream_;
  }
  if (!fileName_) {
    descriptor_ = STDOUT_FILENO;
  } else {
    // Not emptied on opening: only once it is known not to be the input.
    descriptor_ = ::open(fileName_->c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (descriptor_ < 0) {
      throw OutputUnusable("cannot write " + *fileName_ + ": " + std::strerror(errno));
    }
    struct stat output {};
    if (fstat(descriptor_, &output) == 0) {
      // Must come before ftruncate, which would otherwise empty the input. The descriptor stays
      // set, for the destructor to close.
      if (input_ && sameRegularFile(*input_, output)) {
        throw OutputUnusable("the output " + *fileName_ + " would overwrite the input");
      }
      if (S_ISREG(output.st_mode) && ftruncate(descriptor_, 0) != 0) {
        throw OutputUnusable("cannot write " + *fileName_ + ": " + std::strerror(errno));
      }
    }
  }
  buffer_ = std::make_unique<DescriptorBuffer>(descriptor_);
  // Set last, so that a stream_ marks a completed opening. It holds a plain pointer to the buffer,
  // which must outlive it.
  stream_ = std::make_unique<std::ostream>(buffer_.get());
  return *stream_;
}

std::string DescriptorOutput::name() const {
  return fileName_ ? *fileName_ : "the standard output";
}

std::string DescriptorOutput::failure() const {
  // Before opening, or without a failed write, the message carries no reason.
  const std::optional<int> reason = buffer_ ? buffer_->failure() : std::nullopt;
  return "cannot write " + name() + (reason ? std::string(": ") + std::strerror(*reason) : "");
}

}  // namespace batch
