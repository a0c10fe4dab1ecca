#include "ui/guibase/controls/du_static.h"

#include "ui/guibase/controls/button_family.h"
#include "ui/guibase/core/plugin_factory.h"

namespace {

duPlugin* create_static() { return new duStatic; }

const vexo::guibase::PluginClassRegistrar kStatic({"static", create_static, nullptr, nullptr});

}  // namespace

void duStatic::Destroy() { delete this; }

LPCWSTR duStatic::GetType() { return u"duStatic"; }

void duStatic::OnMouseIn(int, int) {
  if (showtooltip_ != 0) vexo::guibase::show_tooltip(this, GetText());
}

void duStatic::OnMouseLeave(int, int) { vexo::guibase::hide_tooltip(this); }

void duStatic::OnCreate() { AddProperty(u"showtooltip", DU_PROPERTY_BOOL, &showtooltip_); }

void duStatic::OnInit() {}

void duStatic::DrawObject(HDC dc) { DrawOwnStyle(dc); }

int duStatic::GetShowToolTip() { return showtooltip_; }
void duStatic::SetShowToolTip(int show) { showtooltip_ = show; }
