// The save and folder dialogs answered by the dialog hook: what the hook is shown, the default
// extension, cancelling, and a buffer too small for the answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/shell/file_dialog.h"
#include "platform/window/messagebox.h"

namespace {

using vexo::FileDialogRequest;

// Installs a hook that keeps the last request and answers `answer`; removes it at the end.
class HookedDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    vexo::set_file_dialog_hook([this](const FileDialogRequest& request) {
      seen_ = request;
      ++calls_;
      return answer_;
    });
  }
  void TearDown() override { vexo::set_file_dialog_hook(nullptr); }

  std::optional<std::u16string> answer_;
  FileDialogRequest seen_;
  int calls_ = 0;
};

TEST_F(HookedDialogs, SaveDialogAddsTheDefaultExtension) {
  struct Case {
    std::u16string chosen;
    const char16_t* default_extension;
    std::u16string path;
    WORD name_at;
    WORD extension_at;
  };
  const Case cases[] = {
      {u"/home/u/持仓", u"*.csv", u"/home/u/持仓.csv", 8, 11},
      {u"/home/u/report.txt", u"*.csv", u"/home/u/report.txt", 8, 15},
      {u"/home/u.v/report", u"csv", u"/home/u.v/report.csv", 10, 17},
      {u"/home/u/report", u".csv", u"/home/u/report.csv", 8, 15},
      {u"/home/u/report", nullptr, u"/home/u/report", 8, 14},  // no extension: the terminator's offset
  };
  for (const Case& c : cases) {
    answer_ = c.chosen;
    WCHAR file[MAX_PATH] = u"proposed.csv";
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = u"csv文件(*.csv)\0*.csv\0\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrDefExt = c.default_extension;
    ofn.Flags = OFN_HIDEREADONLY;
    ASSERT_TRUE(GetSaveFileNameW(&ofn));
    EXPECT_EQ(std::u16string(file), c.path);
    EXPECT_EQ(ofn.nFileOffset, c.name_at);
    EXPECT_EQ(ofn.nFileExtension, c.extension_at);
  }
  EXPECT_EQ(seen_.kind, vexo::FileDialogKind::save);
  EXPECT_EQ(seen_.file_name, u"proposed.csv");
  EXPECT_EQ(seen_.filters, (std::vector<std::pair<std::u16string, std::u16string>>{{u"csv文件(*.csv)", u"*.csv"}}));
  EXPECT_EQ(seen_.flags, OFN_HIDEREADONLY);
}

TEST_F(HookedDialogs, CancelAndShortBuffersFail) {
  WCHAR file[8] = u"a.csv";
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFile = file;
  ofn.nMaxFile = 8;
  answer_.reset();
  EXPECT_FALSE(GetSaveFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(std::u16string(file), u"a.csv");  // untouched

  answer_ = u"/tmp/a-long-name.csv";
  EXPECT_FALSE(GetSaveFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
  EXPECT_EQ(file[0], 21);  // the characters needed, terminator included

  ofn.lStructSize = 12;
  EXPECT_FALSE(GetSaveFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);

  vexo::set_file_dialog_hook(nullptr);  // nobody to answer: cancelled
  ofn.lStructSize = sizeof ofn;
  EXPECT_FALSE(GetSaveFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(HookedDialogs, FrameworkFileDialogTakesTheBarSeparatedFilter) {
  answer_ = u"/home/u/资金流水";
  CFileDialog dialog(FALSE, u"*.csv", u"资金_20240102.csv", OFN_HIDEREADONLY, u"csv文件(*.csv)|*.csv||");
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetPathName(), u"/home/u/资金流水.csv");
  EXPECT_EQ(dialog.GetFileName(), u"资金流水.csv");
  EXPECT_EQ(dialog.GetFileExt(), u"csv");
  EXPECT_EQ(seen_.file_name, u"资金_20240102.csv");
  EXPECT_EQ(seen_.default_extension, u"csv");
  EXPECT_EQ(seen_.filters, (std::vector<std::pair<std::u16string, std::u16string>>{{u"csv文件(*.csv)", u"*.csv"}}));

  answer_.reset();
  CFileDialog cancelled(FALSE, u"*.csv", u"x.csv", OFN_HIDEREADONLY, u"csv文件(*.csv)|*.csv||");
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
}

TEST_F(HookedDialogs, FolderBrowserHandsBackAnItemList) {
  answer_ = u"/srv/安装/Mervane";
  WCHAR display[MAX_PATH] = {};
  BROWSEINFOW info{};
  info.pszDisplayName = display;
  info.lpszTitle = u"请选择文件夹";
  info.ulFlags = BIF_NEWDIALOGSTYLE | BIF_EDITBOX;
  PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&info);
  ASSERT_NE(list, nullptr);
  WCHAR path[MAX_PATH];
  ASSERT_TRUE(SHGetPathFromIDListW(list, path));
  EXPECT_EQ(std::u16string(path), u"/srv/安装/Mervane");
  EXPECT_EQ(std::u16string(display), u"Mervane");
  CoTaskMemFree(list);
  EXPECT_EQ(seen_.kind, vexo::FileDialogKind::folder);
  EXPECT_EQ(seen_.title, u"请选择文件夹");
  EXPECT_EQ(seen_.flags, BIF_NEWDIALOGSTYLE | BIF_EDITBOX);

  answer_.reset();
  EXPECT_EQ(SHBrowseForFolderW(&info), nullptr);
  answer_ = u"/" + std::u16string(MAX_PATH, u'x');  // longer than a path buffer
  EXPECT_EQ(SHBrowseForFolderW(&info), nullptr);
  EXPECT_FALSE(SHGetPathFromIDListW(nullptr, path));
  EXPECT_EQ(calls_, 3);
}

}  // namespace
