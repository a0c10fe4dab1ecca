#include "platform/shell/file_dialog.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/com/com.h"
#include "platform/kernel/kernel.h"
#include "platform/shell/internal/file_dialog_window.h"
#include "platform/text/text.h"
#include "platform/window/messagebox.h"

namespace vexo {

namespace {

struct HookState {
  std::mutex mu;
  FileDialogHook hook;
};

HookState& hook_state() {
  static HookState* s = new HookState;
  return *s;
}

thread_local DWORD t_dialog_error = 0;

// An item list: a marker, the path's length, then the path and a terminator.
constexpr uint32_t kItemListMarker = 0x4C504956;  // "VIPL"
struct ItemListHeader {
  uint32_t marker;
  uint32_t length;  // characters of the path
};

std::u16string text_or_empty(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

std::optional<std::u16string> ask(const FileDialogRequest& request) {
  FileDialogHook hook;
  {
    std::lock_guard<std::mutex> lock(hook_state().mu);
    hook = hook_state().hook;
  }
  if (hook) return hook(request);
  if (message_boxes_shown()) return shell::show_file_dialog(request);
  std::string title = u16_to_utf8(request.title, OnInvalid::replace).value_or("");
  debug_output("file dialog \"" + title + "\": no dialog hook, cancelled");
  return std::nullopt;
}

// "csv" from "csv", ".csv" or "*.csv".
std::u16string bare_extension(LPCWSTR extension) {
  std::u16string ext = text_or_empty(extension);
  size_t start = ext.find_first_not_of(u"*.");
  return start == std::u16string::npos ? std::u16string() : ext.substr(start);
}

// The (description, pattern) pairs of a "description\0pattern\0...\0" list.
std::vector<std::pair<std::u16string, std::u16string>> filter_pairs(LPCWSTR filter) {
  std::vector<std::pair<std::u16string, std::u16string>> pairs;
  while (filter && *filter) {
    std::u16string description(filter);
    filter += description.size() + 1;
    std::u16string pattern(filter);
    if (pattern.empty()) break;  // a description without a pattern ends the list
    filter += pattern.size() + 1;
    pairs.emplace_back(std::move(description), std::move(pattern));
  }
  return pairs;
}

size_t name_start(const std::u16string& path) {
  size_t slash = path.find_last_of(u"/\\");
  return slash == std::u16string::npos ? 0 : slash + 1;
}

// The extension's offset (after its '.'), or npos when the file name has none.
size_t extension_start(const std::u16string& path) {
  size_t dot = path.rfind(u'.');
  return dot == std::u16string::npos || dot < name_start(path) ? std::u16string::npos : dot + 1;
}

BOOL fail(DWORD error) {
  t_dialog_error = error;
  return FALSE;
}

BOOL run_file_dialog(LPOPENFILENAMEW ofn, FileDialogKind kind) {
  if (!ofn || ofn->lStructSize != sizeof(OPENFILENAMEW)) return fail(CDERR_STRUCTSIZE);
  FileDialogRequest request;
  request.kind = kind;
  request.owner = ofn->hwndOwner;
  request.title = text_or_empty(ofn->lpstrTitle);
  request.file_name = text_or_empty(ofn->lpstrFile);
  request.initial_folder = text_or_empty(ofn->lpstrInitialDir);
  request.filters = filter_pairs(ofn->lpstrFilter);
  request.default_extension = bare_extension(ofn->lpstrDefExt);
  request.flags = ofn->Flags;
  std::optional<std::u16string> chosen = ask(request);
  if (!chosen || chosen->empty()) return fail(0);
  const std::u16string path = shell::with_default_extension(*chosen, request.default_extension);
  if (!ofn->lpstrFile || path.size() + 1 > ofn->nMaxFile || path.size() > 0xFFFF) {
    if (ofn->lpstrFile && ofn->nMaxFile > 0) ofn->lpstrFile[0] = static_cast<WCHAR>(std::min<size_t>(path.size() + 1, 0xFFFF));
    return fail(FNERR_BUFFERTOOSMALL);
  }
  path.copy(ofn->lpstrFile, path.size());
  ofn->lpstrFile[path.size()] = 0;
  ofn->nFileOffset = static_cast<WORD>(name_start(path));
  size_t ext = extension_start(path);
  ofn->nFileExtension = static_cast<WORD>(ext == std::u16string::npos ? path.size() : ext);
  t_dialog_error = 0;
  return TRUE;
}

}  // namespace

namespace shell {

std::u16string with_default_extension(const std::u16string& path, const std::u16string& extension) {
  if (extension.empty() || extension_start(path) != std::u16string::npos) return path;
  return path + u"." + extension;
}

}  // namespace shell

FileDialogHook set_file_dialog_hook(FileDialogHook hook) {
  std::lock_guard<std::mutex> lock(hook_state().mu);
  std::swap(hook_state().hook, hook);
  return hook;
}

}  // namespace vexo

extern "C" {

BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn) { return vexo::run_file_dialog(ofn, vexo::FileDialogKind::save); }

DWORD CommDlgExtendedError() { return vexo::t_dialog_error; }

PIDLIST_ABSOLUTE SHBrowseForFolderW(LPBROWSEINFOW info) {
  if (!info) return nullptr;
  vexo::FileDialogRequest request;
  request.kind = vexo::FileDialogKind::folder;
  request.owner = info->hwndOwner;
  request.title = vexo::text_or_empty(info->lpszTitle);
  request.flags = info->ulFlags;
  std::optional<std::u16string> chosen = vexo::ask(request);
  if (!chosen || chosen->empty() || chosen->size() >= MAX_PATH) return nullptr;
  const std::u16string& folder = *chosen;
  auto* block = static_cast<unsigned char*>(
      CoTaskMemAlloc(sizeof(vexo::ItemListHeader) + (folder.size() + 1) * sizeof(WCHAR)));
  if (!block) return nullptr;
  vexo::ItemListHeader header{vexo::kItemListMarker, static_cast<uint32_t>(folder.size())};
  std::memcpy(block, &header, sizeof header);
  std::memcpy(block + sizeof header, folder.c_str(), (folder.size() + 1) * sizeof(WCHAR));
  if (info->pszDisplayName) {
    std::u16string name = folder.substr(vexo::name_start(folder));
    lstrcpynW(info->pszDisplayName, name.c_str(), MAX_PATH);
  }
  return reinterpret_cast<PIDLIST_ABSOLUTE>(block);
}

BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE list, LPWSTR path) {
  if (!list || !path) return FALSE;
  vexo::ItemListHeader header;
  std::memcpy(&header, list, sizeof header);
  if (header.marker != vexo::kItemListMarker || header.length >= MAX_PATH) return FALSE;
  std::memcpy(path, reinterpret_cast<const unsigned char*>(list) + sizeof header, (header.length + 1) * sizeof(WCHAR));
  return TRUE;
}

}  // extern "C"

