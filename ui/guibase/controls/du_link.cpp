/*
 * Turns a completed click into opening a web address. The mouse handlers keep the look in the
 * element's state, which doubles as the memory of the click: a press stores DU_STATE_PRESS,
 * leaving overwrites it, and a release acts only if it still finds it.
 */
#include "ui/guibase/controls/du_link.h"

#include "platform/shell/shell_execute.h"
#include "platform/text/text.h"
#include "ui/guibase/core/du_res_base.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/plugin_factory.h"
#include "ui/guibase/core/xml_readers.h"

namespace {

duPlugin* create_link() { return new duLink; }

const vexo::guibase::PluginClassRegistrar kLink({"link", create_link, nullptr, nullptr});

constexpr INT kShowNormal = 5;  // SW_SHOW

// An http:// or https:// address (scheme in any case): the only urls a skin's link may open.
bool is_web_address(LPCWSTR url) {
  return _wcsnicmp(url, u"http://", 7) == 0 || _wcsnicmp(url, u"https://", 8) == 0;
}

}  // namespace

void duLink::Destroy() { delete this; }

LPCWSTR duLink::GetType() { return u"duLink"; }

void duLink::OnMouseIn(int, int) {
  SetState(DU_STATE_OVER);
  Plugin_Redraw(this, 1);
}

void duLink::OnMouseLeave(int, int) {
  SetState(DU_STATE_NORMAL);
  Plugin_Redraw(this, 1);
}

void duLink::OnMouseLDown(int, int) {
  SetState(DU_STATE_PRESS);
  Plugin_Redraw(this, 1);
}

void duLink::OnMouseLUp(int, int) {
  // Read before SetState overwrites it: after a press that was dragged out and back in, the state
  // is no longer PRESS and the release opens nothing.
  const int old = GetState();
  SetState(DU_STATE_OVER);
  Plugin_Redraw(this, 1);
  if (old != static_cast<int>(DU_STATE_PRESS)) return;
  OpenUrl();
  NotifyUser(DUM_LKCLICK, 0, 0);
}

void duLink::OnCreate() { AddProperty(u"url", DU_PROPERTY_STRING, url_, DU_URL_SIZE); }

void duLink::OnInit() {}

void duLink::DrawObject(HDC dc) { DrawOwnStyle(dc); }

LPCWSTR duLink::GetUrl() { return url_; }

void duLink::SetUrl(LPCWSTR url) {
  if (url != nullptr) duCopyName(url_, DU_URL_SIZE, url);
}

HINSTANCE duLink::OpenUrl() {
  // ShellExecuteW reports success with values above 32, so this code reads as a failure to callers
  // that use the usual test.
  if (!is_web_address(url_)) return reinterpret_cast<HINSTANCE>(SE_ERR_NOASSOC);
  return ShellExecuteW(nullptr, u"open", url_, nullptr, nullptr, kShowNormal);
}
