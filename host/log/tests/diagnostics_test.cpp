/*
 * Runs the diagnostics against a real file in a temporary folder, with two vectors in place of the
 * console and a fixed time in place of the clock. The fixed time makes each stamp known, so
 * several tests compare the whole file text. They cover where lines go, entries queued before
 * opening, the cut of long entries, a failed opening and many threads logging at once.
 */
#include "log/diagnostics.h"

#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "testing/temp_folder.h"

namespace veriv::log {
namespace {

using std::chrono::system_clock;

// 2027-01-02T23:40:01.250Z
const system_clock::time_point kNoon = std::chrono::sys_days{std::chrono::year{2027} / 1 / 2} +
                                       std::chrono::hours{23} + std::chrono::minutes{40} +
                                       std::chrono::seconds{1} + std::chrono::milliseconds{250};

class DiagnosticsTest : public ::testing::Test {
  protected:
    // The callback fills the vectors without a lock of its own; it relies on Diagnostics calling
    // it with its mutex held.
    DiagnosticsTest()
        : diagnostics_(
              [this](Stream stream, std::string_view line) {
                  (stream == Stream::error ? errors_ : output_).emplace_back(line);
              },
              [] { return kNoon; }) {}

    std::string file() const { return testing::read_file(temp_.path() / "veriv.log"); }

