// The quote detail panel's requests on the server's side: the latest snapshots in their three
// forms (header bytes, records framed by their leading words, changes that decode into the
// generated ticks), index statistics for known and unknown codes, malformed requests dropped and
// the control lines. Over a real connection.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "link/zipunit/zip_snapshot.h"
#include "shared/command_codes.h"
#include "tools/simserver/sim_bar_handlers.h"
#include "tools/simserver/sim_detail_handlers.h"
#include "tools/simserver/tests/frame_client.h"
#include "tools/simserver/tests/in_process_server.h"

namespace {

// Requests are built by hand as 16 raw bytes, sent over the client connection, and the answers are
// picked apart by byte offset. The expected values come from the tick generator for the same date,
// so kDate has to be the one given to the desk and to the decoders. Snapshot payloads are walked
// record by record, with one running tick carried from record to record. The desk's form switches
// are set directly from the test through its control lines, before the request that depends on
// them.
constexpr int32_t kDate = 20240105;

// Byte 0 is the market and the code starts at byte 1; the zero fill ends the code, so it must stay
// under 15 characters to keep a terminator.
std::string request(uint8_t market, const char* code) {
  std::string body(16, '\0');
  body[0] = static_cast<char>(market);
  std::memcpy(body.data() + 1, code, std::strlen(code));
  return body;
}

template <class T>
T at(const std::string& s, size_t offset) {
  // Copying is needed because the offsets used here, such as 17 and 35, are not aligned. Nothing
  // checks the range, so callers assert the size first.
  T v;
  std::memcpy(&v, s.data() + offset, sizeof v);
  return v;
}

class DetailHandlers : public ::testing::Test {
 protected:
  void SetUp() override {
    // The number after each code is its position within its market: 600000 is 1 in market 0, and
    // 000002 starts again at 0 in market 1.
    sim::CodePositions codes = {{{0, "000001"}, 0}, {{0, "600000"}, 1}, {{0, "600004"}, 2}, {{1, "000002"}, 0}};
    desk_ = sim::add_detail_handlers(served_.server(), codes, kDate);
    ASSERT_TRUE(served_.start());
    ASSERT_TRUE(client_.log_on(served_.port()));
  }

