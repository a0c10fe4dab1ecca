// The save-file and folder dialogs: GetSaveFileNameW, the framework's CFileDialog and
// SHBrowseForFolderW.
//
// The choice is made by the file-dialog hook (vexo::set_file_dialog_hook), which tests set and
// which stands for the user: it receives what the dialog would show and returns the path chosen,
// or nothing for Cancel. Without a hook, a display that shows windows (one that shows message
// boxes, platform/window/messagebox.h) shows a small modal dialog with the path in an edit box;
// the headless display cancels the dialog and writes a line to the debug sink. The chosen name
// gets the default extension when it has none.
// Any thread may call these; the hook and the dialog run on the calling thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/types.h"
#include "shared/export.h"

class CWnd;

constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_EXPLORER = 0x00080000;

// CommDlgExtendedError values.
constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
constexpr UINT BIF_EDITBOX = 0x0010;
constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;

// The fields of the dialog description that the system sets and reads.
struct OPENFILENAMEW {
  DWORD lStructSize;         // sizeof(OPENFILENAMEW)
  HWND hwndOwner;
  LPCWSTR lpstrFilter;       // pairs "description\0pattern\0", ended by a second \0; may be null
  DWORD nFilterIndex;        // 1-based pair shown first
  LPWSTR lpstrFile;          // in: the name proposed (may be ""); out: the full path chosen
  DWORD nMaxFile;            // characters of lpstrFile, terminator included
  LPCWSTR lpstrInitialDir;   // may be null
  LPCWSTR lpstrTitle;        // may be null
  DWORD Flags;               // OFN_*
  WORD nFileOffset;          // out: where the file name starts in lpstrFile
  WORD nFileExtension;       // out: where its extension starts (after the '.'), 0 for none
  LPCWSTR lpstrDefExt;       // extension added to a name without one ("csv"; "*.csv" and ".csv" alike)
};
using LPOPENFILENAMEW = OPENFILENAMEW*;

// An item list of the shell: here only ever a folder path, made by SHBrowseForFolderW and freed
// by the caller with CoTaskMemFree.
struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST*;

// The fields of a folder browser description that the system sets.
struct BROWSEINFOW {
  HWND hwndOwner;
  PCIDLIST_ABSOLUTE pidlRoot;  // ignored
  LPWSTR pszDisplayName;       // out (MAX_PATH characters, may be null): the folder's own name
  LPCWSTR lpszTitle;
  UINT ulFlags;                // BIF_*
};
using LPBROWSEINFOW = BROWSEINFOW*;

extern "C" {

// Asks for a file name to save to. TRUE with the path in lpstrFile; FALSE on Cancel
// (CommDlgExtendedError 0), for a wrong lStructSize (CDERR_STRUCTSIZE), or when the path does
// not fit in lpstrFile (FNERR_BUFFERTOOSMALL; the first character then holds the size needed).
VEXO_EXPORT BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn);
// Why the last dialog call of this thread failed, 0 for Cancel.
VEXO_EXPORT DWORD CommDlgExtendedError();

// Asks for a folder. The item list of the folder chosen, or null on Cancel.
VEXO_EXPORT PIDLIST_ABSOLUTE SHBrowseForFolderW(LPBROWSEINFOW info);
// Copies the folder of an item list into `path` (MAX_PATH characters). FALSE for null or a
// path that does not fit.
VEXO_EXPORT BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE list, LPWSTR path);

}  // extern "C"

namespace vexo {

enum class FileDialogKind { open, save, folder };

// What a dialog shows; the hook answers it.
struct FileDialogRequest {
  FileDialogKind kind = FileDialogKind::save;
  HWND owner = nullptr;
  std::u16string title;
  std::u16string file_name;          // proposed name (file dialogs)
  std::u16string initial_folder;
  std::vector<std::pair<std::u16string, std::u16string>> filters;  // (description, pattern)
  std::u16string default_extension;  // without "*." or "."
  DWORD flags = 0;                   // OFN_* or BIF_*
};

// Returns the path chosen, or nullopt for Cancel.
using FileDialogHook = std::function<std::optional<std::u16string>(const FileDialogRequest&)>;
// Installs the hook (an empty one removes it) and returns the previous one.
VEXO_EXPORT FileDialogHook set_file_dialog_hook(FileDialogHook hook);

}  // namespace vexo

// The framework's file dialog over GetSaveFileNameW (and the hook for an open dialog). The
// filter is written with '|' between its parts ("csv文件(*.csv)|*.csv||").
class VEXO_EXPORT CFileDialog {
 public:
  CFileDialog(BOOL open_file_dialog, LPCWSTR default_extension = nullptr, LPCWSTR file_name = nullptr,
              DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR filter = nullptr,
              CWnd* parent = nullptr, DWORD size = 0, BOOL vista_style = TRUE);
  CFileDialog(const CFileDialog&) = delete;
  CFileDialog& operator=(const CFileDialog&) = delete;

  // IDOK (1) with the path chosen, or IDCANCEL (2).
  INT_PTR DoModal();
  // The full path chosen, its file name, and its extension without the '.'.
  std::u16string GetPathName() const;
  std::u16string GetFileName() const;
  std::u16string GetFileExt() const;

  OPENFILENAMEW m_ofn;

 private:
  bool open_;
  std::u16string default_extension_;
  std::u16string filter_;  // '|' turned into the terminators of lpstrFilter
  WCHAR file_[MAX_PATH];
};
