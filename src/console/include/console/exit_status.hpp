#pragma once

// Every exit status the program ends with.
namespace console {

// The dialogue ended normally or by the break; a batch valued every row;
// --help and --version.
inline constexpr int kExitSuccess = 0;
// The dialogue ended with a failure report, at the end of its input at a
// prompt, or on an output that failed; a batch row failed or could not be
// read, the other rows valued.
inline constexpr int kExitFailure = 1;
// Nothing could be done as asked: a bad command line; a batch whose input or
// output cannot be opened, read or written, or whose header cannot serve.
inline constexpr int kExitUnusable = 2;
// An error in the program itself rather than in the run (sysexits' EX_SOFTWARE).
inline constexpr int kExitInternalError = 70;

}  // namespace console