  sim::InProcessServer served_;
  sim::FrameClient client_;
  std::shared_ptr<sim::DetailDesk> desk_;
};

TEST_F(DetailHandlers, LatestSnapshotsDecodeIntoTheGeneratedTicksInEveryForm) {
  tagStockBaseIndex instrument{};
  instrument.key = 0;
  // Matches the position of 600000 in the fixture's list, the same 1 that is expected above bit 19
  // of each leading word.
  instrument.list_index = 1;
  const struct {
    const char* changes;
    const char* gaps;
  } forms[] = {{"off", "off"}, {"on", "off"}, {"on", "on"}, {"off", "on"}};
  for (const auto& form : forms) {
    SCOPED_TRACE(std::string(form.changes) + " " + form.gaps);
    EXPECT_EQ(sim::detail_control(*desk_, std::string("detail changes ") + form.changes),
              std::string("ok detail changes ") + form.changes);
    EXPECT_EQ(sim::detail_control(*desk_, std::string("detail gaps ") + form.gaps),
              std::string("ok detail gaps ") + form.gaps);
    client_.send_frame(cmd_marketprev100, request(0, "600000"), 7);
    auto frame = client_.next_frame();
    ASSERT_TRUE(frame);
    const std::string& b = frame->body;
    ASSERT_GE(b.size(), 21u);
    // Only 15 bytes are compared, because byte 15 of the answer carries the changes switch; byte
    // 16 carries the gaps switch and the payload length follows at 17, which makes a head of 21
    // bytes.
    EXPECT_EQ(b.substr(0, 15), request(0, "600000").substr(0, 15));
    const bool changes = std::string(form.changes) == "on", gaps = std::string(form.gaps) == "on";
    EXPECT_EQ(b[15], changes ? 1 : 0);
    EXPECT_EQ(b[16], gaps ? 1 : 0);
    ASSERT_EQ(static_cast<size_t>(at<int32_t>(b, 17)), b.size() - 21);
    const char* p = b.data() + 21;
    const char* end = b.data() + b.size();
    // Declared outside the loop because a change record only makes sense on top of the tick before
    // it. With changes on, even the first record is applied to this zeroed tick.
    tagMARKETDATABase s{};
    for (int32_t k = 1; k <= sim::kTicksPerDay; ++k) {
      SCOPED_TRACE(k);
      ASSERT_GE(end - p, 4);
      const uint32_t word = at<uint32_t>(std::string(p, 4), 0);
      EXPECT_EQ((word >> 14) & 0x1F, 0u);
      EXPECT_EQ(word >> 19, 1u);
      const bool whole = k == 1 && !changes;
      const int used = whole ? unzip_snapshot_client(kDate, p, end, &s, &instrument)
                             : unzip_snapshot_incre2(kDate, p, end, &s, &instrument, false, true);
      ASSERT_GT(used, 0);
      p += used;
      // With gaps on, four extra bytes follow each change record but not a whole one. In the form
      // "off on" the first record is therefore followed directly by the second, and the skipping
      // starts after that.
      if (!whole && gaps) p += 4;
      const tagMARKETDATABase want = sim::generated_tick("600000", kDate, k);
      EXPECT_EQ(s.time, want.time);
      EXPECT_EQ(s.last, want.last);
      EXPECT_EQ(s.volume, want.volume);
    }
    // Ending exactly here shows that the day's ticks fill the payload, with no record or gap left
    // over.
    EXPECT_EQ(p, end);
  }
}

TEST_F(DetailHandlers, IndexStatisticsForKnownCodesAndNoneForOthers) {
  client_.send_frame(0x2000c, request(0, "000001"), 1);
  auto frame = client_.next_frame();
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->body.size(), 63u);
  EXPECT_EQ(std::string(frame->body.data() + 1), "000001");
  EXPECT_EQ(at<int32_t>(frame->body, 16), 1);
  int64_t bids = 0, asks = 0;
  int32_t up = 0, down = 0, flat = 0;
  // The other two market 0 stocks make up the statistics; the index itself and 000002 of market 1
  // stay out. A price equal to pre_close adds its volume to the bids but counts as flat, not as
  // up.
  for (const char* code : {"600000", "600004"}) {
    const tagMARKETDATABase t = sim::generated_tick(code, kDate, sim::kTicksPerDay);
    (t.last >= t.pre_close ? bids : asks) += t.volume;
    (t.last > t.pre_close ? up : t.last < t.pre_close ? down : flat) += 1;
  }
  EXPECT_EQ(at<int64_t>(frame->body, 35), bids);
  EXPECT_EQ(at<int64_t>(frame->body, 43), asks);
  EXPECT_EQ(at<int32_t>(frame->body, 51), up);
  EXPECT_EQ(at<int32_t>(frame->body, 55), down);
  EXPECT_EQ(at<int32_t>(frame->body, 59), flat);

  // An unlisted code still gets the full 63 bytes; the zero at 16 is what tells it from a known
  // one.
  client_.send_frame(0x2000c, request(0, "399999"), 2);
  frame = client_.next_frame();
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->body.size(), 63u);
  EXPECT_EQ(at<int32_t>(frame->body, 16), 0);
}

TEST_F(DetailHandlers, MalformedRequestsAndOtherCodesGetNoAnswer) {
  // In order: a body cut to 12 bytes, a code without terminator, an unlisted code, a listed code
  // under the wrong market, and a short statistics request. An answer to one of them would arrive
  // ahead of the good one and fail the checks on the next frame.
  client_.send_frame(cmd_marketprev100, request(0, "600000").substr(0, 12), 1);
  client_.send_frame(cmd_marketprev100, std::string(1, '\0') + std::string(15, 'A'), 2);
  client_.send_frame(cmd_marketprev100, request(0, "699999"), 3);
  client_.send_frame(cmd_marketprev100, request(2, "600000"), 4);
  client_.send_frame(0x2000c, request(0, "000001").substr(0, 10), 5);
  // A good request after them: its answer is the next frame.
  client_.send_frame(cmd_marketprev100, request(1, "000002"), 6);
  auto frame = client_.next_frame();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->command, static_cast<uint32_t>(cmd_marketprev100));
  EXPECT_EQ(frame->body.substr(0, 15), request(1, "000002").substr(0, 15));
}

TEST(DetailControl, LinesAndUsage) {
  sim::SimServer server{sim::Options{}};
  auto desk = sim::add_detail_handlers(server, {}, kDate);
  // An empty reply, not an error, marks a line that is not a detail command.
  EXPECT_EQ(sim::detail_control(*desk, "feed 3"), "");
  EXPECT_EQ(sim::detail_control(*desk, "detail gaps on"), "ok detail gaps on");
  for (const char* bad : {"detail", "detail gaps", "detail gaps maybe", "detail rows on", "detail gaps on now"}) {
    EXPECT_EQ(sim::detail_control(*desk, bad), "error usage: detail changes|gaps on|off") << bad;
  }
}

}  // namespace
