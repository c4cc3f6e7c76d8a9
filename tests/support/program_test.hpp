#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/program_run.hpp"

namespace testing_support {

// A test of the program itself, found through CALLVALUE_BINARY: skipped when
// that names no program (a test program started by hand rather than by
// ctest), failed instead under CI. A fixture that sets up more first calls
// this SetUp and returns when the test is skipped or has failed.
template <typename Base = ::testing::Test>
class ProgramTest : public Base {
 protected:
  void SetUp() override {
    program_ = programUnderTest();
    if (!program_.empty()) {
      return;
    }
    if (underContinuousIntegration()) {
      FAIL() << "CALLVALUE_BINARY names no program, and under CI every test must run";
    }
    GTEST_SKIP() << "CALLVALUE_BINARY names no program; run these tests through ctest";
  }

  // Whether SetUp found the program and the test goes on.
  bool ready() const { return !this->IsSkipped() && !this->HasFatalFailure(); }

  const std::string& program() const { return program_; }

 private:
  std::string program_;
};

}  // namespace testing_support
