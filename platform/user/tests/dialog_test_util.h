// Shared pieces of the tests of dialogs, controls, menus and tooltips: the program's resource
// folder for template files, a fixture with the common controls registered, running a function
// on a worker thread while the calling thread pumps its messages, and PNG copies of what a test
// shows, for a developer to look at (in $VEXO_TEST_PNG_DIR when set).
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <sys/stat.h>

#include "platform/text/text.h"
#include "platform/user/tests/user_test_util.h"

namespace dialog_test {

// res/<program> beside the test program: where numbered resources of a null instance live.
inline std::string resource_folder() {
  char self[4096] = {};
  if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return {};
  const std::string exe(self);
  const std::string res = exe.substr(0, exe.rfind('/')) + "/res";
  ::mkdir(res.c_str(), 0755);
  const std::string folder = res + "/" + exe.substr(exe.rfind('/') + 1);
  ::mkdir(folder.c_str(), 0755);
  return folder;
}

// Writes a resource file of the test program (for instance "6011.dlg"); removed by the owner.
class ResourceFile {
 public:
  ResourceFile(const std::string& name, const std::string& text) : path_(resource_folder() + "/" + name) {
    FILE* f = std::fopen(path_.c_str(), "wb");
    if (f) {
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
  }
  ~ResourceFile() { ::unlink(path_.c_str()); }
  ResourceFile(const ResourceFile&) = delete;
  ResourceFile& operator=(const ResourceFile&) = delete;

 private:
  std::string path_;
};

// Saves a window's picture for a developer to look at; returns the path.
inline std::string save_png(HWND hwnd, const std::string& name) {
  const char* dir = std::getenv("VEXO_TEST_PNG_DIR");
  const std::string path = std::string(dir && *dir ? dir : "/tmp") + "/" + name + ".png";
  vexo::testing::save_window_png(hwnd, *vexo::utf8_to_u16(path));
  return path;
}

// Runs `work` on a new thread while this thread dispatches its messages (sent ones included),
// and returns when the work is done.
inline void run_on_worker(const std::function<void()>& work) {
  auto* fn = new std::function<void()>(work);
  HANDLE thread = CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
    auto* f = static_cast<std::function<void()>*>(p);
    (*f)();
    delete f;
    return 0;
  }, fn, 0, nullptr);
  while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
    vexo::testing::run_until_idle();
  }
  CloseHandle(thread);
}

class DialogTest : public user_test::UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    InitCommonControls();
  }
  void TearDown() override {
    vexo::testing::set_dialog_hook({});
    UserTest::TearDown();
  }
};

// The centre of a window's rectangle on the screen.
inline POINT centre_of(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

inline void click_at(POINT p) { vexo::testing::inject_click(p.x, p.y); }

}  // namespace dialog_test
