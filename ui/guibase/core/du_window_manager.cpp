#include "ui/guibase/core/du_window_manager.h"

#include <tinyxml2.h>

#include <algorithm>
#include <iterator>

#include "platform/files/files.h"
#include "platform/files/path.h"
#include "platform/gdi/font.h"
#include "platform/kernel/kernel.h"
#include "platform/text/text.h"
#include "ui/guibase/core/du_ctrl_manager.h"
#include "ui/guibase/core/du_font.h"
#include "ui/guibase/core/du_res_manager.h"
#include "ui/guibase/core/du_services.h"
#include "ui/guibase/core/internal/guibase_state.h"
#include "ui/guibase/core/internal/read_file.h"
#include "ui/guibase/core/internal/skin_archive.h"
#include "ui/guibase/core/internal/skin_description.h"
#include "ui/guibase/core/internal/type_keywords.h"
#include "ui/guibase/core/plugin_exports.h"

using vexo::guibase::keyword_set_names;
using vexo::guibase::SkinArchive;

namespace {

constexpr UINT kScMinimize = 0xF020;
constexpr UINT kScMaximize = 0xF030;

// The font face whose presence keeps the skin's bold fonts bold.
constexpr char16_t kPreferredFace[] = u"微软雅黑";

bool is_separator(char16_t c) { return c == u'\\' || c == u'/'; }

// The components of a skin file name, each a safe file name; false for an unsafe name (empty
// components, ".", "..", characters no file name may hold), which also refuses absolute names.
bool split_skin_name(const char16_t* name, std::vector<std::u16string>* components) {
  components->clear();
  std::u16string current;
  for (const char16_t* p = name;; ++p) {
    if (*p == 0 || is_separator(*p)) {
      if (!vexo::is_safe_component(current)) return false;
      components->push_back(current);
      current.clear();
      if (*p == 0) return true;
    } else {
      current.push_back(*p);
    }
  }
}

int enum_face(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM param) {
  reinterpret_cast<std::vector<std::u16string>*>(param)->push_back(font->lfFaceName);
  return 1;
}

// The face names the screen offers (EnumFontsW without a face name).
std::vector<std::u16string> screen_font_faces() {
  std::vector<std::u16string> faces;
  EnumFontsW(nullptr, nullptr, enum_face, reinterpret_cast<LPARAM>(&faces));
  return faces;
}

}  // namespace

duWindowManager::duWindowManager() = default;

void duWindowManager::Destroy() { delete this; }

duWindowManager::~duWindowManager() {
  for (auto& [hwnd, manager] : windows_) manager->DetachWindowManager();
  document_.reset();
  replaced_documents_.clear();
  archive_.reset();
  if (res_manager_ != nullptr) res_manager_->Destroy();
  windows_.clear();
}

LPCWSTR duWindowManager::GetType() { return u"duWindowManager"; }

int duWindowManager::Attach(HWND hwnd, LPCWSTR template_name) {
  if (!IsWindow(hwnd)) return 0;
  tinyxml2::XMLElement* window_template = FindWindowTemplate(template_name);
  if (window_template == nullptr) return 0;
  auto* manager = new duCtrlManager(this);
  if (manager->Attach(hwnd, window_template) == 0) {
    manager->Discard();
    return 0;
  }
  windows_[hwnd] = manager;
  return 1;
}

LPCWSTR duWindowManager::GetSkinPath() { return skin_folder_; }

duResManager* duWindowManager::GetResManager() { return res_manager_; }

int duWindowManager::Reserved1(void*, void*, void*) { return 0; }

int duWindowManager::Reserved2(void*, void*, void*) { return 0; }

int duWindowManager::GetWindowCount() { return static_cast<int>(windows_.size()); }

HWND duWindowManager::GetWindow(int index) {
  if (index < 0 || static_cast<size_t>(index) >= windows_.size()) return nullptr;
  return std::next(windows_.begin(), index)->first;
}

