// The combo box: items and the current item (insertions and deletions keep it on its row), the
// keys, and the drop-down run as a scripted session: a ticker thread moves the virtual clock
// whenever the UI thread waits (the unrolling's pauses, the loop's waits), and a driver window's
// timer plays the steps inside the nested loop. Hosts that delete the combo mid-loop, messages
// posted or fetched while it runs, WM_QUIT, and the drop-down's heights and placement.
//
// The "combos" window (make_control_skin.py), client = screen coordinates:
//   cb (10,10) 120 x 20 read-only       cb_edit (150,10) 120 x 20 editable
// both open "cbdrop": the list cblist 2 from its top and bottom, rows of 20, bar cbbar 12 wide;
// windowheight 200. A drop-down opens under its combo: cb's at (10,30).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/user/activation.h"
#include "platform/user/input.h"
#include "ui/guibase/controls/du_combo_box.h"
#include "ui/guibase/controls/tests/control_test_util.h"
#include "ui/guibase/core/du_scroll.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/tests/guibase_test_util.h"

using guibase_test::Log;

namespace {

constexpr UINT_PTR kStepTimer = 77;
constexpr UINT kStepMs = 10;
constexpr UINT kPosted = WM_APP + 5;

// Steps played one per 10 ms tick of a driver window's timer (inside any loop that dispatches),
// with a thread that advances the virtual clock while the UI thread waits.
class Session {
 public:
  Session(vexo::VirtualClock& clock, std::vector<std::function<void()>> steps) : clock_(clock), steps_(std::move(steps)) {
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = proc;
      wc.lpszClassName = u"VexoComboSessionDriver";
      return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    driver_ = CreateWindowExW(0, u"VexoComboSessionDriver", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(driver_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetTimer(driver_, kStepTimer, kStepMs, nullptr);
    ticker_ = std::thread([this] {
      while (!stop_.load()) {
        if (vexo::timed_wait_count() > 0) clock_.advance(kStepMs);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
  }
  ~Session() {
    stop_.store(true);
    ticker_.join();
    DestroyWindow(driver_);
  }
  bool finished() const { return next_ >= steps_.size(); }
  HWND driver() const { return driver_; }
  // How many kPosted messages the driver window received.
  int posted_seen() const { return posted_seen_; }

 private:
  static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_TIMER && w == kStepTimer) {
      auto* session = reinterpret_cast<Session*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
      if (session != nullptr && !session->finished()) session->steps_[session->next_++]();
      return 0;
    }
    if (msg == kPosted) {
      if (auto* session = reinterpret_cast<Session*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) ++session->posted_seen_;
      return 0;
    }
    return DefWindowProcW(hwnd, msg, w, l);
  }

  vexo::VirtualClock& clock_;
  std::vector<std::function<void()>> steps_;
  size_t next_ = 0;
  HWND driver_ = nullptr;
  std::thread ticker_;
  std::atomic<bool> stop_{false};
  int posted_seen_ = 0;
};

class ComboBox : public control_test::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    attach(u"combos");
    cb_ = control<duComboBox>(u"cb");
    events();
  }
  void fill(int n) {
    for (int i = 0; i < n; ++i) cb_->AddString((u"item" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10))).c_str(), nullptr);
  }
  // The combo's change and selection events since the last call.
  Log changes() {
    Log out;
    for (const std::string& e : events()) {
      if (e.rfind("cb ", 0) == 0 && (e.find(" 38 ") != std::string::npos || e.find(" 16 ") != std::string::npos)) out.push_back(e);
    }
    return out;
  }
  // Opens cb's drop-down with a press and plays `steps` inside its loop; the press returns when
  // the loop has ended.
  // Returns how many kPosted messages the session's driver window received.
  int open_with(std::vector<std::function<void(HWND driver)>> steps) {
    std::vector<std::function<void()>> bound;
    Session* current = nullptr;
    for (auto& step : steps) bound.push_back([&current, step] { step(current->driver()); });
    Session session(clock_, std::move(bound));
    current = &session;
    press(60, 20);
    release(60, 20);
    settle();
    EXPECT_TRUE(session.finished());
    return session.posted_seen();
  }
  // cb's open drop-down (its own field: FindWindow would also see other test processes' windows).
  HWND drop_down() { return Plugin_IsValid(cb_) != 0 ? cb_->drop_down() : nullptr; }
  duComboBox* cb_ = nullptr;
};

