// CtavrinTraderApp: the terminal's application object (one global instance, run by AfxWinMain).
// InitInstance prepares the program's folder and configuration (config_files.h), registers the
// main frame's window class, loads the skin "eskin" with the edition's own images and runs the
// modal login dialog; ExitInstance releases the skin and empties the memory pool. Its message
// filter makes the space bar dead in every window the application pumps.
//
// Ownership: the object owns the loaded skin (GetStyle) from InitInstance to ExitInstance; every
// skin window of the terminal attaches to it and is destroyed before ExitInstance releases it.
// Threads: everything here runs on the UI thread.
#pragma once

#include <string>

#include "platform/framework/framework.h"

class duWindowManager;

// The window class of the main frame.
inline constexpr char16_t kTerminalWindowClass[] = u"vexoTraderWnd";

class CtavrinTraderApp : public CWinApp {
 public:
  CtavrinTraderApp();
  ~CtavrinTraderApp() override;

  // The loaded skin, or null when it did not load (windows then attach to no skin).
  duWindowManager* GetStyle() const { return m_style; }

  // Start-up in order: socket layer, registry key "vexotrader", the home folder (current folder,
  // folders, log, configuration paths, versions, edition, service phone, product title), the
  // window class, the skin "<home>eskin\config.xml" with the edition's images, then the modal
  // login dialog, then the main frame (shown maximised). FALSE (the program ends) when the socket
  // layer fails, the login does not end with OK or the frame cannot be made; without the trading
  // panels (no frame parts) a successful login is logged and the program ends too.
  BOOL InitInstance() override;
  // Releases the skin, empties the memory pool; the framework's exit code.
  int ExitInstance() override;
  // TRUE (taken, never dispatched) for WM_KEYDOWN, WM_KEYUP and WM_CHAR of the space bar; else
  // the framework's filter.
  BOOL PreTranslateMessage(MSG* msg) override;

  // Registers "vexoTraderWnd": redraw on horizontal and vertical size changes, double clicks,
  // the default window procedure, the arrow cursor, the COLOR_WINDOW + 1 background, no icon,
  // no menu. FALSE when the class cannot be registered (an existing one is kept and is TRUE).
  static BOOL RegisterTerminalWindowClass();

  // Replaces the skin image `name` by the picture file `path`: the image resource of that name
  // is deleted and a new one created, loaded from the file and added. A missing or unreadable
  // file leaves an empty image under the name. False without a skin.
  static bool ReplaceSkinImage(duWindowManager* style, const char16_t* name, const std::u16string& path);

 protected:
  // The program's folder, ending with '/'; tests give a temporary one.
  virtual std::u16string HomeFolder();
  // The program's name without extension in lower case: names the system configuration file
  // ("vexotrader.conf" for vexoTrader).
  virtual std::u16string ProgramTitle();
  // Runs the login dialog modally: its result (IDOK after a successful login).
  virtual INT_PTR RunLoginDialog();

 protected:
  // Start-up's last step: the main frame from frame resource 128, shown maximised.
  virtual BOOL CreateMainFrame();

 private:
  // The edition's own images from "<home>eskin\<usertype>\" (editions other than 0).
  void ReplaceEditionImages();

  duWindowManager* m_style = nullptr;
};

// The application object as the terminal's windows reach it (null before it exists).
CtavrinTraderApp* TraderApp();
