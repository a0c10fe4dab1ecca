// The file and folder dialogs as a user sees them when no hook answers: a modal dialog with the
// path in an edit box, driven here through the dialog hook on a display that shows dialogs. What
// the user accepts is checked before the dialog closes, a refusal saying why in a message box.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "platform/com/com.h"
#include "platform/shell/file_dialog.h"
#include "platform/testing/test_text.h"
#include "platform/user/tests/dialog_test_util.h"
#include "platform/window/messagebox.h"
#include "testing/support.h"

namespace {

using dialog_test::DialogTest;

constexpr int kPathId = 1152;

using vexo::testing::u16;

std::u16string window_text(HWND hwnd) {
  WCHAR text[1024] = {};
  GetWindowTextW(hwnd, text, 1024);
  return text;
}

// The text of the first Static of a message box that says something (the message).
std::u16string box_message(HWND box) {
  std::u16string message;
  for (HWND c = GetWindow(box, GW_CHILD); c && message.empty(); c = GetWindow(c, GW_HWNDNEXT)) {
    if (GetDlgCtrlID(c) == 0xFFFF) message = window_text(c);
  }
  return message;
}

class FileDialogWindow : public dialog_test::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    vexo::set_file_dialog_hook(nullptr);
    vexo::set_message_boxes_shown(true);
    ::mkdir(dir_.file("sub").c_str(), 0755);
    FILE* f = std::fopen(dir_.file("old.csv").c_str(), "wb");
    std::fclose(f);
  }
  void TearDown() override {
    vexo::set_message_boxes_shown(false);
    DialogTest::TearDown();
  }

  // Runs the hook's steps: the first on the file dialog, each next on the next modal dialog
  // (the message boxes the file dialog opens). Records the boxes' messages.
  void drive(std::vector<std::function<void(HWND)>> steps) {
    steps_ = std::move(steps);
    vexo::testing::set_dialog_hook([this](HWND dialog) {
      if (dialogs_.empty()) {
        const HWND edit = GetDlgItem(dialog, kPathId);
        shown_path_ = window_text(edit);
        caption_ = window_text(dialog);
        vexo::testing::run_until_idle();
        dialog_test::save_png(dialog, "file_dialog_" + std::to_string(GetDlgItem(dialog, 1090) ? 1 : 0));
      } else {
        messages_.push_back(box_message(dialog));
      }
      dialogs_.push_back(dialog);
      const size_t step = dialogs_.size() - 1;
      if (step < steps_.size()) steps_[step](dialog);
    });
  }

  std::optional<std::u16string> save(const char16_t* name, DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT) {
    WCHAR file[MAX_PATH] = {};
    std::char_traits<char16_t>::copy(file, name, std::char_traits<char16_t>::length(name) + 1);
    const std::u16string folder = u16(dir_.path());
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = u"csv文件(*.csv)\0*.csv\0\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrInitialDir = folder.c_str();
    ofn.lpstrDefExt = u"csv";
    ofn.Flags = flags;
    if (!GetSaveFileNameW(&ofn)) return std::nullopt;
    return std::u16string(file);
  }

  static std::function<void(HWND)> type_and_enter(const std::u16string& text) {
    return [text](HWND dialog) {
      SetDlgItemTextW(dialog, kPathId, text.c_str());
      vexo::testing::inject_key(VK_RETURN);
    };
  }
  static std::function<void(HWND)> press(int key) {
    return [key](HWND) { vexo::testing::inject_key(static_cast<UINT>(key)); };
  }
  // Answers a box with `key` and then presses `then` in the dialog below it.
  static std::function<void(HWND)> press_then(int key, int then) {
    return [key, then](HWND) {
      vexo::testing::inject_key(static_cast<UINT>(key));
      vexo::testing::inject_key(static_cast<UINT>(then));
    };
  }
  // Answers a Yes/No box with a click on `button`, then presses `then` (0: nothing) below it.
  static std::function<void(HWND)> click_then(int button, int then) {
    return [button, then](HWND box) {
      dialog_test::click_at(dialog_test::centre_of(GetDlgItem(box, button)));
      if (then) vexo::testing::inject_key(static_cast<UINT>(then));
    };
  }

  vexo::testing::TempDir dir_;
  std::vector<std::function<void(HWND)>> steps_;
  std::vector<HWND> dialogs_;
  std::vector<std::u16string> messages_;
  std::u16string shown_path_;
  std::u16string caption_;
};

