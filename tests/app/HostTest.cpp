// What the host program says of itself: its usage, the data folder it prepares, where a new
// document went, and why a conversion failed.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "AppTestSupport.h"
#include "lib/QxwSample.h"
#include "lib/TableForms.h"
#include "support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using apptest::RegexEscaped;
using apptest::RunProgram;
using Rows = std::vector<std::vector<std::string>>;

// Each line of the conversion log opens with a date and time as a regular expression: two digits,
// two digits and four digits split by slashes, then the time and one space.
const std::string kDateTime = R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d )";

// The usage is taken from what --help prints, so the wrong command lines below are checked against
// the program's own text.
std::string Usage() { return RunProgram({apptest::HostPath(), "--help"}).out; }

// The progress of the sample's conversion, which counts the objects of its page.
std::string SampleProgress() {
  // kStepCount comes from the sample library, so the expected count follows the sample; no
  // progress line is expected between start and end.
  return "progress start " + std::to_string(qxtools::sample::kStepCount) + "\nprogress end\n";
}

std::string NewDocumentLine(const std::string& destination) {
  // The elapsed time must have exactly three decimals, as in "(converted in 0.042 s)"; the
  // destination is escaped because a path can hold regex characters such as dots.
  return "qxconvert: new document " + RegexEscaped(destination) + R"( \(converted in \d+\.\d{3} s\)\n)";
}

// A stand-in for the converter: a shell script run with the converter's command line, which
// finds the destination in "-DST=" and then does what the body says.
std::string WriteFakeConverter(const std::string& path, const std::string& body) {
  // The loop keeps the last "-DST=" argument and strips the prefix and a quote at each end:
  // -DST="/x/a.qx3" sets d to /x/a.qx3, which the body uses as "$d".
  testsupport::WriteFile(path,
                         "#!/bin/sh\n"
                         "for a in \"$@\"; do case \"$a\" in -DST=*) d=${a#-DST=\\\"}; d=${d%\\\"};; esac; done\n" +
                             body);
  // Without the execute bits the host could not run the script as its converter.
  chmod(path.c_str(), 0755);
  return path;
}

TEST(Host, HelpAndWrongCommandLines) {
  apptest::Sandbox sandbox;
  // The data folder is removed first, so the last check shows that no wrong command line creates
  // it.
  fs::remove_all(sandbox.DataFolder());
  const std::string usage = Usage();
  EXPECT_TRUE(usage.starts_with("usage: qxconvert SOURCE.qxw [DESTINATION.qx3] [--secured]\n")) << usage;
  EXPECT_NE(usage.find("  --help "), std::string::npos) << usage;

  // --help wins even after a source: exit code 0, the same usage on standard output, and nothing
  // on standard error.
  const auto help = RunProgram({apptest::HostPath(), "a.qxw", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out, usage);
  EXPECT_EQ(help.err, "");

  struct WrongCase {
    std::vector<std::string> arguments;
    std::string complaint;
  };
  // --secured alone still counts as no document, and an empty second argument is refused rather
  // than taken as a destination.
  const WrongCase cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"a.qxw", "--secure"}, "unknown option --secure"},
      {{}, "no document given"},
      {{"--secured"}, "no document given"},
      {{"a.qxw", ""}, "an empty argument names no document"},
      {{"a.qxw", "b.qx3", "c"}, "more than a source and a destination given"},
      {{"--window", "a.qxw"}, "--window converts no document given on the command line"},
  };
  for (const WrongCase& c : cases) {
    SCOPED_TRACE(c.complaint);
    std::vector<std::string> commandLine = {apptest::HostPath()};
    commandLine.insert(commandLine.end(), c.arguments.begin(), c.arguments.end());
    const auto result = RunProgram(commandLine);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "qxconvert: " + c.complaint + "\n" + usage);
  }
  // Nothing ran, so nothing was prepared.
  EXPECT_FALSE(fs::exists(sandbox.DataFolder()));
}

