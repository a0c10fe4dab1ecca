// What the SDL2 display shares with the desktop on a real X server: the pointer shape the X
// server shows for each system cursor and for a colour cursor (read back with XFixes), the
// clipboard in both directions (xclip as the other program) and asked only after it changed,
// and a save dialog whose name is typed with xdotool.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

#include "platform/display/sdl_display.h"
#include "platform/display/xvfb/xvfb_session.h"
#include "platform/gdi/icon.h"
#include "platform/kernel/global_memory.h"
#include "platform/shell/file_dialog.h"
#include "platform/text/text.h"
#include "platform/user/clipboard.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "testing/support.h"

namespace {

using vexo::xvfb::pump_until;
using vexo::xvfb::xdotool;

using vexo::xvfb::ShownCursor;
using vexo::xvfb::shown_cursor;

class SdlDesktop : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(vexo::xvfb::open_display()); }
  void TearDown() override {
    for (HWND w : windows_) DestroyWindow(w);
    vexo::xvfb::settle();
  }
  HWND window(const std::u16string& title, const RECT& r) {
    HWND w = vexo::xvfb::make_logging_window(title, WS_POPUP | WS_VISIBLE, r, RGB(120, 120, 160));
    windows_.push_back(w);
    return w;
  }

 private:
  std::vector<HWND> windows_;
};

TEST_F(SdlDesktop, SystemCursorsShowAsTheDesktopsCursorsOfTheirKind) {
  window(u"vexo cursors", RECT{100, 100, 300, 250});
  vexo::xvfb::settle();
  ASSERT_TRUE(xdotool({"mousemove", "150", "150"}));
  // The desktop's own picture of each kind, set through SDL directly.
  const std::vector<SDL_SystemCursor> kinds = {SDL_SYSTEM_CURSOR_ARROW,  SDL_SYSTEM_CURSOR_IBEAM,
                                               SDL_SYSTEM_CURSOR_HAND,   SDL_SYSTEM_CURSOR_SIZEWE,
                                               SDL_SYSTEM_CURSOR_SIZENS, SDL_SYSTEM_CURSOR_SIZENWSE,
                                               SDL_SYSTEM_CURSOR_SIZENESW, SDL_SYSTEM_CURSOR_CROSSHAIR};
  std::map<SDL_SystemCursor, ShownCursor> desktop;
  std::vector<SDL_Cursor*> made;
  for (SDL_SystemCursor kind : kinds) {
    made.push_back(SDL_CreateSystemCursor(kind));
    SDL_SetCursor(made.back());
    desktop[kind] = shown_cursor();
    ASSERT_GT(desktop[kind].width, 0);
  }
  for (size_t i = 0; i < kinds.size(); ++i) {
    for (size_t j = i + 1; j < kinds.size(); ++j) ASSERT_FALSE(desktop[kinds[i]] == desktop[kinds[j]]) << i << " " << j;
  }
  const struct {
    LPCWSTR idc;
    SDL_SystemCursor kind;
  } cases[] = {
      {IDC_ARROW, SDL_SYSTEM_CURSOR_ARROW},   {IDC_IBEAM, SDL_SYSTEM_CURSOR_IBEAM},
      {IDC_HAND, SDL_SYSTEM_CURSOR_HAND},     {IDC_SIZEWE, SDL_SYSTEM_CURSOR_SIZEWE},
      {IDC_SIZENS, SDL_SYSTEM_CURSOR_SIZENS}, {IDC_SIZENWSE, SDL_SYSTEM_CURSOR_SIZENWSE},
      {IDC_SIZENESW, SDL_SYSTEM_CURSOR_SIZENESW},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(reinterpret_cast<uintptr_t>(c.idc)));
    SetCursor(nullptr);  // no pointer shape first, so each case changes what shows
    ASSERT_FALSE(shown_cursor() == desktop[c.kind]);
    SetCursor(LoadCursorW(nullptr, c.idc));
    EXPECT_EQ(shown_cursor(), desktop[c.kind]);
  }
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  vexo::xvfb::settle();
  for (SDL_Cursor* cursor : made) SDL_FreeCursor(cursor);
}

