// The strategy chart's rows and signal files: a run of the stand-in engine over the simulated
// server's daily bars read back by Python and by a new chart; malformed files refused part by
// part; stores saved when they are cleared or replaced.
#include <gtest/gtest.h>

#include "ui/windowbase/minute/tests/strategy_fixture.h"

namespace strategy_test {
namespace {

// Python: the rows of the block files and the signal points as text lines.
constexpr const char* kDumpScript = R"(
import os, struct, sys
folder = sys.argv[1]
k = 0
while os.path.exists(os.path.join(folder, '%d.cache' % k)):
    data = open(os.path.join(folder, '%d.cache' % k), 'rb').read()
    assert len(data) % 181 == 0
    for off in range(0, len(data), 181):
        f = struct.unpack_from('<iiidd32s15dB', data, off)
        print('row %d %d %d %.6f %.6f %s %02x' % (f[0], f[1], f[2], f[3], f[4],
              ' '.join('%.6f' % v for v in f[6:21]), f[21]))
    k += 1
sig = os.path.join(folder, 'signalPoint.dat')
if os.path.exists(sig):
    data = open(sig, 'rb').read()
    for off in range(0, len(data) - len(data) % 38, 38):
        name, icon, slot, price, placement, bar, shown = struct.unpack_from('<10siidiii', data, off)
        print('sig %s %d %.6f %d %d' % (name.split(b'\0')[0].hex(), icon, price, placement, bar))
)";

// Builds the line that kDumpScript prints for one stored row, so format, order and precision must
// change in both together. Neither side prints the 32-byte field between the fund and the 15
// values.
std::string row_line(const tagStrategyInfo& r) {
  char head[200];
  std::snprintf(head, sizeof head, "row %d %d %d %.6f %.6f", r.date, r.time, r.kind, r.dayMoney, r.fund);
  std::string line = head;
  for (int i = 0; i < 15; ++i) {
    char v[64];
    // Each value brings its own leading space, the first included, which matches the space the
    // script puts before its joined values.
    std::snprintf(v, sizeof v, "%s%.6f", i == 0 ? " " : " ", r.values[i]);
    line += v;
  }
  char tail[8];
  std::snprintf(tail, sizeof tail, " %02x\n", r.engineTail);
  return line + tail;
}

// Gives the same lower-case digits as Python's bytes.hex(), so names outside ASCII compare without
// any decoding.
std::string hex(const std::string& bytes) {
  std::string out;
  // The unsigned type matters: a negative char would be widened to ffffffxx, and the three-byte
  // buffer would keep only "ff".
  for (unsigned char c : bytes) {
    char h[3];
    std::snprintf(h, sizeof h, "%02x", c);
    out += h;
  }
  return out;
}

// Checks one run twice: the files on disk against text built from the engine's own results, then
// the same files through a second chart. The 2300 rows exceed the 2000 a block file may hold, so
// writing and reading both cross from 0.cache into 1.cache.
TEST_F(StrategyTest, EngineRunOverSimulatedBarsIsStoredAndReadBack) {
  strategy_engine::Engine engine;
  strategy_engine::AddDemoStrategy(engine, 100000.0);
  const std::vector<strategy_engine::Bar> bars = sim_bars("600000", weekdays(20150105, 2300));
  const std::vector<strategy_engine::StepResult> run = engine.Run(bars);
  const std::u16string store = folder("run");
  embedder_->Prepare(engine, store, 0, 100000.0);
  ASSERT_EQ(chart().m_signalPane, 0);  // the fund pane carries the signals
  embedder_->Feed(run);
  // A repeated key replaces the last row and still adds its signals; a name is cut at 9.
  tagStrategyInfo again = run.back().row;
  // Date and time stay as they were, so the key repeats; only the changed fund shows that the
  // stored row was replaced.
  again.fund += 7.0;
  char names[1][10];
  std::memcpy(names[0], "ABCDEFGHIJ", 10);
  int placement = 2, icon = 5;
  // The result stays at 2300 because the row is replaced, not appended.
  EXPECT_EQ(chart().UpdateChart(again, names, &placement, &icon, 1), 2300);
  embedder_->Save(0);
  vexo::testing::run_until_idle();
  // The picture of the run, for a developer to look at (pixel checks are not made here yet).
  vexo::testing::save_screen_png(wb_test::u16(wb_test::picture_dir() + "/strategy_run.png"));

  std::string expected;
  std::string signals;
  for (size_t i = 0; i < run.size(); ++i) {
    // The last row is expected in its replaced form, but its own signals below still use
    // run[i].row.fund: they were placed before the 7.0 was added and keep their price.
    const tagStrategyInfo& r = i + 1 == run.size() ? again : run[i].row;
    expected += row_line(r);
    for (const strategy_engine::Signal& s : run[i].signals) {
      char line[128];
      std::snprintf(line, sizeof line, "sig %s %d %.6f %d %d\n", hex(s.name).c_str(), s.icon, run[i].row.fund,
                    s.placement, static_cast<int>(i));
      signals += line;
    }
  }
  char last[128];
  // The added signal takes the new fund as its price and sits on bar 2299, the zero-based index of
  // the last of 2300 rows.
  std::snprintf(last, sizeof last, "sig %s 5 %.6f 2 2299\n", hex("ABCDEFGHI").c_str(), again.fund);
  signals += last;
  ASSERT_GT(signals.size(), 200u) << "the demo run trades";
  EXPECT_EQ(wb_test::python(kDumpScript, {wb_test::utf8(store)}), expected + signals);

  // A new chart reads rows and signal points back.
  strategy_engine::ChartEmbedder second;
  ASSERT_TRUE(second.Create(host_, 1200, 800));
  second.Prepare(engine, store, 0, 100000.0);
  EXPECT_EQ(second.chart()->m_store->Length(), 2300);
  tagStrategyInfo back{};
  second.chart()->GetLastStrategyInfo(back);
  // Comparing the raw bytes also covers the 32-byte field that the text dump leaves out.
  EXPECT_EQ(std::memcmp(&back, &again, sizeof back), 0);
  const SignalPointStore& points = second.chart()->m_panes[0].m_signalPoints;
  // The expected text has one line per signal, so its newlines count the points.
  EXPECT_EQ(static_cast<size_t>(points.Count()), static_cast<size_t>(std::count(signals.begin(), signals.end(), '\n')));
  EXPECT_STREQ(points.At(points.Count() - 1)->name, "ABCDEFGHI");
}

TEST_F(StrategyTest, MalformedSignalFileLoadsWhatIsWholeAndStaysUnchanged) {
  strategy_engine::Engine engine;
  engine.DeclareLine("A", 0, 0);
  const std::u16string store = folder("sig");
  // Three records: a good one, icon 99, an unterminated name; then 1 stray byte (3 x 38 + 1).
  std::string bytes;
  // Lays out one 38-byte record: name at 0, icon at 10, price at 18, bar at 30. The fields at 14,
  // 26 and 34 stay zero.
  auto record = [&bytes](const char* name, size_t nameLength, int32_t icon, double price, int32_t bar) {
    char r[38] = {};
    std::memcpy(r, name, nameLength);
    std::memcpy(r + 10, &icon, 4);
    std::memcpy(r + 18, &price, 8);
    std::memcpy(r + 30, &bar, 4);
    bytes.append(r, 38);
  };
  record("buy", 3, 1, 10.5, 0);
  record("far", 3, 99, 11.5, 1);
  record("0123456789", 10, 2, 12.5, 2);
  const std::string original = bytes + "\x7f";
  vexo::testing::write_file(path("sig/signalPoint.dat"), original);
  embedder_->Prepare(engine, store, 0, 1000.0);
  const SignalPointStore& points = chart().m_panes[0].m_signalPoints;
  ASSERT_EQ(points.Count(), 3);
  EXPECT_EQ(+points.At(0)->icon, 1);
  // An icon out of range becomes -1 and the record is kept, so the points after it keep their
  // index.
  EXPECT_EQ(+points.At(1)->icon, -1);
  EXPECT_STREQ(points.At(2)->name, "012345678");
  // Loading must not write the repaired icon and name back to the file.
  EXPECT_EQ(vexo::testing::read_file(path("sig/signalPoint.dat")), original);
  const std::string log = logged();
  EXPECT_NE(log.find("signalPoint.dat ends in a partial record of 1 bytes"), std::string::npos) << log;
  EXPECT_NE(log.find("record 1 has icon 99"), std::string::npos);
  EXPECT_NE(log.find("record 2 has an unterminated name"), std::string::npos);

  // 77 bytes: two records.
  vexo::testing::write_file(path("sig/signalPoint.dat"), bytes.substr(0, 77));
  // 77 bytes are 2 x 38 + 1. A count of 2, not 5, shows that a reread replaces the points already
  // held.
  chart().ReadHisStrategyFile();
  EXPECT_EQ(points.Count(), 2);
}

// Unlike the signal file, a block with a partial row is refused whole: three good rows followed by
// 100 bytes load nothing. A bad second block does not cost the first one its 2000 rows.
TEST_F(StrategyTest, MalformedBlockFilesAreRefusedAndLeftAsTheyAre) {
  strategy_engine::Engine engine;
  engine.DeclareLine("A", 0, 0);
  struct Case {
    const char* what;
    int rows0;        // whole rows of block 0
    int extra0;       // stray bytes after them
    int rows1;        // rows of block 1 (-1: no file)
    long loaded;
    const char* log;  // expected log text
  };
  const Case cases[] = {
      {"partial row", 3, 100, -1, 0, "0.cache ends in a partial row of 100 bytes"},
      {"oversized page", 2001, 0, -1, 0, "0.cache is unreadable or holds more than 2000 rows"},
      {"partial second block", 2000, 0, 1, 2000, "1.cache ends in a partial row of 1 bytes"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "blocks" + std::to_string(n++);
    const std::u16string store = folder(name);
    std::string block0, block1;
    for (int i = 0; i < c.rows0; ++i) {
      // The dates only need to ascend as keys; from i = 31 on (20200132) they are no calendar
      // days, and the 2000-row case still loads.
      const tagStrategyInfo r = row_of(20200101 + i, 0, 100.0 + i);
      block0.append(reinterpret_cast<const char*>(&r), sizeof r);
    }
    block0.append(static_cast<size_t>(c.extra0), '\x11');
    vexo::testing::write_file(path(name + "/0.cache"), block0);
    if (c.rows1 >= 0) {
      // Here rows1 counts bytes: 1 gives a one-byte file, which is the partial row the log
      // reports.
      block1 = std::string(static_cast<size_t>(c.rows1), '\x22');
      vexo::testing::write_file(path(name + "/1.cache"), block1);
    }
    strategy_engine::ChartEmbedder reader;
    ASSERT_TRUE(reader.Create(host_, 600, 400));
    reader.Prepare(engine, store, 0, 1000.0);
    EXPECT_EQ(reader.chart()->m_store->Length(), c.loaded);
    // The three expected texts differ, so a message left in the log by an earlier case cannot
    // satisfy a later one.
    EXPECT_NE(logged().find(c.log), std::string::npos);
    // Clearing saves the stores, as the next test shows, so this is the step that could overwrite
    // a refused file with the rows that were loaded.
    reader.chart()->ClearShowStrategyData();
    EXPECT_EQ(vexo::testing::read_file(path(name + "/0.cache")), block0);
    if (c.rows1 >= 0) {
      EXPECT_EQ(vexo::testing::read_file(path(name + "/1.cache")), block1);
    }
  }
}

TEST_F(StrategyTest, ClearedAndReplacedStoresAreAllSaved) {
  strategy_engine::Engine engine;
  engine.DeclareLine("A", 0, 0);
  embedder_->Prepare(engine, folder("s0"), 0, 1000.0);
  for (int index = 0; index < 3; ++index) {
    chart().SetStrategyByIndex(folder("s" + std::to_string(index)).c_str(), index);
    // Store n gets n + 1 rows, so the file sizes checked below tell which store was written to
    // which folder.
    for (int i = 0; i <= index; ++i) {
      tagStrategyInfo r = row_of(20240102 + i, 0, 10.0 * index + i);
      chart().UpdateChart(r, nullptr, nullptr, nullptr, 0);
    }
  }
  // Store 1 replaced: its rows are saved before it goes.
  chart().AddStrategyByIndex(folder("s1b").c_str(), 1);
  EXPECT_EQ(vexo::testing::read_file(path("s1/0.cache")).size(), 2 * sizeof(tagStrategyInfo));
  tagStrategyInfo r = row_of(20240301, 0, 5.0);
  // The new store at index 1 is now the current one: this row ends up in s1b, while s2 keeps its
  // three.
  chart().UpdateChart(r, nullptr, nullptr, nullptr, 0);
  chart().ClearShowStrategyData();
  EXPECT_EQ(chart().m_store, nullptr);
  EXPECT_EQ(chart().m_strategyIndex, -1);
  EXPECT_EQ(vexo::testing::read_file(path("s0/0.cache")).size(), 1 * sizeof(tagStrategyInfo));
  EXPECT_EQ(vexo::testing::read_file(path("s1b/0.cache")).size(), 1 * sizeof(tagStrategyInfo));
  EXPECT_EQ(vexo::testing::read_file(path("s2/0.cache")).size(), 3 * sizeof(tagStrategyInfo));
}

}  // namespace
}  // namespace strategy_test
