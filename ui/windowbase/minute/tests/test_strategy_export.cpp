// The strategy chart's CSV export through the save dialog: Python's csv reader (GBK) reads the
// shown table back; Cancel and an unwritable folder leave no file.
#include <gtest/gtest.h>

#include <optional>

#include "platform/shell/file_dialog.h"
#include "platform/window/messagebox.h"
#include "ui/windowbase/minute/tests/strategy_fixture.h"

namespace strategy_test {
namespace {

constexpr const char* kReadCsv = R"(
import csv, sys
with open(sys.argv[1], newline='', encoding='gbk') as f:
    for row in csv.reader(f):
        print('|'.join(row))
)";

class StrategyExport : public StrategyTest {
 protected:
  void SetUp() override {
    StrategyTest::SetUp();
    vexo::set_file_dialog_hook([this](const vexo::FileDialogRequest& r) -> std::optional<std::u16string> {
      requests_.push_back(r);
      return answer_;
    });
    vexo::set_message_box_hook([this](HWND, const std::u16string& text, const std::u16string&, UINT) {
      boxes_.push_back(wb_test::utf8(text));
      return IDOK;
    });
  }
  void TearDown() override {
    vexo::set_file_dialog_hook({});
    vexo::set_message_box_hook({});
    StrategyTest::TearDown();
  }
  std::optional<std::u16string> answer_;
  std::vector<vexo::FileDialogRequest> requests_;
  std::vector<std::string> boxes_;
};

TEST_F(StrategyExport, CsvHoldsTheShownTable) {
  strategy_engine::Engine engine;
  engine.DeclareLine("K", 1, 3);
  engine.DeclareLine("a,b", 0, 0);               // a comma in the name
  engine.DeclareLine("\xbe\xf9\xcf\xdf", 0, 0);  // "均线" in GBK
  embedder_->Prepare(engine, folder("exp"), 0, 1000.0);
  std::string expected = "日期|时间|账户资金|K|a,b|均线\n";
  for (int i = 0; i < 2100; ++i) {
    tagStrategyInfo r = row_of(20200101 + i, 93000 + i, 1000.125 + i, 0.5 * i);
    chart().UpdateChart(r, nullptr, nullptr, nullptr, 0);
    char line[200];
    // K reads values[0]; the two lines after the candle group read values[1 + 3], values[2 + 3].
    std::snprintf(line, sizeof line, "%d|%d|%.4f|%.4f|%.4f|%.4f\n", r.date, r.time, r.fund, r.values[0], r.values[4],
                  r.values[5]);
    expected += line;
  }
  answer_ = wb_test::u16(path("out.csv"));
  chart().ExportData(u"策略");
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(wb_test::utf8(requests_[0].file_name), "策略.csv");
  EXPECT_EQ(requests_[0].kind, vexo::FileDialogKind::save);
  EXPECT_EQ(wb_test::python(kReadCsv, {path("out.csv")}), expected);
  EXPECT_TRUE(boxes_.empty());

  // Cancel: nothing written anywhere in the folder.
  auto listing = [this] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_->path())) {
      if (e.path().string().find("/log") == std::string::npos) names.push_back(e.path().string());
    }
    return names;
  };
  const std::vector<std::string> before = listing();
  answer_.reset();
  chart().ExportData(u"again");
  EXPECT_EQ(listing(), before);
  // An unwritable folder: a message box and no file.
  answer_ = wb_test::u16(path("missing/out.csv"));
  chart().ExportData(u"x");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("missing/out.csv"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(path("missing")));
}

}  // namespace
}  // namespace strategy_test
