// Shared pieces of the window tests: a message log and a class that records what it receives.
#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/window/window.h"

namespace window_test {

struct Entry {
  HWND hwnd;
  UINT msg;
  WPARAM w;
  LPARAM l;
};

// Messages received by windows of the recording class, in order (any thread).
class Log {
 public:
  static Log& get() {
    static Log log;
    return log;
  }
  void add(const Entry& e) {
    std::lock_guard<std::mutex> lock(mu_);
    entries_.push_back(e);
  }
  std::vector<Entry> take() {
    std::lock_guard<std::mutex> lock(mu_);
    return std::move(entries_);
  }
  // The messages of one window, in order, skipping those not in `keep` when it is non-empty.
  std::vector<UINT> of(HWND h, std::vector<UINT> keep = {}) {
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<UINT> out;
    for (const Entry& e : entries_) {
      if (e.hwnd != h) continue;
      if (keep.empty() || std::find(keep.begin(), keep.end(), e.msg) != keep.end()) out.push_back(e.msg);
    }
    return out;
  }

 private:
  std::mutex mu_;
  std::vector<Entry> entries_;
};

inline LRESULT CALLBACK recording_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  Log::get().add({h, msg, w, l});
  return DefWindowProcW(h, msg, w, l);
}

// Registers the recording class once per process and returns its name.
inline LPCWSTR recording_class() {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = recording_proc;
    wc.cbWndExtra = 16;
    wc.lpszClassName = u"VexoRecording";
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  return u"VexoRecording";
}

inline HWND make_window(HWND parent = nullptr, DWORD style = 0, LPCWSTR title = u"",
                        LPVOID param = nullptr) {
  return CreateWindowExW(0, recording_class(), title, style, 0, 0, 100, 50, parent, nullptr,
                         nullptr, param);
}

}  // namespace window_test
