// The CSV export of the account lists through the file-dialog hook: the default names, the file
// as Python's csv module reads it (GBK, CR LF, no byte-order mark) against the grid's cells for
// every kind, and a failed write that keeps the earlier file.
#include <sys/stat.h>

#include <optional>

#include <gtest/gtest.h>

#include "platform/shell/file_dialog.h"
#include "terminal/panels/panel_frame.h"
#include "terminal/panels/tests/basic_list_fixture.h"

namespace {

using namespace panels_test;
using Rows = std::vector<std::vector<std::string>>;

// Python's csv.reader over a GBK file: fields split by \x1f, rows by \x1e (UTF-8 out).
Rows python_csv(const std::string& path) {
  const vexo::testing::RunResult r = vexo::testing::run_python(
      "import csv,sys\nrows=list(csv.reader(open(sys.argv[1],encoding='gbk',newline='')))\n"
      "sys.stdout.buffer.write('\\x1e'.join('\\x1f'.join(r) for r in rows).encode('utf-8'))",
      {path});
  Rows rows;
  if (r.exit_code != 0) return rows;
  std::string::size_type start = 0;
  while (start <= r.out.size()) {
    const auto end = std::min(r.out.find('\x1e', start), r.out.size());
    const std::string line = r.out.substr(start, end - start);
    std::vector<std::string> fields;
    std::string::size_type f = 0;
    while (true) {
      const auto g = line.find('\x1f', f);
      fields.push_back(line.substr(f, g == std::string::npos ? std::string::npos : g - f));
      if (g == std::string::npos) break;
      f = g + 1;
    }
    rows.push_back(fields);
    start = end + 1;
  }
  return rows;
}

class BasicListExport : public BasicListHome {
 protected:
  void SetUp() override {
    BasicListHome::SetUp();
    _localDate = 20150615;
    vexo::set_file_dialog_hook([this](const vexo::FileDialogRequest& request) -> std::optional<std::u16string> {
      requests_.push_back(request);
      if (answer_.empty()) return std::nullopt;
      return wide(answer_);
    });
  }
  void TearDown() override {
    vexo::set_file_dialog_hook(nullptr);
    _localDate = 0;
    BasicListHome::TearDown();
  }

  // A list of `kind` (query kinds through the query page switch).
  CVexoBasicList& list_of(int32_t kind) {
    CVexoBasicList& list = make(kind <= 2 ? kind : 5);
    if (kind > 2) list.ResetQueryColumns(kind);
    return list;
  }

  // Header and cells as the grid shows them.
  static Rows grid(CVexoBasicList& list) {
    Rows rows(1);
    for (int c = 0; c < list.m_list._numColumn; ++c) rows[0].push_back(skin_fixture::utf8(list_title(*list.m_list.Column(0, c)).c_str()));
    for (int r = 0; r < list.m_list._numRow; ++r) rows.push_back(row_texts(list, r));
    return rows;
  }

