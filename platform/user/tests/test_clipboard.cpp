// The clipboard and the global memory blocks it trades in: text handed from one window to
// another, blocks from elsewhere read only up to their size, the opening protocol between
// threads, and the rules that keep a block's address from dangling.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "platform/kernel/errors.h"
#include "platform/user/tests/dialog_test_util.h"

namespace {

using dialog_test::DialogTest;
using user_test::make;

// A block holding exactly `bytes`, without a terminator unless the bytes bring one.
HGLOBAL raw_block(const void* bytes, size_t size) {
  // The caller owns the block until SetClipboardData takes it. The copy is skipped if locking
  // gives no address, and the handle is returned either way.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  void* p = GlobalLock(block);
  if (p) std::memcpy(p, bytes, size);
  GlobalUnlock(block);
  return block;
}

std::optional<std::u16string> read_clipboard(HWND reader) {
  if (!OpenClipboard(reader)) return std::nullopt;
  // The text is copied into a string while the clipboard is still open, because the block stays
  // the clipboard's and must not be freed here. An empty optional means either that opening failed
  // or that there was no text block.
  std::optional<std::u16string> text = vexo::global_text(GetClipboardData(CF_UNICODETEXT));
  CloseClipboard();
  return text;
}

class ClipboardTest : public dialog_test::DialogTest {
 protected:
  // Each test starts from an empty clipboard, so what an earlier test left cannot make a format
  // seem available.
  void SetUp() override {
    DialogTest::SetUp();
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_TRUE(CloseClipboard());
  }
};

TEST_F(ClipboardTest, TextGoesFromOneWindowToAnother) {
  HWND writer = make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND reader = make(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  ASSERT_TRUE(OpenClipboard(writer));
  ASSERT_TRUE(EmptyClipboard());
  HGLOBAL block = vexo::global_from_text(u"系统提示");
  // On success the block belongs to the clipboard. GlobalFree then returns the handle itself,
  // which is its sign of failure; null would mean freed.
  ASSERT_EQ(SetClipboardData(CF_UNICODETEXT, block), block);
  EXPECT_EQ(GlobalFree(block), block) << "the clipboard's block cannot be freed by its old owner";
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ASSERT_TRUE(CloseClipboard());
  // EmptyClipboard gives ownership to the window that opened the clipboard, and closing does not
  // take it away.
  EXPECT_EQ(GetClipboardOwner(), writer);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  // Storing Unicode text does not make CF_TEXT available as well.
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(read_clipboard(reader), u"系统提示");
  EXPECT_EQ(read_clipboard(reader), u"系统提示") << "reading leaves the text there";

  // Pasted into an edit of the other window.
  HWND edit = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 5, 5, 90, 24, reader,
                              nullptr, nullptr, nullptr);
  SendMessageW(edit, WM_PASTE, 0, 0);
  WCHAR text[16];
  GetWindowTextW(edit, text, 16);
  EXPECT_EQ(std::u16string(text), u"系统提示");

  ASSERT_TRUE(OpenClipboard(reader));
  ASSERT_TRUE(EmptyClipboard());
  ASSERT_TRUE(CloseClipboard());
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_EQ(GlobalSize(block), 0u) << "emptying frees the block";
}

TEST_F(ClipboardTest, TextFromElsewhereIsReadOnlyUpToTheBlocksEnd) {
  HWND reader = make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  // The bytes are UTF-16 with the low byte first, and the explicit lengths keep the embedded
  // zeros. Seven bytes hold three whole units, and the odd last byte is dropped.
  struct Case {
    const char* what;
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {"no terminator", std::string("a\0b\0c\0", 6), u"abc"},
      {"an odd last byte", std::string("a\0b\0c\0d", 7), u"abc"},
      {"a terminator inside", std::string("a\0\0\0c\0", 6), u"a"},
      {"empty", std::string(), u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    ASSERT_NE(SetClipboardData(CF_UNICODETEXT, raw_block(c.bytes.data(), c.bytes.size())), nullptr);
    CloseClipboard();
    EXPECT_EQ(read_clipboard(reader), c.text);
    HWND edit = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, 5, 5, 90, 24, reader, nullptr, nullptr, nullptr);
    SendMessageW(edit, WM_PASTE, 0, 0);
    // The '#' makes the empty case count: the buffer equals an empty string only if GetWindowTextW
    // writes its terminator.
    WCHAR text[16] = {u'#'};
    GetWindowTextW(edit, text, 16);
    EXPECT_EQ(std::u16string(text), c.text);
    DestroyWindow(edit);
  }
}

TEST_F(ClipboardTest, OneThreadHasItOpenAtATime) {
  // SetClipboardData fails while the clipboard is closed, so this block stays the test's own and
  // is freed at the end.
  HGLOBAL loose = vexo::global_from_text(u"x");
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, loose), nullptr) << "not open";
  EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
  EXPECT_FALSE(EmptyClipboard());
  EXPECT_FALSE(CloseClipboard());
  EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);

  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_TRUE(OpenClipboard(nullptr)) << "the opener may open again";
  BOOL other_opened = TRUE;
  DWORD other_error = 0;
  // The last error is kept per thread, so it is read inside the worker. Joining at once keeps the
  // captured locals alive and the order fixed.
  std::thread([&] {
    other_opened = OpenClipboard(nullptr);
    other_error = GetLastError();
  }).join();
  EXPECT_FALSE(other_opened);
  EXPECT_EQ(other_error, ERROR_ACCESS_DENIED);
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, nullptr), nullptr);
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, reinterpret_cast<HANDLE>(0x1234)), nullptr) << "not a block";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // One close is enough after two opens by the same thread, as the second worker's success shows.
  ASSERT_TRUE(CloseClipboard());
  std::thread([&] {
    other_opened = OpenClipboard(nullptr);
    // The worker closes what it opened, so the clipboard is not left open by a thread that has
    // ended.
    if (other_opened) CloseClipboard();
  }).join();
  EXPECT_TRUE(other_opened) << "closed, it is free for another thread";
  EXPECT_EQ(GlobalFree(loose), nullptr);
}

