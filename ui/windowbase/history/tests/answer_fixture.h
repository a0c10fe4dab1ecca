// A history chart in the 1-minute period showing SH 600000, and answers handed to it as the server
// link hands them (pool blocks with their recorded lengths); minute answers of the simulated
// server's generated bars packed by the link's encoder.
#pragma once

#include "base/memoryfactory/vexo_memory_pool.h"
#include "data/dataengine/bar_request_records.h"
#include "link/socketcomm/socket_answers.h"
#include "link/zipunit/zip_bars.h"
#include "shared/command_codes.h"
#include "shared/messages.h"
#include "tools/simserver/sim_bar_handlers.h"
#include "ui/windowbase/history/tests/history_fixture.h"

namespace history_test {

class AnswerTest : public HistoryTest {
 protected:
  void SetUp() override {
    HistoryTest::SetUp();
    chart_ = make();
    show_instrument(chart_, instrument());
    chart_->m_minuteMode = 1;
    chart_->m_minuteMultiple = 1;
    chart_->m_barsFit = 100;
    chart_->m_minFirstDate = trade_day_before(kLastTradeDate, 30);
    vexo::note_requester(chart_->m_hWnd);
    blocks_ = vexo_memory_blocks_in_use();
  }

  // Hands `body` to the chart as the link does and runs the answer.
  void deliver(uint32_t command, const std::string& body) {
    ASSERT_EQ(vexo::deliver_answer(nullptr, command, body.data(), static_cast<uint32_t>(body.size()), chart_->m_hWnd),
              vexo::AnswerFate::posted);
    MSG msg;
    while (PeekMessageW(&msg, chart_->m_hWnd, WM_VEXO_SOCKET_ANSWER, WM_VEXO_SOCKET_ANSWER, PM_REMOVE)) {
      DispatchMessageW(&msg);
    }
  }

  // A minute answer of generated slots [first, first + count) packed by the link's encoder.
  static std::string minute_answer(int32_t date, int32_t first, int32_t count, const char* code = "600000",
                                   int32_t statedLength = -1, uint8_t market = 0) {
    std::string packed;
    for (int32_t slot = first; slot < first + count; ++slot) {
      const tagMinuteDataBase bar = sim::generated_minute(code, date == 0 ? kLastTradeDate : date, slot);
      char item[ZIP_MINUTE_ITEM_MAX];
      const int n = zip_minutedata(market, 0, 0, slot, &bar, item);
      packed.append(item, static_cast<std::size_t>(n));
    }
    tagAnsMinuteData head{};
    head.market = market;
    vexo::set_text_field(head.code, code);
    head.date = date;
    head.first_slot = first;
    head.length = statedLength < 0 ? static_cast<uint32_t>(packed.size()) : static_cast<uint32_t>(statedLength);
    return std::string(reinterpret_cast<const char*>(&head), sizeof head) + packed;
  }

  std::string day_file(int32_t date) const {
    return home_.path() + "/data/SH600000/minute/" + std::to_string(date / 100) + "/SH600000_" + std::to_string(date) +
           ".quote";
  }

  vexoHistoryChart* chart_ = nullptr;
  int64_t blocks_ = 0;
};

}  // namespace history_test