TEST(Host, PreparesTheDataFolderOnceAndSaysWhereTheNewDocumentIs) {
  apptest::Sandbox sandbox;
  // The folder holding the data folder is removed as well, so the first run must create the data
  // folder and report it.
  fs::remove_all(fs::path(sandbox.DataFolder()).parent_path().parent_path());
  const std::string source = sandbox.Folder("docs") + "/a.qxw";
  const std::string destination = sandbox.Folder("docs") + "/a.qx3";
  qxtools::WriteSampleDocument(source);

  const auto first = RunProgram({apptest::HostPath(), source});
  EXPECT_EQ(first.exitCode, 0);
  EXPECT_EQ(first.err, "");
  EXPECT_TRUE(std::regex_match(first.out, std::regex("qxconvert: created the data folder " +
                                                     RegexEscaped(sandbox.DataFolder()) +
                                                     "\n" + SampleProgress() + NewDocumentLine(destination))))
      << first.out;
  // The catalogue and the conversion log are there after the first run.
  EXPECT_EQ(apptest::Query(sandbox.CataloguePath(), "SELECT QX_Name FROM QXD_Archive"), (Rows{{"a.qx3"}}));
  EXPECT_TRUE(std::regex_search(apptest::ReadFile(sandbox.LogPath()), std::regex("Start conversion: ")));

  // The second run must match without the "created the data folder" line, because regex_match
  // allows nothing else in the output.
  const auto second = RunProgram({apptest::HostPath(), source});
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_TRUE(std::regex_match(second.out, std::regex(SampleProgress() + NewDocumentLine(destination))))
      << second.out;
}

TEST(Host, DataFolderThatCannotBeMadeIsReportedAndTheConversionRuns) {
  apptest::Sandbox sandbox;
  // A plain file where QX_PROGRAMDATA points means no data folder can be created under it.
  const std::string notAFolder = sandbox.Root() + "/programdata-file";
  testsupport::WriteFile(notAFolder, "a file where the folder would go");
  const apptest::ScopedEnv programData("QX_PROGRAMDATA", notAFolder.c_str());
  const std::string source = sandbox.Folder("docs") + "/a.qxw";
  const std::string destination = sandbox.Folder("docs") + "/a.qx3";
  qxtools::WriteSampleDocument(source);

  const auto result = RunProgram({apptest::HostPath(), source});
  EXPECT_EQ(result.exitCode, 0);
  // The failure only adds a warning on standard error; exit code 0 and the usual output show that
  // the conversion went on.
  EXPECT_EQ(result.err, "qxconvert: cannot create the data folder " + notAFolder +
                            "/Korrin-Tal Software/QXWin3/; the conversion runs without the catalogue and the "
                            "conversion log\n");
  EXPECT_TRUE(std::regex_match(result.out, std::regex(SampleProgress() + NewDocumentLine(destination))))
      << result.out;
}

TEST(Host, AFailedConversionShowsThisRunsLinesOfTheConversionLog) {
  apptest::Sandbox sandbox;
  const std::string folder = sandbox.Folder("docs");
  const std::string earlier = folder + "/earlier.qxw";
  const std::string bad = folder + "/bad.qxw";
  testsupport::WriteFile(earlier, "not an old document either");
  testsupport::WriteFile(bad, "not an old document");
  // The earlier failed run leaves its own lines in the log, so the last check can show that only
  // this run's lines are shown.
  ASSERT_EQ(RunProgram({apptest::HostPath(), earlier}).exitCode, 1);

  const auto result = RunProgram({apptest::HostPath(), bad});
  EXPECT_EQ(result.exitCode, 1);
  // The output holds nothing that WithoutHostLines removes, so the host adds no lines to standard
  // output when the conversion fails.
  EXPECT_EQ(apptest::WithoutHostLines(result.out), result.out);
  // Each log line is indented by two spaces, any lines may come between start and end, and $
  // requires the end line to close standard error.
  const std::string explanation = "qxconvert: the conversion failed \\(exit code 1\\)\n"
                                  "qxconvert: this run's lines of the conversion log " +
                                  RegexEscaped(sandbox.LogPath()) + ":\n  " + kDateTime + "Start conversion: " +
                                  RegexEscaped(bad) + "\n(  " + kDateTime + ".*\n)*  " + kDateTime +
                                  R"(End conversion\. Elapsed time: \d+\.\d{3} s)" + "\n$";
  EXPECT_TRUE(std::regex_search(result.err, std::regex(explanation))) << result.err;
  // The converter's own message comes first.
  EXPECT_TRUE(result.err.starts_with(apptest::WithoutHostLines(result.err))) << result.err;
  // The earlier run's source is named nowhere, so its log lines were left out.
  EXPECT_EQ(result.err.find("earlier"), std::string::npos) << result.err;
}