    testing::TempFolder temp_;
    std::vector<std::string> output_;
    std::vector<std::string> errors_;
    // Declared last, so it is built after the vectors its callback fills and destroyed before
    // them, closing its log file before temp_ goes.
    Diagnostics diagnostics_;
};

TEST(TimeStamp, IsUtcToTheMillisecond) {
    EXPECT_EQ(time_stamp(kNoon), "2027-01-02T23:40:01.250Z");
    // The epoch shows the zero padding of hours down to milliseconds.
    EXPECT_EQ(time_stamp(system_clock::time_point{}), "1970-01-01T00:00:00.000Z");
}

TEST_F(DiagnosticsTest, HostLinesReachTheConsoleAsTheyAreAndTheFileWithoutSecrets) {
    ASSERT_EQ(diagnostics_.open_file(temp_.path()), std::nullopt);
    diagnostics_.host_line("[PTT] Combo parsed: Ctrl+Shift+F9");
    diagnostics_.host_line("[Startup] Start-up failed: token=abc", Stream::error);
    EXPECT_EQ(output_, std::vector<std::string>{"[PTT] Combo parsed: Ctrl+Shift+F9"});
    EXPECT_EQ(errors_, std::vector<std::string>{"[Startup] Start-up failed: token=abc"});
    EXPECT_EQ(file(),
              "2027-01-02T23:40:01.250Z [PTT] Combo parsed: Ctrl+Shift+F9\n"
              "2027-01-02T23:40:01.250Z [Startup] Start-up failed: token=[redacted]\n");
}

TEST_F(DiagnosticsTest, PageLinesGoToTheFileAlone) {
    ASSERT_EQ(diagnostics_.open_file(temp_.path()), std::nullopt);
    // The carriage return is dropped and the line feed brings a four-space indent, so the second
    // line cannot pass for an entry of its own.
    diagnostics_.page_line("[Console /index.html] [Socket] Connected\r\nsecond line Bearer abc");
    EXPECT_TRUE(output_.empty());
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ(file(),
              "2027-01-02T23:40:01.250Z [Console /index.html] [Socket] Connected\n"
              "    second line Bearer [redacted]\n");
}

TEST_F(DiagnosticsTest, LinesBeforeTheFileOpensWaitForIt) {
    diagnostics_.host_line("[Platform] early");
    diagnostics_.page_line("page early");
    EXPECT_FALSE(std::filesystem::exists(temp_.path() / "veriv.log"))
        << "a copy that hands over writes nothing";
    ASSERT_EQ(diagnostics_.open_file(temp_.path()), std::nullopt);
    diagnostics_.host_line("[Instance] later");
    EXPECT_EQ(file(),
              "2027-01-02T23:40:01.250Z [Platform] early\n"
              "2027-01-02T23:40:01.250Z page early\n"
              "2027-01-02T23:40:01.250Z [Instance] later\n");
}

TEST_F(DiagnosticsTest, OnlyTheNewestWaitingLinesAreKept) {
    // Logs 0 to 257 into a queue of 256, so 0 and 1 are pushed out and 2 is the oldest left.
    for (std::size_t n = 0; n < kWaitingLimit + 2; ++n) {
        diagnostics_.page_line(std::to_string(n));
    }
    ASSERT_EQ(diagnostics_.open_file(temp_.path()), std::nullopt);
    const auto text = file();
    // The stamp's closing Z and the line end frame the number, so 0 does not match inside 10.
    EXPECT_EQ(text.find("Z 0\n"), std::string::npos);
    EXPECT_EQ(text.find("Z 1\n"), std::string::npos);
    EXPECT_NE(text.find("Z 2\n"), std::string::npos);
    EXPECT_NE(text.find("Z " + std::to_string(kWaitingLimit + 1) + "\n"), std::string::npos);
}

TEST_F(DiagnosticsTest, ALongEntryIsCutOnACharacterBoundary) {
    ASSERT_EQ(diagnostics_.open_file(temp_.path()), std::nullopt);
    std::string line = "a";
    while (line.size() < kEntryLimitBytes + 10) {
        line += "я";  // two bytes, so the limit falls inside one for this odd start
    }
    diagnostics_.page_line(line);
    const auto text = file();
    const std::string prefix = "2027-01-02T23:40:01.250Z ";
    ASSERT_TRUE(text.ends_with(" [cut]\n"));
    // The one-byte start puts each two-byte letter at an odd offset. One covers bytes 8191 and
    // 8192, so the entry keeps 8191 bytes, one less than the limit, before the mark.
    EXPECT_EQ(text.size(), prefix.size() + kEntryLimitBytes - 1 + std::string(" [cut]\n").size());
    EXPECT_EQ(text.substr(prefix.size(), kEntryLimitBytes - 1), line.substr(0, kEntryLimitBytes - 1));
}

TEST_F(DiagnosticsTest, AFileThatCannotBeOpenedIsTheErrorAndLinesKeepWaiting) {
    // A plain file of this name makes opening the log fail, so open_file returns before it touches
    // the queue and the second call still finds the entry.
    temp_.write("taken", "a file where the folder would be");
    diagnostics_.host_line("[Platform] early");
    const auto error = diagnostics_.open_file(temp_.path() / "taken");
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("taken"), std::string::npos) << *error;
    ASSERT_EQ(diagnostics_.open_file(temp_.path()), std::nullopt);
    EXPECT_EQ(file(), "2027-01-02T23:40:01.250Z [Platform] early\n");
}

TEST_F(DiagnosticsTest, LinesFromManyThreadsStayWholeAndInTheConsolesOrder) {
    ASSERT_EQ(diagnostics_.open_file(temp_.path()), std::nullopt);
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // An entry here has at most 139 bytes, so the 1600 entries take about 222 KB and stay
        // under the default cap of 1 MiB; a rotation would move lines out of the file being read.
        threads.emplace_back([this, t] {
            for (int n = 0; n < kLines; ++n) {
                diagnostics_.host_line("[T" + std::to_string(t) + "] line " + std::to_string(n) +
                                       std::string(100, 'x'));
            }
        });
    }
    for (auto& thread : threads) {
        // The threads must end before output_ and the file are read, since neither read takes the
        // lock.
        thread.join();
    }
    std::istringstream in(file());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        ASSERT_TRUE(line.starts_with("2027-01-02T23:40:01.250Z [T")) << line;
        lines.push_back(line.substr(std::string("2027-01-02T23:40:01.250Z ").size()));
    }
    EXPECT_EQ(lines, output_) << "the file holds every line, whole, in the order the console got them";
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
}

}  // namespace
}  // namespace veriv::log
