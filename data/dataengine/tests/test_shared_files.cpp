// Bar files, custom-code files and the watch list replaced by two processes at once
// (vexo_replace_peer, writers 1 and 2), each writer killed again and again at a random round:
// whenever this process looks, each file is the whole file of one round of one writer; never
// empty, cut short or mixed. At the end no temporary file is left.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data/dataengine/bar_readers.h"
#include "data/dataengine/tests/shared_files.h"
#include "platform/kernel/process.h"
#include "platform/testing/peer_process.h"
#include "testing/support.h"

namespace vexo::dataengine::shared_files {
namespace {

using vexo::testing::ReportingPeer;
using vexo::testing::read_file;

constexpr int kRounds = 1000;

template <class T>
std::string bytes_of(const std::vector<T>& records) {
  return std::string(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(T));
}

// The writer and round a file's tag names, after checking that it is one of ours.
bool round_of(int64_t tag, int& writer, int& round) {
  writer = static_cast<int>(tag / 1000000);
  round = static_cast<int>(tag % 1000000);
  return (writer == 1 || writer == 2) && round >= 0 && round < kRounds;
}

class SharedFiles : public ::testing::Test {
 protected:
  void SetUp() override { set_up_world(home_.path(), watch_list(), quote_, common_); }
  void TearDown() override {
    _dataQuote = nullptr;
    _commonData = nullptr;
    __main_home__[0] = 0;
    __optionalStockConfig__[0] = 0;
  }

  std::string watch_list() const { return home_.file("watch.txt"); }
  std::string daily_folder() const { return home_.path() + "/data/SH600000/daily"; }
  std::string custom_folder() const { return home_.path() + "/data/SHSPREAD/market/202401"; }

  // Each file is the whole file of one round of one writer, through the daily reader as well.
  void check_files() {
    const std::string daily = read_file(daily_folder() + "/SH600000.quote");
    ASSERT_TRUE(!daily.empty() && daily.size() % sizeof(tagHistoryData) == 0) << daily.size() << " bytes";
    std::vector<tagHistoryData> bars(daily.size() / sizeof(tagHistoryData));
    std::memcpy(bars.data(), daily.data(), daily.size());
    int writer = 0, round = 0;
    ASSERT_TRUE(round_of(bars[0].amount, writer, round));
    ASSERT_EQ(daily, bytes_of(daily_bars(writer, round))) << "daily file of writer " << writer << " round " << round;

    tagStockBaseIndex ins = instrument("600000", 0);
    std::vector<tagHistoryData> read(10);
    tagHistoryData* block = read.data();
    int count = 0;
    ASSERT_EQ(vexoGetDailyData(&ins, 0, 0, block, 10, count), 0);
    read.resize(static_cast<size_t>(count));
    ASSERT_TRUE(round_of(read[0].amount, writer, round));
    ASSERT_EQ(bytes_of(read), bytes_of(daily_bars(writer, round))) << "read: writer " << writer << " round " << round;

    const std::string custom = read_file(custom_folder() + "/SHSPREAD_20240104.quote");
    ASSERT_TRUE(!custom.empty() && custom.size() % sizeof(tagCustomFormulaValue) == 0) << custom.size();
    std::vector<tagCustomFormulaValue> values(custom.size() / sizeof(tagCustomFormulaValue));
    std::memcpy(values.data(), custom.data(), custom.size());
    ASSERT_TRUE(round_of(static_cast<int64_t>(values[0].dValue[0]), writer, round));
    ASSERT_EQ(custom, bytes_of(custom_values(writer, round))) << "custom file of writer " << writer << " round " << round;

    const std::string watch = read_file(watch_list());
    std::string expected;
    const size_t underscore = watch.find('_');
    ASSERT_TRUE(watch.size() > 2 && watch[0] == 'w' && underscore != std::string::npos) << watch;
    ASSERT_TRUE(round_of(std::stoll(watch.substr(1)) * 1000000 + std::stoi(watch.substr(underscore + 1)),
                         writer, round));
    for (const std::string& entry : watch_entries(writer, round)) expected += entry + "\r\n";
    ASSERT_EQ(watch, expected);
  }

