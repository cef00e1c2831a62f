// The converter's memory follows what a document holds, not what its counts claim: a small
// document of 400 wide channels (records of 400 MB in a stream of 64 bytes) converts in a
// fraction of that.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "lib/StressDocuments.h"

extern char** environ;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

constexpr long kMostResidentKb = 128 * 1024;

TEST(BoundedMemory, WideChannelsConvertInLittleMemory) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer's own memory is no measure of the converter's";
  apptest::Sandbox sandbox;
  const std::string source = sandbox.Folder("docs") + "/wide.qxw";
  const std::string destination = sandbox.Folder("docs") + "/wide.qx3";
  qxtools::WriteWideChannelDocument(source, 400);

  platform::MessageWindow parent;
  std::vector<std::string> arguments = {apptest::ConverterPath(), "-SRC=\"" + source + "\"",
                                        "-DST=\"" + destination + "\"", apptest::HandleOption(parent.Handle()),
                                        "-SEC=0"};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  rusage usage{};
  const int status = testsupport::WaitForChild(child, testsupport::kChildSeconds, &usage);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_LT(usage.ru_maxrss, kMostResidentKb);

  // No record fits the stream: the table is there, without rows.
  EXPECT_EQ(apptest::Query(destination, "SELECT count(*) FROM __M1_S1"), (testsupport::Rows{{"0"}}));
  EXPECT_EQ(apptest::Query(destination, "SELECT count(*) FROM QX_Measure"), (testsupport::Rows{{"1"}}));
}

}  // namespace