TEST(Host, AFailedConversionShowsWhatTheLogsGainedInTheUsersCodePage) {
  apptest::Sandbox sandbox;
  const std::string folder = sandbox.Folder("docs");
  const std::string source = folder + "/a.qxw";
  const std::string destination = folder + "/a.qx3";
  testsupport::WriteFile(source, "any");
  // Both logs already hold text before the run, and only what the script appends may be shown.
  testsupport::WriteFile(sandbox.LogPath(), "an earlier line\r\n");
  testsupport::WriteFile(destination + ".log", "\r\nMain\r\nan earlier error\r\n");
  // Both logs are written in code page 1252: 0xE9 is an e with an acute accent.
  const apptest::ScopedEnv converter(
      "QX_CONVERTER",
      WriteFakeConverter(sandbox.Root() + "/fake-converter",
                         "echo \"the converter's own message\" >&2\n"
                         "printf 'a line of this run,\\tcaf\\351\\r\\n' >> \"$QX_PROGRAMDATA/Korrin-Tal "
                         "Software/QXWin3/ConvertQxwToQZ3.log\"\n"
                         "printf '\\r\\nMain\\r\\ncmd=INSERT, disk full (Native error code=13)\\r\\n' >> \"$d.log\"\n"
                         "exit 1\n")
          .c_str());

  const auto result = RunProgram({apptest::HostPath(), source});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  // The tab becomes a space, CR LF becomes a newline, the empty line is not shown, and the code
  // page 1252 byte comes out as é in UTF-8.
  EXPECT_EQ(result.err, "the converter's own message\n"
                        "qxconvert: the conversion failed (exit code 1)\n"
                        "qxconvert: this run's lines of the conversion log " + sandbox.LogPath() + ":\n"
                        "  a line of this run, caf\u00e9\n"
                        "qxconvert: the SQL error log " + destination + ".log:\n"
                        "  Main\n"
                        "  cmd=INSERT, disk full (Native error code=13)\n");

  // A log that is new is shown whole; a log that gained nothing is not named.
  fs::remove(destination + ".log");
  // With the SQL log removed, the script's lines start a new file, and the whole file is shown.
  const auto again = RunProgram({apptest::HostPath(), source});
  EXPECT_NE(again.err.find("SQL error log " + destination + ".log:\n  Main\n  cmd=INSERT"), std::string::npos) << again.err;
  // A converter that writes nothing leaves both logs as they were, so only the failure line
  // remains.
  const apptest::ScopedEnv quiet("QX_CONVERTER", WriteFakeConverter(sandbox.Root() + "/quiet-converter", "exit 1\n").c_str());
  EXPECT_EQ(RunProgram({apptest::HostPath(), source}).err, "qxconvert: the conversion failed (exit code 1)\n");
}

TEST(Host, AConverterEndedByASignalIsNamed) {
  apptest::Sandbox sandbox;
  const std::string source = sandbox.Folder("docs") + "/a.qxw";
  testsupport::WriteFile(source, "any");
  const apptest::ScopedEnv converter(
      "QX_CONVERTER", WriteFakeConverter(sandbox.Root() + "/fake-converter", "kill -KILL $$\n").c_str());
  const auto result = RunProgram({apptest::HostPath(), source});
  // 137 is 128 plus signal 9, the code a shell reports for a process killed by that signal.
  EXPECT_EQ(result.exitCode, 137);
  EXPECT_EQ(result.err, "qxconvert: the converter was ended by signal 9 (Killed)\n");
}

}  // namespace
