// The velkor program as a user starts it: options it cannot use end it with exit code 1 and
// a line naming the option, before anything else runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/temp_home.h"

namespace {

struct BadOptionCase {
  std::vector<std::string> args;
  const char* expectedText;
};

TEST(VelkorProgram, UnusableOptionsEndWithCode1NamingTheOption) {
  const BadOptionCase cases[] = {
      {{"--log_level"}, "option --log_level needs a value"},
      {{"--network", "--record_file"}, "option --record_file needs a value"},
      {{"--set_level", "abc"}, "option --set_level needs a number"},
      {{"--set_level", "99999999999"}, "the value of option --set_level is out of range"},
  };
  for (const BadOptionCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    TempDir work;
    ScopedEnv home("HOME", work.str().c_str());
    ChildProcess velkor(VELKOR_PROGRAM_PATH, c.args, work.str(), ChildProcess::Stderr::IntoOutput);
    ASSERT_TRUE(velkor.started());
    std::string output;
    while (auto line = velkor.ReadLine()) {
      output += *line + "\n";
    }
    EXPECT_EQ(velkor.Wait(), 1);
    EXPECT_NE(output.find(c.expectedText), std::string::npos) << output;
    EXPECT_EQ(output.find("Initializing logger"), std::string::npos) << "the game did not start";
  }
}

}  // namespace