  std::string answer_;
  std::vector<vexo::FileDialogRequest> requests_;
};

TEST_F(BasicListExport, TheSaveDialogProposesEachKindsNameAndCancelWritesNothing) {
  const char* names[] = {"持仓-20150615.csv",   "成交-20150615.csv",   "委托-20150615.csv",
                         "今日委托-20150615.csv", "今日成交-20150615.csv", "历史委托-20150615.csv",
                         "历史成交-20150615.csv", "对账单-20150615.csv"};
  for (int32_t kind = 0; kind < 8; ++kind) {
    requests_.clear();
    CVexoBasicList& list = list_of(kind);
    list.OnCommand(CVexoBasicList::kExportCommand, 0);
    ASSERT_EQ(requests_.size(), 1u) << kind;
    EXPECT_EQ(requests_[0].kind, vexo::FileDialogKind::save);
    EXPECT_EQ(skin_fixture::utf8(requests_[0].file_name.c_str()), names[kind]);
    ASSERT_EQ(requests_[0].filters.size(), 1u);
    EXPECT_EQ(skin_fixture::utf8(requests_[0].filters[0].second.c_str()), "*.csv");
  }
  EXPECT_EQ(CVexoBasicList::DefaultExportName(8, 20150615), u"");
  EXPECT_EQ(vexo::testing::run({"/bin/sh", "-c", "ls \"$0\" | grep -c csv", home_}).out, "0\n");
}

TEST_F(BasicListExport, EveryKindsFileReadsBackAsTheGridsCells) {
  std::string status(150, 'x');
  status += "a, \"quoted\" status";
  status.resize(199, 'y');
  std::vector<tagOrderRecord> orders = {order(7, 3, status), order(8, 5, "全部成交")};
  const std::vector<tagTradeRecord> trades = {trade(7, "T,1"), trade(8, "T2")};
  const std::vector<tagPositionRecord> positions = {position("600000", 1000, 0, 9000)};
  tagQueryOrderRecord q{};
  q.date = 20150615;
  q.side = 1;
  q.status = 6;
  vexo::set_text_field(q.code, "000001");
  q.market = 1;
  tagQueryTradeRecord h{};
  h.date = 20150601;
  h.side = 2;
  tagStatementRecord s{};
  s.date = 20150602;
  s.operation = 9;
  s.side = 1;
  s.amount = -5;
  for (int32_t kind = 0; kind < 8; ++kind) {
    CVexoBasicList& list = list_of(kind);
    list.SetTodayOrders(&orders);
    switch (kind) {
      case 0: list.FillPositions(&positions); break;
      case 1: list.FillTodayTrades(&trades); break;
      case 2: list.FillTodayOrders(&orders, 0); break;
      case 3: list.FillTodayOrderQuery({q, q}); break;
      case 4: list.FillTodayTradeQuery(trades); break;
      case 5: list.FillHistoryOrders({q}); break;
      case 6: list.FillHistoryTrades({h}); break;
      default: list.FillStatement({s}); break;
    }
    answer_ = home_ + "kind" + std::to_string(kind) + ".csv";
    list.ExportCsv();
    const std::string bytes = vexo::testing::read_file(answer_);
    ASSERT_FALSE(bytes.empty()) << kind;
    EXPECT_NE(static_cast<unsigned char>(bytes[0]), 0xEF) << kind;
    EXPECT_NE(static_cast<unsigned char>(bytes[0]), 0xFF) << kind;
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << kind;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\n') {
        ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << kind << " at " << i;
      }
    }
    EXPECT_EQ(python_csv(answer_), grid(list)) << kind;
    EXPECT_GT(list.m_list._numRow, 0) << kind;
  }
  // The long status with its comma and quotes is one field of the orders' file.
  const Rows orders_file = python_csv(home_ + "kind2.csv");
  ASSERT_EQ(orders_file.size(), 3u);
  EXPECT_EQ(orders_file[2][10], status);
}

TEST_F(BasicListExport, AnEmptyStatementWritesItsHeaderLineOnly) {
  CVexoBasicList& list = list_of(7);
  answer_ = home_ + "empty.csv";
  list.ExportCsv();
  EXPECT_EQ(vexo::testing::read_file(answer_), gbk("日期,证券代码,证券名称,操作,成交数量,成交均价,发生金额,摘要") + "\r\n");
}

TEST_F(BasicListExport, AFailedWriteShowsThePromptAndKeepsTheEarlierFile) {
  PromptBoxes boxes;
  CVexoBasicList& list = list_of(0);
  const std::vector<tagPositionRecord> positions = {position("600000", 1000, 10, 9000)};
  list.FillPositions(&positions);

  answer_ = home_ + "missing-folder/positions.csv";
  list.ExportCsv();
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"导出数据失败！"}));

  // The earlier file stays whole when the new one cannot be written beside it (a folder stands
  // where the file being written would go).
  boxes.clear();
  answer_ = home_ + "positions.csv";
  vexo::testing::write_file(answer_, "earlier export\r\n");
  ASSERT_EQ(mkdir((answer_ + ".exporting").c_str(), 0755), 0);
  list.ExportCsv();
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"导出数据失败！"}));
  EXPECT_EQ(vexo::testing::read_file(answer_), "earlier export\r\n");

  // Once the way is free the same export replaces it.
  ASSERT_EQ(rmdir((answer_ + ".exporting").c_str()), 0);
  boxes.clear();
  list.ExportCsv();
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_EQ(python_csv(answer_), grid(list));
}

}  // namespace
