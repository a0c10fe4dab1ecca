// The history chart's message handling as scripted sessions: each step sends one message and
// compares the exact log of what went out - server requests, tick subscriptions and the messages
// the chart posted to itself - and the state the step leaves.
#include <memory>

#include "data/dataengine/data_processor.h"
#include "link/socketcomm/subscribe_queues.h"
#include "shared/command_codes.h"
#include "shared/messages.h"
#include "ui/windowbase/history/history_records.h"
#include "ui/windowbase/history/tests/history_fixture.h"

namespace history_test {
namespace {

using Log = std::vector<std::string>;

class MessageSession : public HistoryTest {
 protected:
  void SetUp() override {
    HistoryTest::SetUp();
    list_[0] = instrument(0, "600000", 0);
    list_[1] = instrument(0, "600001", 1);
    quote_->SetStockCodeList(0, list_, 2, 16);
    quote_->SetMarketSnapShot(0, nullptr, 0, 16);
    chart_ = make();
    drain();
  }

  // Everything the chart sent since the last call, in three groups: requests, subscriptions
  // ("+"/"-" market_code) and the messages it posted to itself.
  Log drain() {
    Log log;
    for (const Sent& s : sent()) {
      if (s.command == cmd_historydata && s.body.size() == sizeof(tagReqHistoryData)) {
        tagReqHistoryData r;
        std::memcpy(&r, s.body.data(), sizeof r);
        log.push_back("daily " + std::to_string(r.market) + "_" + std::string(vexo::text_field(r.code)) + " from " +
                      std::to_string(r.firstDate));
      } else if (s.command == cmd_period_minutedata && s.body.size() == sizeof(tagReqPeriodMinuteData)) {
        tagReqPeriodMinuteData r;
        std::memcpy(&r, s.body.data(), sizeof r);
        std::string line = "minute " + std::string(vexo::text_field(r.code));
        for (int i = 0; i < r.count && i < 8; ++i) line += " " + std::to_string(r.dates[i]);
        log.push_back(line);
      } else {
        log.push_back("request " + std::to_string(s.command));
      }
    }
    sent().clear();
    tagSubscribeItem item;
    while (vexo_popSubscribeHQTickData(item)) {
      log.push_back(std::string(item.operation == 1 ? "+" : "-") + std::to_string(item.market) + "_" +
                    std::string(vexo::text_field(item.code)));
    }
    MSG msg;
    // Posted messages only: from WM_COMMAND on (a pending paint is no post and stays queued).
    while (chart_ != nullptr && PeekMessageW(&msg, chart_->m_hWnd, WM_COMMAND, 0xFFFF, PM_REMOVE)) {
      if (msg.message == WM_TIMER) continue;
      char line[64];
      if (msg.message == WM_COMMAND) {
        std::snprintf(line, sizeof line, "command %#llx", static_cast<unsigned long long>(msg.wParam));
      } else if (msg.message == WM_VEXO_SHOW_INSTRUMENT) {
        std::snprintf(line, sizeof line, "show %s %lld",
                      msg.wParam == reinterpret_cast<WPARAM>(chart_->m_stock) ? "m_stock" : "other",
                      static_cast<long long>(msg.lParam));
      } else {
        std::snprintf(line, sizeof line, "post %#x", msg.message);
      }
      log.push_back(line);
    }
    return log;
  }

  LRESULT send(UINT msg, WPARAM w, LPARAM l) { return SendMessageW(chart_->m_hWnd, msg, w, l); }
  LRESULT show(const tagStockBaseIndex& record, LPARAM reason) {
    return send(WM_VEXO_SHOW_INSTRUMENT, reinterpret_cast<WPARAM>(&record), reason);
  }