TEST_F(ComboBox, ItemsAndTheCurrentItem) {
  EXPECT_EQ(cb_->AddString(u"a", nullptr), 1) << "the new count";
  cb_->AddString(u"b", nullptr);
  cb_->AddString(u"c", nullptr);
  EXPECT_EQ(cb_->GetItemIconX(0), static_cast<int>(0xEFFFFFFF));
  EXPECT_EQ(cb_->GetItemIconX(7), static_cast<int>(0xEFFFFFFF));
  cb_->SetCurSel(1);
  EXPECT_EQ(std::u16string(cb_->GetText()), u"b");
  EXPECT_EQ(changes(), (Log{"cb 38 0 0", "cb 38 0 0"})) << "SetText's, no selection change";
  cb_->SetCurSel(1);
  EXPECT_EQ(changes(), Log{}) << "the current index again changes nothing";
  struct Step {
    std::function<int()> act;
    int result;
    int cur_sel;
    const char* why;
  } steps[] = {
      {[&] { return cb_->InsertItem(0, u"z", nullptr); }, 1, 2, "a row before it moves it down"},
      {[&] { return cb_->InsertItem(4, u"end", nullptr); }, 1, 2, "after it: unchanged"},
      {[&] { return cb_->InsertItem(6, u"x", nullptr); }, 0, 2, "count + 1 refused"},
      {[&] { return cb_->DeleteItem(0); }, 1, 1, "a row before it goes: moves up"},
      {[&] { return cb_->DeleteItem(1); }, 1, -1, "its own row goes: none"},
      {[&] { return cb_->DeleteItem(9); }, 0, -1, "out of range"},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(s.act(), s.result) << s.why;
    EXPECT_EQ(cb_->GetCurSel(), s.cur_sel) << s.why;
  }
  EXPECT_EQ(cb_->FindString(u"c"), 1);
  EXPECT_EQ(cb_->FindString(u"C"), -1);
  EXPECT_EQ(cb_->FindString(nullptr), -1);
  EXPECT_EQ(cb_->SelectString(u"end"), 2);
  EXPECT_EQ(std::u16string(cb_->GetText()), u"end");
  cb_->SetItemData(2, 99);
  EXPECT_EQ(cb_->GetItemData(2), 99);
  cb_->ResetContent();
  EXPECT_EQ(cb_->GetCount(), 0);
  EXPECT_EQ(cb_->GetCurSel(), -1);
  EXPECT_EQ(std::u16string(cb_->GetText()), u"");
}

TEST_F(ComboBox, UpAndDownStepTheItem) {
  auto* edit = control<duComboBox>(u"cb_edit");
  Plugin_SetFocus(edit, 1);
  settle();
  key(VK_DOWN);
  EXPECT_EQ(edit->GetCurSel(), -1) << "no items: nothing";
  edit->AddString(u"a", nullptr);
  edit->AddString(u"b", nullptr);
  events();
  key(VK_UP);
  key(VK_UP);
  key(VK_DOWN);
  key(VK_DOWN);
  Log selections;
  for (const std::string& e : events()) {
    if (e.find(" 16 ") != std::string::npos) selections.push_back(e);
  }
  EXPECT_EQ(selections, (Log{"cb_edit 16 0 0", "cb_edit 16 0 0", "cb_edit 16 1 0", "cb_edit 16 1 0"}))
      << "sent even when the index stays";
  EXPECT_EQ(std::u16string(edit->GetText()), u"b");
}

TEST_F(ComboBox, DropDownHeights) {
  fill(3);
  EXPECT_EQ(cb_->DropDownHeight(), 64) << "2 + 2 + 3 x 20";
  fill(17);
  EXPECT_EQ(cb_->DropDownHeight(), 200) << "windowheight";
}

