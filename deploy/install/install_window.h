// The skin frame the deployment programs share (the installer, and the uninstaller after it): a
// top-level window of class "installWnd" that shows the skin window "install_mainframe" of the
// skin "fesko_trade_install_skin", one page layout at a time, with a progress bar and its
// percent text, and routes the skin's element events to the program's own table.
//
// CInstallWindow is the frame's shared half (a CFrameWnd: made with new, it deletes itself when
// its window is gone); CInstallApp is the application's shared half, which owns the loaded skin
// from InitInstance to ExitInstance and makes the frame. Everything runs on the UI thread.
#pragma once

#include <string>

#include "platform/framework/framework.h"
#include "shared/skin_events.h"

class duPlugin;
class duWindowManager;

namespace vexo::deploy {

// The window class of the frame and the names of the skin it shows.
inline constexpr char16_t kInstallWindowClass[] = u"installWnd";
inline constexpr char16_t kInstallSkinFile[] = u"fesko_trade_install_skin\\config.xml";
inline constexpr char16_t kInstallSkinWindow[] = u"install_mainframe";
// The frame's resource (its icon).
constexpr UINT kInstallFrameResource = 128;
// The pages, in the order of kInstallPages.
constexpr int kPageFirst = 0, kPageChoose = 1, kPageCoverage = 2, kPageUninstall = 3, kPageProcess = 4,
              kPageFinishUninstall = 5;
inline constexpr const char16_t* kInstallPages[] = {
    u"layout_install_type_build_first",     u"layout_install_type_build_choose",
    u"layout_install_type_build_coverage",  u"layout_install_type_build_uninstall",
    u"layout_install_type_build_process",   u"layout_install_type_finish_uninstall",
};
inline constexpr char16_t kCloseButton[] = u"btn_install_sysbtns_close";
inline constexpr char16_t kProgressBar[] = u"progress_install_wnd_process";
inline constexpr char16_t kProgressPercent[] = u"static_install_wnd_build_process_precent";
inline constexpr char16_t kProgressType[] = u"static_install_wnd_build_process_type";

class CInstallWindow : public CFrameWnd {
 public:
  // A frame that will show `style` (null: the window shows without elements).
  explicit CInstallWindow(duWindowManager* style) : m_style(style) {}

  // The page shown, -1 before the first.
  int CurrentPage() const { return m_page; }
  // Shows page `page` (0 .. 5) in place of the current one; nothing when it is shown already.
  // The process page also shows `ProcessTypeText` in its type text.
  void ShowLayout(int page);
  // The progress bar at `percent` and its text "完成：<percent>%".
  void SetProgress(int percent);

  // The attached window's element `name`, or null.
  duPlugin* Element(const char16_t* name) const;
  std::u16string ElementText(const char16_t* name) const;
  void SetElementText(const char16_t* name, const std::u16string& text);
  void SetElementDisabled(const char16_t* name, bool disabled);
  bool IsElementChecked(const char16_t* name) const;
  void SetElementChecked(const char16_t* name, bool checked);

  // The handler of the buttons that end the program: posts WM_QUIT.
  int OnQuit(duPlugin* plugin, intptr_t param1, intptr_t param2);

  // The first program of the product that runs: says `message` in a message box, posts WM_QUIT
  // and returns true; false when none runs.
  bool StopForRunningProgram(const char16_t* message);

  // Registers "installWnd": double clicks, redraw on horizontal and vertical size changes, the
  // default window procedure, the arrow cursor, the COLOR_WINDOW + 1 background, no icon, no
  // menu. An existing class is kept. FALSE when it cannot be registered.
  static BOOL RegisterInstallWindowClass();

 protected:
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  // Attaches the skin window "install_mainframe" and sets the arrow cursor; -1 when the frame
  // itself cannot be made (a skin that does not attach leaves the window without elements).
  int OnCreate(CREATESTRUCTW* cs) override;
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;

  // The program's element events (WM_VEXO_SKIN_EVENT).
  virtual int OnSkinEvent(duPlugin* plugin, const duNotifyInfo* info) = 0;
  // The text of "static_install_wnd_build_process_type" on the process page.
  virtual const char16_t* ProcessTypeText() const = 0;
  // The first program of the product that runs, or empty (RunningProductProgram; tests narrow
  // it to the programs they start).
  virtual std::u16string RunningProgram() const;

  duWindowManager* m_style;

 private:
  int m_page = -1;
};

class CInstallApp : public CWinApp {
 public:
  explicit CInstallApp(LPCWSTR app_name) : CWinApp(app_name) {}
  ~CInstallApp() override;

  // The loaded skin, or null when it did not load.
  duWindowManager* GetStyle() const { return m_style; }

  // Registers the window class, loads the skin from the program's folder (a skin that does not
  // load leaves it null), makes the frame from resource 128 with the overlapped-window style and
  // shows it. FALSE when the frame cannot be made.
  BOOL InitInstance() override;
  // Releases the skin; the framework's exit code.
  int ExitInstance() override;

 protected:
  // The program's frame (not yet made).
  virtual CInstallWindow* NewFrame() = 0;
  // The program's folder, ending with '/'; tests give another one.
  virtual std::u16string ProgramFolder();

 private:
  duWindowManager* m_style = nullptr;
};

}  // namespace vexo::deploy