bool duWindowManager::ReadSkinFile(LPCWSTR name, std::vector<BYTE>* bytes) {
  std::vector<std::u16string> components;
  if (name == nullptr || !split_skin_name(name, &components)) {
    last_file_error_ = "the name is empty, absolute or leaves the skin";
    return false;
  }
  if (zip_mode_ != 0) {
    std::u16string entry;
    for (const std::u16string& c : components) entry += (entry.empty() ? u"" : u"/") + c;
    const std::optional<std::string> utf8 = vexo::u16_to_utf8(entry);
    if (archive_ == nullptr || !utf8) {
      last_file_error_ = "no archive to read from";
      return false;
    }
    return archive_->extract(*utf8, bytes, &last_file_error_);
  }
  std::u16string path = skin_folder_;
  for (const std::u16string& c : components) path = *vexo::path_join_safe(path, c);
  if (path.size() > MAX_PATH - 1) {
    last_file_error_ = "the path passes 259 characters";
    return false;
  }
  return vexo::guibase::read_whole_file(path.c_str(), vexo::guibase::kMaxSkinFileSize, bytes,
                                        &last_file_error_);
}

BYTE* duWindowManager::LoadSkinFile(LPCWSTR name, duMemoryBlock** block, duMemoryStream** stream) {
  if (block != nullptr) *block = nullptr;
  if (stream != nullptr) *stream = nullptr;
  if (block == nullptr || stream == nullptr) {
    last_file_error_ = "no place for the file";
    return nullptr;
  }
  auto file = std::make_unique<duMemoryBlock>();
  if (!ReadSkinFile(name, &file->bytes)) return nullptr;
  last_file_error_.clear();
  *stream = new duMemoryStream{file->bytes.data(), file->bytes.size()};
  *block = file.release();
  return (*block)->bytes.data();
}

void duWindowManager::FreeSkinFile(duMemoryBlock* block, duMemoryStream* stream) {
  delete stream;
  delete block;
}

void duWindowManager::DebugOutput(LPCWSTR text) {
  if (text != nullptr) OutputDebugStringW(text);
  OutputDebugStringW(u"\r\n");
}

int duWindowManager::ShowWindow(HWND hwnd, int command) {
  if (command == SW_SHOWMINIMIZED || command == SW_MINIMIZE) {
    PostMessageW(hwnd, WM_SYSCOMMAND, kScMinimize, 0);
    return 1;
  }
  if (command == SW_SHOWMAXIMIZED) {
    PostMessageW(hwnd, WM_SYSCOMMAND, kScMaximize, 0);
    return 1;
  }
  return ::ShowWindow(hwnd, command);
}

void duWindowManager::CloseWindow(HWND hwnd) { PostMessageW(hwnd, WM_CLOSE, 0, 0); }

void duWindowManager::PostQuitMessage(int exit_code) { ::PostQuitMessage(exit_code); }

int duWindowManager::SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int width, int height,
                                  UINT flags) {
  return ::SetWindowPos(hwnd, insert_after, x, y, width, height, flags);
}

int duWindowManager::GetRValue(COLORREF color) { return ::GetRValue(color); }
int duWindowManager::GetGValue(COLORREF color) { return ::GetGValue(color); }
int duWindowManager::GetBValue(COLORREF color) { return ::GetBValue(color); }

bool duWindowManager::SetSkinFolder(LPCWSTR path) {
  const size_t length = vexo::wlen(path);
  if (length == 0 || length > MAX_PATH - 1) return false;
  size_t cut = length;
  while (cut > 0 && !is_separator(path[cut - 1])) --cut;
  if (cut == 0) return false;
  std::copy(path, path + cut, skin_folder_);
  skin_folder_[cut] = 0;
  return true;
}

bool duWindowManager::LoadDescription(int* keyword_set, std::unique_ptr<tinyxml2::XMLDocument>* document,
                                      duResManager** res_manager, std::string* reason) {
  std::vector<BYTE> bytes;
  if (!ReadSkinFile(u"config.xml", &bytes)) {
    *reason = "config.xml: " + last_file_error_;
    return false;
  }
  auto parsed = std::make_unique<tinyxml2::XMLDocument>();
  if (!vexo::guibase::parse_skin_description(bytes.data(), bytes.size(), parsed.get(), reason)) return false;
  if (*keyword_set < 0) {
    *keyword_set = parsed->FirstChildElement(keyword_set_names(vexo::guibase::kKeywordsDirectUi).root) != nullptr
                       ? vexo::guibase::kKeywordsDirectUi
                       : vexo::guibase::kKeywordsVexoGui;
  }
  const char* root_name = keyword_set_names(*keyword_set).root;
  tinyxml2::XMLElement* root = parsed->FirstChildElement(root_name);
  tinyxml2::XMLElement* theme = root != nullptr ? root->FirstChildElement("theme") : nullptr;
  if (theme == nullptr) {
    *reason = vexo::format_a("config.xml has no theme under a top-level %s element", root_name);
    return false;
  }
  auto* resources = new duResManager(this);
  resources->LoadTheme(theme);
  *document = std::move(parsed);
  *res_manager = resources;
  return true;
}

