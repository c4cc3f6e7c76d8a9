#pragma once

#include <string>
#include <variant>

#include "batch/batch_command.hpp"

// What the command line asks for: the dialogue, the help, the version, or
// a batch.
struct Request {
  bool help = false;
  bool version = false;
  bool batch = false;
  batch::BatchCommand batchCommand;
};

// Why a command line cannot serve, in a sentence of its own: "--jobs:
// \"abc\" is not a whole number from 1 to 4096".
struct CommandLineFault {
  std::string what;
};

// Reads the command line: --help (-h), --version (-V), or --batch [FILE]
// with --output FILE (-o), --jobs N (-j), --delimiter C (-d; \t is a tab)
// --quiet (-q) and --greeks. An option's value may follow it as the next argument,
// after "=" (--jobs=4), or joined to a short option (-j4). The batch's FILE
// may stand anywhere, and after "--" may start with "-". `defaultJobs` is
// the jobs of a batch without --jobs.
std::variant<Request, CommandLineFault> readCommandLine(int argc, const char* const* argv,
                                                        int defaultJobs);