CFileDialog::CFileDialog(BOOL open_file_dialog, LPCWSTR default_extension, LPCWSTR file_name, DWORD flags,
                         LPCWSTR filter, CWnd*, DWORD, BOOL)
    : m_ofn{}, open_(open_file_dialog), default_extension_(vexo::text_or_empty(default_extension)),
      filter_(vexo::text_or_empty(filter)), file_{} {
  for (char16_t& c : filter_) {
    if (c == u'|') c = 0;
  }
  if (file_name) lstrcpynW(file_, file_name, MAX_PATH);
  m_ofn.lStructSize = sizeof(OPENFILENAMEW);
  m_ofn.lpstrFilter = filter_.empty() ? nullptr : filter_.c_str();
  m_ofn.nFilterIndex = 1;
  m_ofn.lpstrFile = file_;
  m_ofn.nMaxFile = MAX_PATH;
  m_ofn.Flags = flags | OFN_EXPLORER;
  m_ofn.lpstrDefExt = default_extension ? default_extension_.c_str() : nullptr;
}

INT_PTR CFileDialog::DoModal() {
  auto kind = open_ ? vexo::FileDialogKind::open : vexo::FileDialogKind::save;
  return vexo::run_file_dialog(&m_ofn, kind) ? IDOK : IDCANCEL;
}

std::u16string CFileDialog::GetPathName() const { return std::u16string(file_); }

std::u16string CFileDialog::GetFileName() const {
  std::u16string path(file_);
  return path.substr(vexo::name_start(path));
}

std::u16string CFileDialog::GetFileExt() const {
  std::u16string path(file_);
  size_t ext = vexo::extension_start(path);
  return ext == std::u16string::npos ? std::u16string() : path.substr(ext);
}