void duWindowManager::SetArchive(std::unique_ptr<SkinArchive> archive) {
  archive_ = std::move(archive);
  zip_mode_ = archive_ != nullptr ? 1 : 0;
}

int duWindowManager::LoadSkin(LPCWSTR path) {
  if (path == nullptr || path[0] == 0) return 0;
  if (!SetSkinFolder(path)) {
    DebugPrint(u"LoadSkin [%s] failed: no folder in the path, or longer than 259 characters\n", path);
    return 0;
  }
  int keyword_set = -1;
  std::unique_ptr<tinyxml2::XMLDocument> document;
  duResManager* resources = nullptr;
  std::string reason;
  if (!LoadDescription(&keyword_set, &document, &resources, &reason)) {
    DebugPrint(u"LoadSkin [%s] failed: %S\n", path, reason.c_str());
    return 0;
  }
  if (document_ != nullptr) replaced_documents_.push_back(std::move(document_));
  document_ = std::move(document);
  if (res_manager_ != nullptr) res_manager_->Destroy();
  res_manager_ = resources;
  vexo::guibase::state().keyword_set = keyword_set;
  ApplyFontWeightRule(screen_font_faces());
  return 1;
}

void duWindowManager::ApplyFontWeightRule(const std::vector<std::u16string>& faces) {
  for (const std::u16string& face : faces) {
    if (face.find(kPreferredFace) != std::u16string::npos) return;
  }
  if (res_manager_ == nullptr) return;
  for (int i = 0; i < res_manager_->GetResObjCount(DU_RES_FONT); ++i) {
    auto* font = static_cast<duFont*>(res_manager_->GetResObjByIndex(i, DU_RES_FONT));
    if (font->GetWeight() == FW_NORMAL) continue;
    font->SetWeight(FW_NORMAL);
    font->CreateHFont();
  }
}

tinyxml2::XMLElement* duWindowManager::FindWindowTemplate(LPCWSTR name) {
  if (document_ == nullptr || name == nullptr) return nullptr;
  const vexo::guibase::KeywordSetNames& keywords = keyword_set_names(vexo::guibase::state().keyword_set);
  tinyxml2::XMLElement* root = document_->FirstChildElement(keywords.root);
  tinyxml2::XMLElement* control = root != nullptr ? root->FirstChildElement(keywords.control) : nullptr;
  if (control == nullptr) return nullptr;
  const std::optional<std::string> wanted = vexo::u16_to_utf8(name);
  if (!wanted) return nullptr;
  for (tinyxml2::XMLElement* window = control->FirstChildElement(keywords.window); window != nullptr;
       window = window->NextSiblingElement(keywords.window)) {
    const char* window_name = window->Attribute("name");
    if (window_name != nullptr && *wanted == window_name) return window;
  }
  return nullptr;
}

void duWindowManager::RemoveWindow(HWND hwnd) { windows_.erase(hwnd); }

void duWindowManager::UpdateAllEditFonts() {
  for (auto& [hwnd, manager] : windows_) manager->UpdateEditFonts();
}

int duWindowManager::ReloadStyle(LPCWSTR path) {
  if (path == nullptr || path[0] == 0) return 0;
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return 0;
  WCHAR old_folder[MAX_PATH];
  std::copy(std::begin(skin_folder_), std::end(skin_folder_), old_folder);
  if (!SetSkinFolder(path)) return 0;
  int keyword_set = vexo::guibase::state().keyword_set;
  std::unique_ptr<tinyxml2::XMLDocument> document;
  duResManager* resources = nullptr;
  std::string reason;
  if (!LoadDescription(&keyword_set, &document, &resources, &reason)) {
    DebugPrint(u"ReloadStyle [%s] failed: %S\n", path, reason.c_str());
    std::copy(std::begin(old_folder), std::end(old_folder), skin_folder_);
    return 0;
  }
  if (document_ != nullptr) replaced_documents_.push_back(std::move(document_));
  document_ = std::move(document);
  if (res_manager_ != nullptr) res_manager_->Destroy();
  res_manager_ = resources;
  UpdateAllEditFonts();
  return 1;
}

int duWindowManager::RedrawPlugin(duPlugin* plugin) { return Plugin_Redraw(plugin, 1); }
