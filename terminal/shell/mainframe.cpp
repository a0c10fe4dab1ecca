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
#include "platform/gdi/icon.h"
#include "platform/window/window.h"
#include "shared/messages.h"
#include "ui/guibase/core/du_plugin.h"
#include "terminal/shell/frame_parts.h"
#include "terminal/shell/frame_state.h"
#include "terminal/shell/logon_answer.h"
#include "terminal/shell/order_test.h"
#include "terminal/shell/workers.h"

CMainFrame* _mainFrame = nullptr;
HWND _mainFrameWnd = nullptr;

CMainFrame::CMainFrame() {
  // The link's five subscription locks must exist before any window subscribes.
  vexo_initSubscribeLocks();
  m_workers = std::make_unique<WorkerSet>();
}

CMainFrame::~CMainFrame() {
  // Nothing may place orders through the frame once it goes.
  StopOrderTest();
  // A link thread left running by its bounded stop still delivers answers and notices, whose
  // receivers read the caches: they stay then, as they do for a worker still running.
  const bool link_ended = vexoSocketExit();
  vexoDataCollecterExit();
  if (window_library_exit_) window_library_exit_();
  // Workers that outlive their bounded stop keep the queues and events they share; nothing of
  // theirs is freed here, nor anything they may read.
  const bool workers_ended = StopWorkers() && !m_workerOutlived;
  vexo_deleteSubscribeLocks();
  if (!link_ended) {
    write_log(u"main frame teardown: the link's thread is still running, the caches stay");
  } else if (!workers_ended) {
    write_log(u"main frame teardown: a worker is still running, the caches stay");
  } else {
    DeleteCaches();
  }
  // The list views' windows went with the frame's; the chart view deleted itself.
  for (CWnd** view : {&m_pPositionView, &m_pTradeView, &m_pOrderView, &m_pQueryView}) {
    delete *view;
    *view = nullptr;
  }
  delete _logonAnswer;
  _logonAnswer = nullptr;
  if (m_trayIcon != nullptr) DestroyIcon(m_trayIcon);
  if (_mainFrame == this) _mainFrame = nullptr;
  if (_panelFrame == m_panelFrame.get()) _panelFrame = nullptr;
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

bool CMainFrame::StartWorkers() {
  vexo::shell::PumpIo io = vexo::shell::default_pump_io();
  if (pump_io_adjust_) pump_io_adjust_(io);
  return m_workers->Start(m_hWnd, std::move(io));
}

bool CMainFrame::StopWorkers() {
  const bool ended = m_workers->Stop();
  if (!ended) m_workerOutlived = true;
  return ended;
}

// The frame's message map (besides the handlers of CWnd's own messages).
BOOL CMainFrame::OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
  switch (msg) {
    case WM_VEXO_SKIN_EVENT:
      *result = OnSkinEvent(reinterpret_cast<duPlugin*>(w), reinterpret_cast<const duNotifyInfo*>(l));
      return TRUE;
    case WM_VEXO_SOCKET_ANSWER:
      *result = OnSocketAnswer(w, l);
      return TRUE;
    case WM_VEXO_RESUBSCRIBE_QUOTES:
      *result = OnResubscribeQuotes(w, l);
      return TRUE;
    case WM_VEXO_STATUS_NOTICE:
      *result = OnStatusNotice(w, l);
      return TRUE;
    case WM_VEXO_MAINFRAME_QUOTE_UPDATE:
      *result = OnMainframeQuoteUpdate(w, l);
      return TRUE;
    case WM_VEXO_RESUBSCRIBE_ORDER_RETURNS:
      *result = OnResubscribeOrderReturns(w, l);
      return TRUE;
    case WM_VEXO_ORDER_RETURN:
      *result = OnOrderReturn(w, l);
      return TRUE;
    case WM_VEXO_RELOGIN_DONE:
      *result = OnReloginDone(w, l);
      return TRUE;
    case WM_VEXO_CHILD_DBLCLK:
      *result = OnListNotify(w, l);
      return TRUE;
    case WM_VEXO_RECONNECT_REQUEST:
      *result = OnReconnectRequest(w, l);
      return TRUE;
    case WM_VEXO_TRAY_NOTIFY:
      *result = OnTrayNotify(w, l);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(w) == kTrayOpenCommand) {
        OnTrayOpen();
        *result = 0;
        return TRUE;
      }
      if (LOWORD(w) == kTrayExitCommand) {
        OnTrayExit();
        *result = 0;
        return TRUE;
      }
      break;
    case WM_VEXO_CODE_CHOSEN:
      *result = OnCodeChosen(w, l);
      return TRUE;
    default:
      break;
  }
  return CFrameWnd::OnWndMsg(msg, w, l, result);
}

void CMainFrame::Request(uint32_t command, const void* body, uint32_t length) {
  if (request_sink_) {
    request_sink_(command, body, length);
  } else {
    vexoSocketRequest(m_hWnd, command, body, length, 0);
  }
}
