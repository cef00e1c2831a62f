// The host's progress from a stand-in converter: lines off a terminal, a bar on one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppTestSupport.h"

namespace {

// The host with a stand-in converter that posts what a conversion of 250 steps posts, and one
// step report beyond the total.
class HostProgress : public ::testing::Test {
 protected:
  std::vector<std::string> CommandLine() {
    const std::string source = m_sandbox.Folder("docs") + "/long.qxw";
    testsupport::WriteFile(source, "any");
    return {apptest::HostPath(), source};
  }

  apptest::Sandbox m_sandbox;
  apptest::ScopedEnv m_converter{"QX_CONVERTER", apptest::StandInPath("qx_progress_standin").c_str()};
  apptest::ScopedEnv m_messages{"QX_STANDIN_PROGRESS", "0 250 1 100 1 200 1 300 2 0"};
};

TEST_F(HostProgress, PrintsOneLinePerMessage) {
  const auto result = apptest::RunProgram(CommandLine());
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(apptest::WithoutHostLines(result.out),
            "progress start 250\n"
            "progress 100/250\n"
            "progress 200/250\n"
            "progress 300/250\n"
            "progress end\n");
  EXPECT_EQ(result.err, "");
}

TEST_F(HostProgress, DrawsABarOnATerminal) {
  const auto result = apptest::RunOnTerminal(CommandLine());
  EXPECT_EQ(result.exitCode, 0);
  // Forty cells, one per 2.5 %; steps beyond the total stop short of full, which comes once the
  // conversion has succeeded.
  const auto bar = [](size_t filled, const char* percent) {
    return "\r[" + std::string(filled, '#') + std::string(40 - filled, ' ') + "] " + percent;
  };
  EXPECT_EQ(apptest::WithoutHostLines(result.out),
            bar(0, "  0%") + bar(16, " 40%") + bar(32, " 80%") + bar(39, " 99%") + bar(40, "100%") + "\n");
}

}  // namespace
