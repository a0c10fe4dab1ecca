#include "terminal/shell/mainframe.h"

#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/common_data.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/finance_data.h"
#include "data/datacache/quote_data.h"
#include "data/datacache/return_data.h"
#include "data/dataengine/collector_queue.h"
#include "link/socketcomm/request_queue.h"
#include "link/socketcomm/socket_worker.h"
#include "link/socketcomm/subscribe_queues.h"
#include "platform/window/window.h"
#include "shared/messages.h"
#include "terminal/shell/logon_answer.h"
#include "terminal/shell/workers.h"

CMainFrame* _mainFrame = nullptr;
HWND _mainFrameWnd = nullptr;

CMainFrame::CMainFrame() {
  // The link's five subscription locks must exist before any window subscribes.
  vexo_initSubscribeLocks();
  m_workers = std::make_unique<WorkerSet>();
}

CMainFrame::~CMainFrame() {
  vexoSocketExit();
  vexoDataCollecterExit();
  if (window_library_exit_) window_library_exit_();
  // Workers that outlive their bounded stop keep the queues and events they share; nothing of
  // theirs is freed here, nor anything they may read.
  const bool workers_ended = StopWorkers() && !m_workerOutlived;
  vexo_deleteSubscribeLocks();
  if (!workers_ended) {
    write_log(u"main frame teardown: a worker is still running, the caches stay");
  } else {
    DeleteCaches();
  }
  delete _logonAnswer;
  _logonAnswer = nullptr;
  if (_mainFrame == this) _mainFrame = nullptr;
}

// The four cache singletons, in the order their users need them gone.
void CMainFrame::DeleteCaches() {
  delete _dataReturn;
  _dataReturn = nullptr;
  delete _dataQuote;
  _dataQuote = nullptr;
  delete _dataFinance;
  _dataFinance = nullptr;
  delete _commonData;
  _commonData = nullptr;
}

bool CMainFrame::StartWorkers() { return m_workers->Start(m_hWnd, vexo::shell::default_pump_io()); }

bool CMainFrame::StopWorkers() {
  const bool ended = m_workers->Stop();
  if (!ended) m_workerOutlived = true;
  return ended;
}

BOOL CMainFrame::OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
  switch (msg) {
    case WM_VEXO_SOCKET_ANSWER:
      *result = OnSocketAnswer(w, l);
      return TRUE;
    case WM_VEXO_ORDER_RETURN:
      *result = OnOrderReturn(w, l);
      return TRUE;
    default:
      return CFrameWnd::OnWndMsg(msg, w, l, result);
  }
}

// Timers 4 to 33: the market (id - 4) has its code table again; its windows hear of it.
void CMainFrame::OnTimer(UINT_PTR id) {
  if (id >= kMarketReadyTimerBase && id < kMarketReadyTimerBase + kFrameMarkets) {
    KillTimer(id);
    PostToWindowTree(m_hWnd, WM_VEXO_MARKET_READY, id - kMarketReadyTimerBase, 0, false);
  }
  CFrameWnd::OnTimer(id);
}

void CMainFrame::Request(uint32_t command, const void* body, uint32_t length) {
  if (request_sink_) {
    request_sink_(command, body, length);
  } else {
    vexoSocketRequest(m_hWnd, command, body, length, 0);
  }
}