TEST_F(SdlDesktop, AColourCursorShowsItsOwnPixelsAndHotSpot) {
  window(u"vexo colour cursor", RECT{100, 100, 300, 250});
  vexo::xvfb::settle();
  ASSERT_TRUE(xdotool({"mousemove", "150", "150"}));
  // A 32 x 32 cursor file written by PIL (an icon file turned into a cursor file: type 2 and
  // the hot spot 5, 7 in the entry): opaque quarters of four colours, a transparent border.
  vexo::testing::TempDir dir;
  const std::string path = dir.file("quarters.cur");
  const auto r = vexo::testing::run_python(R"(
import io, struct, sys
from PIL import Image
im = Image.new('RGBA', (32, 32), (0, 0, 0, 0))
colours = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)]
for y in range(2, 30):
    for x in range(2, 30):
        im.putpixel((x, y), colours[(y >= 16) * 2 + (x >= 16)] + (255,))
buf = io.BytesIO()
im.save(buf, format='ICO', sizes=[(32, 32)])
data = bytearray(buf.getvalue())
struct.pack_into('<H', data, 2, 2)
struct.pack_into('<HH', data, 6 + 4, 5, 7)
open(sys.argv[1], 'wb').write(data)
)", {path});
  ASSERT_EQ(r.exit_code, 0);
  HCURSOR cursor = static_cast<HCURSOR>(LoadImageW(nullptr, vexo::utf8_to_u16(path)->c_str(), IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE));
  ASSERT_NE(cursor, nullptr);
  SetCursor(cursor);
  const ShownCursor shown = shown_cursor();
  ASSERT_EQ(shown.width, 32);
  ASSERT_EQ(shown.height, 32);
  EXPECT_EQ(shown.xhot, 5);
  EXPECT_EQ(shown.yhot, 7);
  const uint32_t colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
  int wrong = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const bool inside = x >= 2 && x < 30 && y >= 2 && y < 30;
      const uint32_t want = inside ? colours[(y >= 16) * 2 + (x >= 16)] : 0;
      if (shown.pixels[static_cast<size_t>(y) * 32 + x] != want) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  vexo::xvfb::settle();
  DestroyCursor(cursor);
}

// Runs a program on another thread while this thread pumps its messages (the display answers
// the X server's requests for our clipboard text meanwhile).
vexo::testing::RunResult run_pumping(const std::vector<std::string>& argv) {
  std::atomic<bool> done{false};
  vexo::testing::RunResult result;
  std::thread runner([&] {
    result = vexo::testing::run(argv);
    done = true;
  });
  pump_until([&] { return done.load(); });
  runner.join();
  return result;
}

// Another program copies `text` (xclip stays behind to serve it until another program takes the
// clipboard); returns once the desktop's clipboard holds it (xclip takes it once it has gone to
// the background).
bool desktop_copies(const std::string& text) {
  const vexo::testing::RunResult copied = vexo::testing::run(
      {"/bin/sh", "-c", "printf '%s' '" + text + "' | /usr/bin/xclip -i -selection clipboard >/dev/null 2>&1"});
  if (copied.exit_code != 0) return false;
  for (int i = 0; i < 100; ++i) {
    if (run_pumping({"/usr/bin/xclip", "-o", "-selection", "clipboard"}).out == text) return true;
  }
  return false;
}

TEST_F(SdlDesktop, ClipboardTextCrossesToAndFromTheDesktop) {
  HWND w = window(u"vexo clipboard", RECT{100, 100, 300, 250});
  vexo::xvfb::settle();

  // Ours to the desktop: another program pastes what we copied.
  ASSERT_TRUE(OpenClipboard(w));
  ASSERT_TRUE(EmptyClipboard());
  ASSERT_TRUE(SetClipboardData(CF_UNICODETEXT, vexo::global_from_text(u"委托 600000 12.50")));
  ASSERT_TRUE(CloseClipboard());
  vexo::testing::RunResult pasted = run_pumping({"/usr/bin/xclip", "-o", "-selection", "clipboard"});
  EXPECT_EQ(pasted.exit_code, 0);
  EXPECT_EQ(pasted.out, "委托 600000 12.50");
  ASSERT_TRUE(OpenClipboard(w));
  EXPECT_EQ(vexo::global_text(GetClipboardData(CF_UNICODETEXT)), u"委托 600000 12.50") << "our own text is not taken back";
  EXPECT_EQ(GetClipboardOwner(), w);
  CloseClipboard();

  // The desktop's to us: text another program copied replaces ours when the clipboard opens.
  ASSERT_TRUE(desktop_copies("行情 abc"));
  ASSERT_TRUE(OpenClipboard(w));
  HANDLE block = GetClipboardData(CF_UNICODETEXT);
  EXPECT_EQ(vexo::global_text(block), u"行情 abc");
  EXPECT_EQ(GetClipboardOwner(), nullptr);
  CloseClipboard();
  ASSERT_TRUE(OpenClipboard(w));
  EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), block) << "unchanged text is not taken again";
  // Taking the clipboard back ends the xclip left serving.
  EmptyClipboard();
  SetClipboardData(CF_UNICODETEXT, vexo::global_from_text(u"end"));
  CloseClipboard();
  vexo::xvfb::settle();
}