TEST(GlobalMemory, BlocksAreLockedSizedAndFreedSafely) {
  HGLOBAL block = GlobalAlloc(GHND, 10);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 10u);
  auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::count(bytes, bytes + 10, 0), 10) << "zeroed";
  EXPECT_EQ(GlobalLock(block), bytes) << "a second lock, the same address";
  EXPECT_EQ(GlobalFree(block), block) << "a locked block is not freed";
  EXPECT_EQ(GetLastError(), ERROR_LOCKED);
  // Two locks are held here. The first unlock leaves one and returns true; the second leaves none
  // and returns false with ERROR_SUCCESS; a third returns false with ERROR_NOT_LOCKED. The last
  // error is what tells the two false results apart.
  EXPECT_TRUE(GlobalUnlock(block)) << "still locked once";
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "now unlocked";
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
  EXPECT_EQ(GlobalFree(block), nullptr);

  // Allocated right after the free, so that a reused handle value would show up when the old
  // handle is tried below.
  HGLOBAL after = GlobalAlloc(GHND, 4);
  struct Case {
    const char* what;
    HGLOBAL h;
  } dead[] = {{"freed", block}, {"null", nullptr}, {"made up", reinterpret_cast<HGLOBAL>(0x7777)}};
  for (const Case& c : dead) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(GlobalLock(c.h), nullptr);
    EXPECT_EQ(GlobalSize(c.h), 0u);
    EXPECT_FALSE(GlobalUnlock(c.h));
    // GlobalFree hands back a handle it cannot free, and for the null row that is null.
    EXPECT_EQ(GlobalFree(c.h), c.h);
    EXPECT_EQ(vexo::global_text(c.h), std::nullopt);
  }
  EXPECT_EQ(GlobalSize(after), 4u) << "a new block is not mistaken for the freed one";
  EXPECT_EQ(GlobalFree(after), nullptr);

  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, kGlobalMemoryLimit + 1), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  // A block of size 0 is still a live block: it gives an empty text, where a dead handle gives
  // none.
  HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(GlobalSize(empty), 0u);
  EXPECT_EQ(vexo::global_text(empty), u"");
  EXPECT_EQ(GlobalFree(empty), nullptr);
}

}  // namespace