  tagStockBaseIndex list_[2];
  vexoHistoryChart* chart_ = nullptr;
};

TEST_F(MessageSession, ChoosingSwitchingAndDeferringInstruments) {
  // Reason 21: the new instrument's ticks come, its daily history is asked for from the start.
  EXPECT_EQ(show(list_[0], 21), 1);
  EXPECT_EQ(drain(), (Log{"daily 0_600000 from 0", "+0_600000"}));
  EXPECT_EQ(chart_->m_zoomLevel, 15);
  // Loaded at once: the host's deferred load has nothing left to ask for.
  EXPECT_EQ(chart_->GetDelayMinuteData(), -1);
  EXPECT_EQ(drain(), Log{});

  // The same instrument again only redraws.
  EXPECT_EQ(show(list_[0], 21), 0);
  EXPECT_EQ(drain(), Log{});

  // Reason 22 switches instrument and ticks at once and leaves the load for later.
  EXPECT_EQ(show(list_[1], 22), 1);
  EXPECT_EQ(drain(), (Log{"-0_600000", "+0_600001"}));
  EXPECT_EQ(std::string(vexo::text_field(chart_->m_stock->code)), "600001");
  EXPECT_EQ(chart_->m_historyState["0_600001"], 0);
  EXPECT_EQ(chart_->m_delayStock->code[0], 0);
  EXPECT_EQ(chart_->GetDelayMinuteData(), 0);
  EXPECT_EQ(chart_->GetDelayMinuteData(), 1);
  EXPECT_EQ(drain(), (Log{"daily 0_600001 from 0"}));

  // Reason 23 in a minute period: nothing asked for either.
  chart_->m_minuteMode = 1;
  EXPECT_EQ(show(list_[0], 23), 1);
  EXPECT_EQ(drain(), (Log{"-0_600001", "+0_600000"}));

  // Any other reason keeps the instrument; a null record returns the default result.
  EXPECT_EQ(show(list_[1], 1), 1);
  EXPECT_EQ(send(WM_VEXO_SHOW_INSTRUMENT, 0, 21), 0);
  EXPECT_EQ(drain(), Log{});
  EXPECT_EQ(std::string(vexo::text_field(chart_->m_stock->code)), "600000");
}

TEST_F(MessageSession, ReloadAndMarketReadyShowTheRecordAgainWithoutCopyingItOntoItself) {
  show(list_[0], 21);
  drain();
  EXPECT_EQ(send(WM_VEXO_RELOAD_INSTRUMENT, 0, 0), 0);
  EXPECT_EQ(drain(), (Log{"show m_stock 2"}));
  // Reason 2 with the chart's own record (ASan would report an overlapping copy).
  EXPECT_EQ(send(WM_VEXO_SHOW_INSTRUMENT, reinterpret_cast<WPARAM>(chart_->m_stock), 2), 1);
  EXPECT_EQ(drain(), (Log{"daily 0_600000 from 0", "+0_600000"}));
  EXPECT_EQ(std::memcmp(chart_->m_stock, &list_[0], sizeof list_[0]), 0);
  EXPECT_EQ(chart_->GetDelayMinuteData(), -1);
  EXPECT_EQ(drain(), Log{});

  // Market ready for any market: leave (ticks cancelled) and show again.
  EXPECT_EQ(send(WM_VEXO_MARKET_READY, 5, 0), 0);
  EXPECT_EQ(drain(), (Log{"-0_600000", "show m_stock 2"}));
  // Without an instrument it does nothing.
  std::memset(chart_->m_stock, 0, sizeof *chart_->m_stock);
  EXPECT_EQ(send(WM_VEXO_MARKET_READY, 0, 0), 1);
  EXPECT_EQ(drain(), Log{});
}

TEST_F(MessageSession, AHiddenChartIgnoresShowAndStrategyRequests) {
  ShowWindow(chart_->m_hWnd, SW_HIDE);
  show(list_[0], 21);
  auto request = std::make_unique<tagCPlusSubscribeQuote>();
  std::memset(request.get(), 0, sizeof *request);
  vexo::set_text_field(request->szCodes, "SH600001");
  send(WM_VEXO_STRATEGY_RUN_REQUEST, 0, reinterpret_cast<LPARAM>(request.get()));
  EXPECT_EQ(drain(), Log{});
  EXPECT_EQ(chart_->m_stock->code[0], 0);
  EXPECT_EQ(chart_->m_strategyMode, 0);
}

TEST_F(MessageSession, SetViewClampsTheZoomLevel) {
  show(list_[0], 21);
  drain();
  struct Case {
    LPARAM level;
    int32_t expected;
  };
  for (const Case& c : {Case{99, 45}, Case{-3, 0}, Case{22, 22}}) {
    SCOPED_TRACE(c.level);
    send(WM_VEXO_SET_VIEW, 0, c.level);
    EXPECT_EQ(chart_->m_zoomLevel, c.expected);
  }
  EXPECT_EQ(drain(), Log{});
}

TEST_F(MessageSession, StrategyRunRequests) {
  show(list_[0], 21);
  drain();
  auto request = std::make_unique<tagCPlusSubscribeQuote>();
  std::memset(request.get(), 0, sizeof *request);

  // An unknown code leaves the instrument and the mode as they are.
  vexo::set_text_field(request->szCodes, "SH688888,SH600001");
  send(WM_VEXO_STRATEGY_RUN_REQUEST, 0, reinterpret_cast<LPARAM>(request.get()));
  EXPECT_EQ(drain(), Log{});
  EXPECT_EQ(std::memcmp(chart_->m_stock, &list_[0], sizeof list_[0]), 0);
  EXPECT_EQ(chart_->m_strategyMode, 0);

  // A known code in a minute frequency: two panes, one minute, the minutes asked for.
  vexo::set_text_field(request->szCodes, "SH600001");
  request->nFrequency = 1;
  chart_->m_barsFit = 100;
  send(WM_VEXO_STRATEGY_RUN_REQUEST, 0, reinterpret_cast<LPARAM>(request.get()));
  // Today's minutes so far are none (the market has not opened): today and the day before.
  EXPECT_EQ(drain(), (Log{"minute 600001 20241227 20241226", "+0_600001", "command 0xff0702",
                          "command 0xff0007"}));
  EXPECT_EQ(chart_->m_strategyMode, 1);
  EXPECT_EQ(chart_->m_minuteMode, 1);
  EXPECT_EQ(chart_->m_strategyStartDate, trade_day_before(kLastTradeDate, 5));
  ASSERT_EQ(chart_->m_strategyRequest.size(), sizeof(tagCPlusSubscribeQuote));
  EXPECT_EQ(std::memcmp(chart_->m_strategyRequest.data(), request.get(), sizeof *request), 0);

  // Daily frequency.
  request->nFrequency = 100;
  vexo::set_text_field(request->szCodes, "SH600000");
  send(WM_VEXO_STRATEGY_RUN_REQUEST, 0, reinterpret_cast<LPARAM>(request.get()));
  EXPECT_EQ(drain(), (Log{"daily 0_600000 from 0", "+0_600000", "command 0xff0702", "command 0xff0001"}));
  EXPECT_EQ(chart_->m_minuteMode, 0);
}

TEST_F(MessageSession, JumpToTimeShowsOnePaneAtAtLeastZoom22) {
  show(list_[0], 21);
  drain();
  send(WM_VEXO_JUMP_TO_TIME, 0, 930);  // no date: nothing
  EXPECT_EQ(chart_->m_jumpPending, 0);
  EXPECT_EQ(send(WM_VEXO_JUMP_TO_TIME, 20241220, 93000), 0);
  EXPECT_EQ(chart_->m_paneCount, 1);
  EXPECT_EQ(chart_->m_cursorMode, 1);
  EXPECT_EQ(chart_->m_lineSelectable, 0);
  EXPECT_EQ(chart_->m_zoomLevel, 22);
  EXPECT_EQ(chart_->m_panePercent[0], 100);
  EXPECT_EQ(chart_->m_jumpDate, 20241220);
  EXPECT_EQ(chart_->m_jumpTime, 93000);
  for (int i = 1; i < vexo::history::kPaneCount; ++i) EXPECT_FALSE(chart_->m_panes[i].IsWindowVisible()) << i;
  EXPECT_EQ(drain(), Log{});
}

TEST_F(MessageSession, DrawingClearsAndSelection) {
  EXPECT_EQ(send(WM_VEXO_CHART_CLEAR_DRAWINGS, 0, 0), 0);
  EXPECT_EQ(drain(), (Log{"command 0xff0906"}));
  chart_->m_panes[0].m_showSelectRect = 1;
  send(WM_VEXO_CLEAR_SELECTION, 0, 0);
  EXPECT_EQ(chart_->m_panes[0].m_showSelectRect, 0);
}

}  // namespace
}  // namespace history_test