  static int temporary_files(const std::string& folder) {
    int count = 0;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return 0;
    while (const dirent* e = ::readdir(dir)) count += std::string(e->d_name).find(".~") != std::string::npos;
    ::closedir(dir);
    return count;
  }

  vexo::testing::TempDir home_ = vexo::testing::TempDir::in_memory();
  vexoQuoteData quote_;
  vexoCommonData common_;
};

// A writer's report: a round done (the next round is the one after it) or "done <exit code>".
void take_report(const std::string& line, int w, int& next) {
  if (line.rfind("done", 0) == 0) {
    ASSERT_EQ(line, "done 0") << "writer " << w + 1 << " failed";
  } else {
    next = std::stoi(line) + 1;
  }
}

TEST_F(SharedFiles, TwoKilledWritersLeaveOnlyWholeFilesOfOneWriter) {
  std::vector<std::unique_ptr<ReportingPeer>> peers;
  for (int w = 0; w < 2; ++w) {
    peers.push_back(std::make_unique<ReportingPeer>(home_.file("fifo" + std::to_string(w))));
    ASSERT_TRUE(peers[w]->start(vexo::testing::own_folder() + "/vexo_replace_peer",
                                {peers[w]->fifo(), peers[w]->command_fifo(), home_.path(), watch_list()}));
  }
  std::mt19937 random(21);
  int next[2] = {0, 0};
  int kills = 0;
  while (next[0] < kRounds || next[1] < kRounds) {
    // Both writers run at once; each is killed after a random number of its rounds.
    pid_t writer[2] = {0, 0};
    for (int w = 0; w < 2; ++w) {
      if (next[w] >= kRounds) continue;
      ASSERT_TRUE(peers[w]->send({"replace", std::to_string(w + 1), std::to_string(next[w]),
                                  std::to_string(kRounds - next[w])}));
      const std::optional<pid_t> pid = vexo::testing::writer_pid(peers[w]->next_line());
      ASSERT_TRUE(pid.has_value());
      writer[w] = *pid;
    }
    for (int w = 0; w < 2; ++w) {
      if (writer[w] == 0) continue;
      bool done = false;
      for (int seen = 1 + static_cast<int>(random() % 60); seen > 0 && !done; --seen) {
        const std::optional<std::string> line = peers[w]->next_line();
        ASSERT_TRUE(line.has_value()) << "peer " << w + 1 << " stopped";
        done = line->rfind("done", 0) == 0;
        ASSERT_NO_FATAL_FAILURE(take_report(*line, w, next[w]));
        ASSERT_NO_FATAL_FAILURE(check_files());
      }
      ASSERT_TRUE(vexo::terminate_process(writer[w]));
      kills += !done;
      for (std::optional<std::string> line = peers[w]->next_line(); line != "ended"; line = peers[w]->next_line()) {
        ASSERT_TRUE(line.has_value()) << "peer " << w + 1 << " ended";
        ASSERT_NO_FATAL_FAILURE(take_report(*line, w, next[w]));
      }
      ASSERT_NO_FATAL_FAILURE(check_files());
    }
  }
  for (auto& peer : peers) EXPECT_EQ(peer->wait(), 0);
  RecordProperty("kills", kills);
  EXPECT_GT(kills, 20);
  ASSERT_NO_FATAL_FAILURE(check_files());
  // The last rounds ran to their end; each writer removed what killed writers had left.
  EXPECT_EQ(temporary_files(daily_folder()), 0);
  EXPECT_EQ(temporary_files(custom_folder()), 0);
  EXPECT_EQ(temporary_files(home_.path()), 0);
}

}  // namespace
}  // namespace vexo::dataengine::shared_files