TEST_F(SdlDesktop, TheDesktopsClipboardIsAskedOnlyAfterItChanged) {
  HWND w = window(u"vexo clipboard reads", RECT{100, 100, 300, 250});
  vexo::xvfb::settle();
  // Opening the clipboard, asking for a format and reading it, as an edit's paste does.
  const auto read_often = [&](const std::u16string& want) {
    for (int i = 0; i < 100; ++i) {
      ASSERT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT)) << "read " << i;
      ASSERT_TRUE(OpenClipboard(w));
      const std::optional<std::u16string> text = vexo::global_text(GetClipboardData(CF_UNICODETEXT));
      CloseClipboard();
      ASSERT_EQ(text, want) << "read " << i;
    }
  };

  // A change SDL reports: another program takes the clipboard from us.
  ASSERT_TRUE(OpenClipboard(w));
  EmptyClipboard();
  SetClipboardData(CF_UNICODETEXT, vexo::global_from_text(u"ours"));
  CloseClipboard();
  ASSERT_TRUE(desktop_copies("行情 one"));
  uint64_t reads = vexo::display::desktop_clipboard_reads();
  read_often(u"行情 one");
  EXPECT_EQ(vexo::display::desktop_clipboard_reads(), reads + 1) << "asked once for the new text";

  // A change SDL does not report: a program takes the clipboard from another program.
  ASSERT_TRUE(desktop_copies("行情 two"));
  reads = vexo::display::desktop_clipboard_reads();
  read_often(u"行情 two");
  EXPECT_EQ(vexo::display::desktop_clipboard_reads(), reads + 1) << "asked once for the new text";

  // Taking the clipboard back ends the xclip left serving.
  ASSERT_TRUE(OpenClipboard(w));
  EmptyClipboard();
  SetClipboardData(CF_UNICODETEXT, vexo::global_from_text(u"end"));
  CloseClipboard();
  vexo::xvfb::settle();
}

TEST_F(SdlDesktop, SaveDialogTakesANameTypedIntoIt) {
  vexo::testing::TempDir dir;
  const std::u16string folder = *vexo::utf8_to_u16(dir.path());
  // The user: waits for the dialog, clicks its label (the desktop's keyboard goes to it, the
  // proposed name stays selected), types a name over it and presses Return.
  std::atomic<bool> typed{false};
  std::thread user([&] {
    HWND dialog = nullptr;
    for (int i = 0; i < 1500 && !dialog; ++i) {
      HWND found = FindWindowW(WC_DIALOG, u"导出持仓");
      if (found && IsWindowVisible(found)) dialog = found;
      if (!dialog) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!dialog) return;
    RECT r;
    HWND label = GetWindow(GetDlgItem(dialog, 1152), GW_HWNDPREV);
    GetWindowRect(label, &r);
    typed = xdotool({"mousemove", std::to_string(r.left + 3), std::to_string((r.top + r.bottom) / 2), "click", "1"}) &&
            xdotool({"type", "--delay", "20", "report"}) && xdotool({"key", "Return"});
  });
  WCHAR file[MAX_PATH] = u"持仓";
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFilter = u"csv文件(*.csv)\0*.csv\0\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrInitialDir = folder.c_str();
  ofn.lpstrTitle = u"导出持仓";
  ofn.lpstrDefExt = u"csv";
  ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  const BOOL saved = GetSaveFileNameW(&ofn);
  user.join();
  ASSERT_TRUE(typed);
  ASSERT_TRUE(saved);
  EXPECT_EQ(std::u16string(file), folder + u"/report.csv");
}

}  // namespace
