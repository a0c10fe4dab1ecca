// duWindowManager: one loaded skin. It holds the parsed description config.xml, the resource
// manager filled from its theme, the skin folder (or "Memory\" for a zip image in memory), the
// archive in zip mode, and the windows attached to the skin's window templates.
//
// Skin files (the description, pictures, cursors) are read whole into memory through
// LoadSkinFile: from the folder (names as the skin spells them, case-sensitive) or from the
// archive (names without regard to case). Names come from the skin and are outside input: each
// component must be a safe file name (no "..", no separators, not empty), and files and entries
// are bounded to 64 MiB.
//
// Ownership: the manager owns the document, the resource manager and the archive; the control
// managers of attached windows stay with their windows. Elements keep pointers into the
// description they were made from, so a description replaced by ReloadStyle is kept until the
// manager goes. The host destroys the manager (Destroy, or ReleaseStyle) only after every
// attached window is gone; a window still attached then is cut off from the skin (it draws no
// resources and calls nothing back). Hosts call the virtual operations directly, in this order.
// Only the thread that owns the skin's windows uses the manager.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/window.h"
#include "ui/guibase/core/du_object.h"
#include "ui/guibase/core/skin_file.h"

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

namespace vexo::guibase {
class SkinArchive;
}

class duCtrlManager;
class duPlugin;
class duResManager;

class VEXO_EXPORT duWindowManager final : public duObject {
 public:
  duWindowManager();

  // Releases the document, the archive and the resource manager, forgets the attached windows
  // and frees the manager.
  void Destroy() override;
  LPCWSTR GetType() override;

  // Attaches the window to the template of that name (its control manager builds the elements
  // and subclasses it): 1 when the window now shows it. 0 for a handle that is not a window, a
  // template that does not exist, a window that is attached already, or a failed attach (the
  // window then keeps its procedure and styles).
  virtual int Attach(HWND hwnd, LPCWSTR template_name);
  // The skin folder with its trailing separator, "Memory\" for a zip image, empty before loading.
  virtual LPCWSTR GetSkinPath();
  virtual duResManager* GetResManager();
  // Reserved: do nothing and return 0.
  virtual int Reserved1(void* a, void* b, void* c);
  virtual int Reserved2(void* a, void* b, void* c);
  virtual int GetWindowCount();
  // The index-th attached window in ascending handle order; null outside 0..count-1.
  virtual HWND GetWindow(int index);
  // Reads the skin file `name` (a path inside the skin, '\' or '/' between folders) whole: the
  // result points at its bytes, *block owns them and *stream reads them; release both with
  // FreeSkinFile. Null with both outs null when the name is unsafe, the file or entry is missing,
  // empty, larger than 64 MiB, damaged, or the path passes 259 characters (the reason is kept for
  // GetLastSkinFileError).
  virtual BYTE* LoadSkinFile(LPCWSTR name, duMemoryBlock** block, duMemoryStream** stream);
  // Frees what LoadSkinFile handed out (either may be null).
  virtual void FreeSkinFile(duMemoryBlock* block, duMemoryStream* stream);
  // Writes the text and "\r\n" to the debug output.
  virtual void DebugOutput(LPCWSTR text);
  // Minimising and maximising commands post WM_SYSCOMMAND (SC_MINIMIZE, SC_MAXIMIZE) and return
  // 1; any other command goes to ShowWindow.
  virtual int ShowWindow(HWND hwnd, int command);
  // Posts WM_CLOSE.
  virtual void CloseWindow(HWND hwnd);
  virtual void PostQuitMessage(int exit_code);
  virtual int SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int width, int height, UINT flags);
  // The low, middle and high byte of a colour value.
  virtual int GetRValue(COLORREF color);
  virtual int GetGValue(COLORREF color);
  virtual int GetBValue(COLORREF color);
  // Loads another description (the file at `path` names the folder; in zip mode config.xml comes
  // from the open archive) with the current keyword set into a new document and resource
  // manager. On success they replace the old ones, the edit fonts are refreshed and 1 is
  // returned; on any failure the old skin stays in force (folder included) and 0 is returned.
  virtual int ReloadStyle(LPCWSTR path);
  // Plugin_Redraw(plugin, 1): the element's own redraw, then its repaint.
  virtual int RedrawPlugin(duPlugin* plugin);

  // Loads the skin whose folder is `path` cut after its last '\' or '/' (in zip mode the path
  // of the archive, or "Memory\"): parses config.xml, decides the keyword set by its root,
  // loads the root's theme and applies the font rule. 1 on success; else 0 with one debug line
  // saying why, and nothing of the failed load kept or changed (the keyword set included).
  int LoadSkin(LPCWSTR path);
  // Zip mode: skin files are read from `archive` from then on (the manager owns it).
  void SetArchive(std::unique_ptr<vexo::guibase::SkinArchive> archive);
  // The window template of that name (case-sensitive): the first window-keyword child of the
  // current keyword set's control element whose "name" equals it; null otherwise.
  tinyxml2::XMLElement* FindWindowTemplate(LPCWSTR name);
  // Forgets a window (its control manager calls this when the window is destroyed).
  void RemoveWindow(HWND hwnd);
  // Every attached window's control manager refreshes the fonts of its edit elements.
  void UpdateAllEditFonts();
  // The font rule after a load: unless a face in `faces` contains "微软雅黑", every font
  // resource whose weight is not 400 gets weight 400 and its font made again.
  void ApplyFontWeightRule(const std::vector<std::u16string>& faces);
  // Why the last LoadSkinFile failed.
  const std::string& GetLastSkinFileError() const { return last_file_error_; }
  bool IsZipMode() const { return zip_mode_ != 0; }

 private:
  ~duWindowManager();
  // Reads a skin file whole into `bytes`; false with last_file_error_ set.
  bool ReadSkinFile(LPCWSTR name, std::vector<BYTE>* bytes);
  // Parses config.xml into a new document and loads the theme of the root of *keyword_set into
  // a new resource manager; a *keyword_set of -1 is decided by the document's root first. False
  // with *reason set (nothing is kept then).
  bool LoadDescription(int* keyword_set, std::unique_ptr<tinyxml2::XMLDocument>* document,
                       duResManager** res_manager, std::string* reason);
  // Sets the skin folder from `path` cut after its last separator; false when it has none or
  // passes 259 characters.
  bool SetSkinFolder(LPCWSTR path);

  WCHAR skin_folder_[MAX_PATH] = {};
  std::unique_ptr<tinyxml2::XMLDocument> document_;
  std::vector<std::unique_ptr<tinyxml2::XMLDocument>> replaced_documents_;  // read by older elements
  duResManager* res_manager_ = nullptr;
  int zip_mode_ = 0;
  std::unique_ptr<vexo::guibase::SkinArchive> archive_;
  std::map<HWND, duCtrlManager*> windows_;  // attached windows in ascending handle order
  std::string last_file_error_;
};