TEST_F(ComboBox, AClickOnARowChoosesIt) {
  fill(3);
  RECT shown{};
  open_with({[&](HWND) { GetWindowRect(drop_down(), &shown); },
             [](HWND) { vexo::testing::inject_mouse(vexo::testing::Mouse::kMove, 40, 82); },
             [](HWND) { vexo::testing::inject_mouse(vexo::testing::Mouse::kLeftDown, 40, 82); }});
  EXPECT_EQ(shown.left, 10);
  EXPECT_EQ(shown.top, 30);
  EXPECT_EQ(shown.right - shown.left, 120);
  EXPECT_EQ(shown.bottom - shown.top, 64);
  EXPECT_EQ(changes(), (Log{"cb 38 0 0", "cb 38 0 0", "cb 16 2 0"}));
  EXPECT_EQ(cb_->GetCurSel(), 2);
  EXPECT_EQ(std::u16string(cb_->GetText()), u"item2");
  EXPECT_EQ(drop_down(), nullptr) << "gone with its loop";
  EXPECT_EQ(cb_->drop_down(), nullptr);
}

TEST_F(ComboBox, TheScrollBarKeepsItOpenAndAClickElsewhereClosesIt) {
  fill(20);
  bool open_after_bar = false;
  open_with({[](HWND) { vexo::testing::inject_click(124, 34 + 5); },  // the bar's up arrow (x 118..130)
             [&](HWND) { open_after_bar = drop_down() != nullptr; },
             [](HWND) { vexo::testing::inject_click(250, 280); }});     // the host's empty client area
  EXPECT_TRUE(open_after_bar);
  EXPECT_EQ(changes(), Log{}) << "closed without a choice";
  EXPECT_EQ(drop_down(), nullptr);
}

TEST_F(ComboBox, MessagesOfTheLoopArriveOnceAndQuitReachesTheOuterLoop) {
  fill(3);
  const int seen = open_with({[](HWND driver) { PostMessageW(driver, kPosted, 0, 0); },
                              [](HWND) { PostQuitMessage(7); }});
  EXPECT_EQ(seen, 1) << "dispatched inside the loop, once";
  MSG msg{};
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "posted again for the outer loop";
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_EQ(drop_down(), nullptr);
  EXPECT_EQ(changes(), Log{});
}

// Another window's activation ends the loop; the message fetched as it ends still reaches its
// window, after the loop.
TEST_F(ComboBox, ActivationElsewhereClosesItAndTheFetchedMessageStillArrives) {
  fill(3);
  HWND other = CreateWindowExW(0, u"VexoComboSessionDriver", u"other", WS_POPUP | WS_VISIBLE, 200, 200, 50, 50,
                               nullptr, nullptr, nullptr, nullptr);
  SetActiveWindow(hwnd_);
  settle();
  const int seen = open_with({[other](HWND driver) {
                                SetActiveWindow(other);
                                PostMessageW(driver, kPosted, 0, 0);
                              }});
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(drop_down(), nullptr);
  EXPECT_EQ(changes(), Log{});
  DestroyWindow(other);
}

// A window with a caption that counts the non-client presses it gets.
int g_caption_presses = 0;
LRESULT CALLBACK captioned_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_NCLBUTTONDOWN) ++g_caption_presses;
  return DefWindowProcW(hwnd, msg, w, l);
}

TEST_F(ComboBox, ANonClientClickClosesItAndStillReachesItsWindow) {
  fill(3);
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = captioned_proc;
    wc.lpszClassName = u"VexoComboCaptioned";
    return RegisterClassW(&wc) != 0;
  }();
  ASSERT_TRUE(registered);
  HWND other = CreateWindowExW(0, u"VexoComboCaptioned", u"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400, 400, 200, 150,
                               nullptr, nullptr, nullptr, nullptr);
  SetActiveWindow(hwnd_);
  settle();
  g_caption_presses = 0;
  RECT frame;
  GetWindowRect(other, &frame);
  open_with({[&frame](HWND) { vexo::testing::inject_click(frame.left + 60, frame.top + 8); }});
  EXPECT_EQ(drop_down(), nullptr);
  EXPECT_EQ(changes(), Log{}) << "closed without a choice";
  EXPECT_EQ(g_caption_presses, 1) << "the caption press reached its window once";
  DestroyWindow(other);
}

TEST_F(ComboBox, AHostDeletingTheComboMidLoopIsSafe) {
  fill(3);
  duComboBox* combo = cb_;
  HWND shown = nullptr;
  open_with({[combo, &shown](HWND) {
    shown = combo->drop_down();
    Plugin_Delete(combo);
  }});
  EXPECT_EQ(Plugin_IsValid(combo), 0);
  EXPECT_NE(shown, nullptr);
  EXPECT_FALSE(IsWindow(shown)) << "the drop-down went with it";
}

}  // namespace
