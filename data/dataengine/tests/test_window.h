// A window on the calling thread for the data engine's tests: its class, named by the test and
// served by the test's window procedure, is registered the first time it is asked for.
#pragma once

#include <mutex>
#include <set>
#include <string>

#include "platform/window/window.h"

namespace vexo::dataengine::test {

// A 1x1 window of the class (registered with `proc` on first use); null when either fails.
inline HWND make_test_window(const char16_t* class_name, WNDPROC proc) {
  static std::mutex mutex;
  static std::set<std::u16string> registered;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (registered.count(class_name) == 0) {
      WNDCLASSW wc{};
      wc.lpfnWndProc = proc;
      wc.lpszClassName = class_name;
      if (RegisterClassW(&wc) == 0) return nullptr;
      registered.insert(class_name);
    }
  }
  return CreateWindowExW(0, class_name, u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace vexo::dataengine::test
