#include "command_line.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <optional>
#include <span>
#include <string_view>

namespace {

constexpr int kMostJobs = 4096;

// The options that take a value, and the flags.
enum class Option { Help, Version, Batch, Output, Jobs, Delimiter, Quiet, Greeks };

struct OptionName {
  Option option;
  std::string_view longName;
  char shortName;
  bool takesValue;
};

constexpr std::array<OptionName, 8> kOptions = {{
    {Option::Help, "--help", 'h', false},
    {Option::Version, "--version", 'V', false},
    {Option::Batch, "--batch", '\0', false},
    {Option::Output, "--output", 'o', true},
    {Option::Jobs, "--jobs", 'j', true},
    {Option::Delimiter, "--delimiter", 'd', true},
    {Option::Quiet, "--quiet", 'q', false},
    {Option::Greeks, "--greeks", '\0', false},
}};

const OptionName& nameOf(Option option) {
  return kOptions.at(static_cast<std::size_t>(option));
}

std::string quoted(std::string_view text) {
  std::string marked(1, '"');
  marked.append(text);
  marked.push_back('"');
  return marked;
}

// The command line, read one argument after another.
class Reader {
 public:
  Reader(std::span<const char* const> arguments, int defaultJobs) : arguments_(arguments) {
    request_.batchCommand.jobs = defaultJobs;
  }

  std::optional<CommandLineFault> read() {
    for (at_ = 0; at_ < arguments_.size() && !fault_; ++at_) {
      const std::string_view argument = arguments_[at_];
      if (operandsOnly_ || argument == "-" || !argument.starts_with("-")) {
        takeOperand(argument);
      } else if (argument == "--") {
        operandsOnly_ = true;
      } else {
        takeOption(argument);
      }
    }
    if (!fault_) {
      checkTogether();
    }
    return fault_;
  }

  [[nodiscard]] const Request& request() const { return request_; }

 private:
  void fail(std::string what) {
    if (!fault_) {
      fault_ = CommandLineFault{std::move(what)};
    }
  }

  // The option an argument names, and the value joined to it, if any.
  struct Named {
    const OptionName* option = nullptr;
    std::optional<std::string_view> attached;
  };

  static Named named(std::string_view argument) {
    Named named;
    if (argument.starts_with("--")) {
      const std::size_t equals = argument.find('=');
      for (const OptionName& option : kOptions) {
        named.option = option.longName == argument.substr(0, equals) ? &option : named.option;
      }
      if (equals != std::string_view::npos) {
        named.attached = argument.substr(equals + 1);
      }
    } else {
      for (const OptionName& option : kOptions) {
        named.option =
            option.shortName != '\0' && option.shortName == argument[1] ? &option : named.option;
      }
      if (argument.size() > 2) {
        named.attached = argument.substr(2);
      }
    }
    return named;
  }

  void takeOption(std::string_view argument) {
    auto [found, attached] = named(argument);
    if (found == nullptr || (attached && !found->takesValue && found->option != Option::Batch)) {
      fail("unknown option " + quoted(argument));
      return;
    }
    if (!given_.insert(found->option)) {
      fail(std::string(found->longName) + " given twice");
      return;
    }
    if (found->option == Option::Batch) {
      request_.batch = true;
      if (attached) {
        takeOperand(*attached);
      }
      return;
    }
    if (!found->takesValue) {
      flagOf(found->option) = true;
      return;
    }
    if (!attached) {
      if (at_ + 1 == arguments_.size()) {
        fail(std::string(found->longName) + " needs " +
             (found->option == Option::Output ? "a file name"
              : found->option == Option::Jobs ? "a number"
                                              : "a character"));
        return;
      }
      attached = arguments_[++at_];
    }
    takeValue(found->option, *attached);
  }

  bool& flagOf(Option flag) {
    switch (flag) {
      case Option::Help:
        return request_.help;
      case Option::Version:
        return request_.version;
      case Option::Greeks:
        return request_.batchCommand.greeks;
      default:
        return request_.batchCommand.quiet;
    }
  }

  void takeValue(Option option, std::string_view value) {
    batch::BatchCommand& command = request_.batchCommand;
    if (option == Option::Output) {
      command.outputName = std::string(value);
    } else if (option == Option::Jobs) {
      int jobs = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), jobs);
      if (value.empty() || value.front() == '-' || error != std::errc() ||
          end != value.data() + value.size() || jobs < 1 || jobs > kMostJobs) {
        fail("--jobs: " + quoted(value) + " is not a whole number from 1 to " +
             std::to_string(kMostJobs));
        return;
      }
      command.jobs = jobs;
    } else {
      const char delimiter = value == "\\t" ? '\t' : value.size() == 1 ? value.front() : '\0';
      if (delimiter == '\0') {
        fail("--delimiter: " + quoted(value) + " is not one character (\\t for a tab)");
        return;
      }
      if (delimiter == '"' || delimiter == '\r' || delimiter == '\n') {
        fail("--delimiter: a double quote or a line end cannot separate fields");
        return;
      }
      command.delimiter = delimiter;
    }
  }

  void takeOperand(std::string_view operand) {
    if (!request_.batch) {
      fail(quoted(operand) + " is not expected: the dialogue takes no arguments");
    } else if (inputGiven_) {
      fail(quoted(operand) + " is not expected: a batch reads one file");
    } else {
      inputGiven_ = true;
      request_.batchCommand.inputName = std::string(operand);
    }
  }

  // Options that only make sense with another, or alone.
  void checkTogether() {
    for (const Option alone : {Option::Help, Option::Version}) {
      if (given_.has(alone) && given_.count() > 1) {
        fail(std::string(nameOf(alone).longName) + " goes alone");
        return;
      }
    }
    for (const Option batchOnly :
         {Option::Output, Option::Jobs, Option::Delimiter, Option::Quiet, Option::Greeks}) {
      if (given_.has(batchOnly) && !request_.batch) {
        fail(std::string(nameOf(batchOnly).longName) + " is for a batch (--batch)");
        return;
      }
    }
    if (operandsOnly_ && !request_.batch) {
      fail("the dialogue takes no arguments");
    }
  }

  // The options given so far.
  class Given {
   public:
    bool insert(Option option) {
      const bool fresh = !has(option);
      bits_ |= bit(option);
      return fresh;
    }
    [[nodiscard]] bool has(Option option) const { return (bits_ & bit(option)) != 0; }
    [[nodiscard]] int count() const { return std::popcount(bits_); }

   private:
    static unsigned bit(Option option) { return 1U << static_cast<unsigned>(option); }
    unsigned bits_ = 0;
  };

  std::span<const char* const> arguments_;
  std::size_t at_ = 0;
  bool operandsOnly_ = false;
  bool inputGiven_ = false;
  Given given_;
  Request request_;
  std::optional<CommandLineFault> fault_;
};

}  // namespace

std::variant<Request, CommandLineFault> readCommandLine(int argc, const char* const* argv,
                                                        int defaultJobs) {
  Reader reader(std::span(argv, static_cast<std::size_t>(argc)).subspan(1), defaultJobs);
  if (std::optional<CommandLineFault> fault = reader.read()) {
    return *std::move(fault);
  }
  return reader.request();
}
