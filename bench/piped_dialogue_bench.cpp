// A piped dialogue of many valuations, run in-process by the program's own
// piped session (the code main runs when standard input is no terminal): the
// answers of 500 valuations at 224 steps ("Y" to value another between them)
// come from a pipe, the dialogue goes to /dev/null. Beside it the same 500
// valuations by the plain-float tree (SSE2, and AVX2), and the same dialogue
// at 1 and 2 steps, where the tree costs next to nothing, so that one run
// shows what the console costs beside the tree (bench/piped_dialogue.sh
// gives the ratios).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <string>

#include "console/break_flag.hpp"
#include "dialogue_run/dialogue_run.hpp"
#include "plain_float_tree.hpp"
#include "terminal/session.hpp"

namespace {

constexpr int kValuations = 500;

// The answers of kValuations valuations of the plain-float yardstick's
// option (no dividend) at the steps given.
std::string answersFor(int steps) {
  const std::string valuation = std::to_string(steps) + "\n100\n100\n365\nN\n1.05\nN\n.2\n0\n";
  std::string answers;
  for (int count = 1; count <= kValuations; ++count) {
    answers += valuation + (count < kValuations ? "Y\n" : "N\n");
  }
  return answers;
}

// A pipe that holds all of the bytes, its write end closed: the program's
// input as `printf ... | callvalue` gives it. The read end, or -1.
int pipeHolding(const std::string& bytes) {
  std::array<int, 2> ends{};
  if (pipe2(ends.data(), O_CLOEXEC) != 0) {
    return -1;
  }
  fcntl(ends[1], F_SETFL, O_NONBLOCK);
  const bool whole =
      write(ends[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  close(ends[1]);
  if (!whole) {
    close(ends[0]);
    return -1;
  }
  return ends[0];
}

void pipedDialogue500(benchmark::State& bench) {
  const std::string answers = answersFor(static_cast<int>(bench.range(0)));
  const int sink = open("/dev/null", O_WRONLY | O_CLOEXEC);
  for (auto _ : bench) {
    const int input = pipeHolding(answers);
    if (input < 0 || sink < 0) {
      bench.SkipWithError("no pipe or no /dev/null");
      break;
    }
    console::BreakFlag breakFlag;
    const int exitStatus =
        dialogue_run::runSession(*terminal::Session::openPiped(breakFlag, input, sink), breakFlag);
    close(input);
    if (exitStatus != 0) {
      bench.SkipWithError("the dialogue did not end normally");
      break;
    }
  }
  if (sink >= 0) {
    close(sink);
  }
}
BENCHMARK(pipedDialogue500)
    ->Arg(plain_float::kSteps)
    ->Arg(2)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

const plain_float::Case kDialogueOption{plain_float::kSteps, 100.0F, 100.0F, false};

void plainFloat500(benchmark::State& bench) {
  for (auto _ : bench) {
    for (int count = 0; count < kValuations; ++count) {
      benchmark::DoNotOptimize(plain_float::treeValue(kDialogueOption));
    }
  }
}
BENCHMARK(plainFloat500)->Unit(benchmark::kMillisecond);

void plainFloat500Avx2(benchmark::State& bench) {
  if (!__builtin_cpu_supports("avx2")) {
    bench.SkipWithError("no AVX2");
    return;
  }
  for (auto _ : bench) {
    for (int count = 0; count < kValuations; ++count) {
      benchmark::DoNotOptimize(plain_float::treeValueAvx2(kDialogueOption));
    }
  }
}
BENCHMARK(plainFloat500Avx2)->Unit(benchmark::kMillisecond);

}  // namespace
