#include "command_line.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <string_view>
#include <vector>

namespace {

constexpr int kMostJobs = 4096;

std::string inQuotes(std::string_view text) {
  return '"' + std::string(text) + '"';
}

// Decimal digits only, rewritten without leading zeros: CLI11 itself would
// read "010" as octal and "0x10" as hexadecimal.
std::string checkJobs(std::string& value) {
  int jobs = 0;
  const char* const end = value.data() + value.size();
  const auto [stop, error] = std::from_chars(value.data(), end, jobs);
  if (error != std::errc() || stop != end || jobs < 1 || jobs > kMostJobs) {
    return inQuotes(value) + " is not a whole number from 1 to " + std::to_string(kMostJobs);
  }
  value = std::to_string(jobs);
  return {};
}

std::string checkDelimiter(std::string& value) {
  if (value == "\\t") {
    value = "\t";
  }
  if (value.size() != 1) {
    return inQuotes(value) + " is not one character (\\t for a tab)";
  }
  if (value == "\"" || value == "\r" || value == "\n") {
    return "a double quote or a line end cannot separate fields";
  }
  return {};
}

// What CLI11 leaves to the program, said in its words. Of an option given
// twice CLI11 takes the last, of a flag given a value (--help=yes) the
// value. It leaves over, in their order, the unknown options, "--", and the
// operands beyond FILE: these are added to the `operands` found so far.
std::string faultOf(const CLI::App& app, std::vector<std::string>& operands) {
  const std::vector<const CLI::Option*> options = app.get_options();
  for (const CLI::Option* option : options) {
    if (option->count() > 1 && !option->get_positional()) {
      return option->get_name() + " given twice";
    }
    // A flag given no value has CLI11's "true"; --batch takes a file.
    if (option->get_items_expected_max() == 0 && option->count() > 0 &&
        option->results().front() != "true" && option->get_name() != "--batch") {
      return "unknown option " + inQuotes(option->get_name() + "=" + option->results().front());
    }
  }
  bool marked = false;
  for (const std::string& left : app.remaining()) {
    if (!marked && left == "--") {
      marked = true;
    } else if (!marked && left.size() > 1 && left.front() == '-') {
      return "unknown option " + inQuotes(left);
    } else {
      operands.push_back(left);
    }
  }
  const bool batch = app.count("--batch") > 0;
  if (!operands.empty() && !batch) {
    return inQuotes(operands.front()) + " is not expected: the dialogue takes no arguments";
  }
  if (operands.size() > 1) {
    return inQuotes(operands[1]) + " is not expected: a batch reads one file";
  }
  const auto given = std::ranges::count_if(options, [](const CLI::Option* option) {
    return option->count() > 0 && !option->get_positional();
  });
  for (const char* alone : {"--help", "--version"}) {
    if (app.count(alone) > 0 && given > 1) {
      return std::string(alone) + " goes alone";
    }
  }
  for (const char* batchOnly : {"--output", "--jobs", "--delimiter", "--quiet", "--greeks"}) {
    if (app.count(batchOnly) > 0 && !batch) {
      return std::string(batchOnly) + " is for a batch (--batch)";
    }
  }
  return marked && !batch ? "the dialogue takes no arguments" : "";
}

}  // namespace

std::variant<Request, CommandLineFault> readCommandLine(int argc, const char* const* argv,
                                                        int defaultJobs) {
  Request request;
  batch::BatchCommand& command = request.batchCommand;
  command.jobs = defaultJobs;
  std::string outputName;
  std::string fileName;

  CLI::App app;
  // The program shows its own help and says every fault in its own words.
  app.set_help_flag();
  app.allow_extras();
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.add_flag("-h,--help");
  app.add_flag("-V,--version");
  // --batch alone reads the standard input, as its FILE "-" does.
  app.add_flag("--batch{-}", command.inputName);
  // Each value's type named as the faults name it: "--jobs needs a number".
  app.add_option("-o,--output", outputName)->type_name("a file name");
  app.add_option("-j,--jobs", command.jobs)
      ->type_name("a number")
      ->transform(CLI::Validator(checkJobs, ""));
  app.add_option("-d,--delimiter", command.delimiter)
      ->type_name("a character")
      ->transform(CLI::Validator(checkDelimiter, ""));
  app.add_flag("-q,--quiet");
  app.add_flag("--greeks");
  app.add_option("FILE", fileName);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ArgumentMismatch& missing) {
    // A value missing at the end of the line; CLI11 names its option first.
    for (const CLI::Option* option : app.get_options()) {
      if (std::string_view(missing.what()).starts_with(option->get_name() + ":")) {
        return CommandLineFault{option->get_name() + " needs " + option->get_type_name()};
      }
    }
    return CommandLineFault{missing.what()};
  } catch (const CLI::ParseError& fault) {
    return CommandLineFault{fault.what()};
  }

  // The batch's file as --batch=FILE names it, or FILE.
  std::vector<std::string> operands;
  if (command.inputName != "-") {
    operands.push_back(command.inputName);
  }
  if (app.count("FILE") > 0) {
    operands.push_back(fileName);
  }
  if (std::string fault = faultOf(app, operands); !fault.empty()) {
    return CommandLineFault{std::move(fault)};
  }
  request.help = app.count("--help") > 0;
  request.version = app.count("--version") > 0;
  request.batch = app.count("--batch") > 0;
  command.quiet = app.count("--quiet") > 0;
  command.greeks = app.count("--greeks") > 0;
  if (app.count("--output") > 0) {
    command.outputName = outputName;
  }
  if (!operands.empty()) {
    command.inputName = operands.front();
  }
  return request;
}