TEST_F(FileDialogWindow, SaveDialogTakesWhatTheUserAcceptsAndRefusesWhatCannotBeSaved) {
  const std::u16string folder = u16(dir_.path());
  struct Case {
    const char* what;
    std::vector<std::function<void(HWND)>> steps;
    std::optional<std::u16string> result;
    std::vector<std::u16string> messages;  // the start of each refusal's message
  } cases[] = {
      {"Enter takes the proposed name in the initial folder, with the default extension",
       {press(VK_RETURN)}, folder + u"/持仓", {}},
      {"a relative name lands in the initial folder", {type_and_enter(u"sub/报表")}, folder + u"/sub/报表.csv", {}},
      {"an absolute name keeps its own folder and extension", {type_and_enter(folder + u"/sub/a.txt")},
       folder + u"/sub/a.txt", {}},
      {"a missing folder is refused and the dialog stays", {type_and_enter(u"none/a"), press_then(VK_RETURN, VK_ESCAPE)},
       std::nullopt, {folder + u"/none/a.csv\n路径不存在。"}},
      {"a folder is not a file name", {type_and_enter(u"sub/"), press_then(VK_RETURN, VK_ESCAPE)}, std::nullopt,
       {u"请输入文件名。"}},
      {"an existing file asks first; No keeps the dialog", {type_and_enter(u"old"), click_then(IDNO, VK_ESCAPE)},
       std::nullopt, {u"old.csv 已存在。"}},
      {"Yes replaces it", {type_and_enter(u"old"), click_then(IDYES, 0)}, folder + u"/old.csv",
       {u"old.csv 已存在。"}},
      {"Escape cancels", {press(VK_ESCAPE)}, std::nullopt, {}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    dialogs_.clear();
    messages_.clear();
    drive(c.steps);
    std::optional<std::u16string> result = save(u"持仓");
    // The default extension of an accepted name without one.
    if (c.result && c.result->find(u'.') == std::u16string::npos) *c.result += u".csv";
    EXPECT_EQ(result, c.result);
    ASSERT_EQ(messages_.size(), c.messages.size());
    for (size_t i = 0; i < c.messages.size(); ++i) {
      EXPECT_EQ(messages_[i].substr(0, c.messages[i].size()), c.messages[i]);
    }
    EXPECT_EQ(shown_path_, folder + u"/持仓");
    EXPECT_EQ(caption_, u"另存为");
  }
}

TEST_F(FileDialogWindow, WithoutOverwritePromptAnExistingFileIsTakenAtOnce) {
  drive({type_and_enter(u"old.csv")});
  EXPECT_EQ(save(u"", OFN_HIDEREADONLY), u16(dir_.file("old.csv")));
  EXPECT_EQ(dialogs_.size(), 1u);
}

TEST_F(FileDialogWindow, OpenDialogWantsAnExistingFile) {
  const std::u16string folder = u16(dir_.path());
  CFileDialog open(TRUE, u"csv", nullptr, OFN_HIDEREADONLY, u"csv文件(*.csv)|*.csv||");
  open.m_ofn.lpstrInitialDir = folder.c_str();
  drive({type_and_enter(u"new.csv"), press_then(VK_RETURN, VK_ESCAPE)});
  EXPECT_EQ(open.DoModal(), IDCANCEL) << "Escape after the refusal";
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], u"new.csv\n找不到文件。\n请检查文件名是否正确。");
  EXPECT_EQ(caption_, u"打开");

  dialogs_.clear();
  messages_.clear();
  drive({type_and_enter(u"old")});
  ASSERT_EQ(open.DoModal(), IDOK);
  EXPECT_EQ(open.GetPathName(), folder + u"/old.csv");
}

TEST_F(FileDialogWindow, FolderDialogShowsItsTitleAndTakesAFolder) {
  const std::u16string folder = u16(dir_.path());
  struct Case {
    const char* what;
    std::vector<std::function<void(HWND)>> steps;
    std::optional<std::u16string> result;
    size_t refusals;
  } cases[] = {
      {"an existing folder", {type_and_enter(folder + u"/sub")}, folder + u"/sub", 0},
      {"a folder still to be made", {type_and_enter(folder + u"/新建/x")}, folder + u"/新建/x", 0},
      {"a file is refused", {type_and_enter(folder + u"/old.csv"), press_then(VK_RETURN, VK_ESCAPE)}, std::nullopt, 1},
      {"Escape cancels", {press(VK_ESCAPE)}, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dialogs_.clear();
    messages_.clear();
    std::u16string title_shown;
    std::vector<std::function<void(HWND)>> steps = c.steps;
    steps[0] = [first = c.steps[0], &title_shown](HWND dialog) {
      title_shown = window_text(GetDlgItem(dialog, 1090));
      first(dialog);
    };
    drive(steps);
    WCHAR name[MAX_PATH] = {};
    BROWSEINFOW info{};
    info.lpszTitle = u"选择安装目录";
    info.pszDisplayName = name;
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_EDITBOX;
    PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&info);
    std::optional<std::u16string> result;
    if (list) {
      WCHAR path[MAX_PATH] = {};
      EXPECT_TRUE(SHGetPathFromIDListW(list, path));
      result = path;
      CoTaskMemFree(list);
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(messages_.size(), c.refusals);
    EXPECT_EQ(title_shown, u"选择安装目录");
    EXPECT_EQ(caption_, u"浏览文件夹");
  }
}

}  // namespace
