#include "ui/guibase/core/du_window.h"

#include <algorithm>

#include "platform/user/user.h"
#include "ui/guibase/core/du_rgn.h"
#include "ui/guibase/core/plugin_factory.h"

namespace {

// SC_MOVE with the low bits the system's move by the mouse sets.
constexpr WPARAM kScDragMove = 0xF019;

RECT work_area() {
  RECT area{0, 0, 0, 0};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  return area;
}

duPlugin* create_window() { return new duWindow; }

const vexo::guibase::PluginClassRegistrar kDuWindow({"duwindow", create_window, nullptr, nullptr});
const vexo::guibase::PluginClassRegistrar kVexoWindow({"vexowindow", create_window, nullptr, nullptr});

}  // namespace

void duWindow::Destroy() { delete this; }

LPCWSTR duWindow::GetType() { return u"duWindow"; }

void duWindow::OnCreate() {
  AddProperty(u"captionheight", DU_PROPERTY_LONG, &caption_height_);
  AddProperty(u"minwidth", DU_PROPERTY_LONG, &min_width_);
  AddProperty(u"minheight", DU_PROPERTY_LONG, &min_height_);
  AddProperty(u"maxwidth", DU_PROPERTY_LONG, &max_width_);
  AddProperty(u"maxheight", DU_PROPERTY_LONG, &max_height_);
  AddProperty(u"x", DU_PROPERTY_LONG, &x_);
  AddProperty(u"y", DU_PROPERTY_LONG, &y_);
  AddProperty(u"bordersize", DU_PROPERTY_LONG, &border_size_);
  AddProperty(u"rgn", DU_PROPERTY_RGN, rgn_name_, DU_NAME_SIZE);
  AddProperty(u"layered", DU_PROPERTY_BOOL, &layered_);
}

void duWindow::OnInit() {
  SetCached(1);
  if (layered_ != 0) {
    SetWindowLongPtrW(GetHwnd(), GWL_EXSTYLE, GetWindowLongPtrW(GetHwnd(), GWL_EXSTYLE) | WS_EX_LAYERED);
  }
}

void duWindow::DrawObject(HDC dc) { DrawOwnStyle(dc); }

void duWindow::OnMouseLDown(int x, int y) {
  if (caption_height_ == 0) return;
  RECT client;
  GetClientRect(GetHwnd(), &client);
  const duRect caption(client.left - border_size_ + caption_left_, caption_top_,
                       client.right + border_size_ - caption_right_, caption_height_);
  if (!caption.PtInRect(x, y) || IsZoomed(GetHwnd())) return;
  POINT screen{x, y};
  ClientToScreen(GetHwnd(), &screen);
  if (::GetCapture() == GetHwnd()) ReleaseCapture();
  SendMessageW(GetHwnd(), WM_SYSCOMMAND, kScDragMove,
               MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
}

int duWindow::GetCaptionHeight() { return caption_height_; }
void duWindow::SetCaptionHeight(int height) { caption_height_ = height; }
int duWindow::GetMinWidth() { return min_width_; }
void duWindow::SetMinWidth(int width) { min_width_ = width; }
int duWindow::GetMinHeight() { return min_height_; }
void duWindow::SetMinHeight(int height) { min_height_ = height; }
int duWindow::GetMaxWidth() { return max_width_; }
void duWindow::SetMaxWidth(int width) { max_width_ = width; }
int duWindow::GetMaxHeight() { return max_height_; }
void duWindow::SetMaxHeight(int height) { max_height_ = height; }
int duWindow::GetX() { return x_; }
void duWindow::SetX(int x) { x_ = x; }
int duWindow::GetY() { return y_; }
void duWindow::SetY(int y) { y_ = y; }
int duWindow::GetBorderSize() { return border_size_; }
void duWindow::SetBorderSize(int size) { border_size_ = size; }
LPCWSTR duWindow::GetRgnName() { return rgn_name_; }
void duWindow::SetRgnName(LPCWSTR name) { duCopyName(rgn_name_, DU_NAME_SIZE, name); }
void duWindow::SetCaptionLeft(int inset) { caption_left_ = inset; }
void duWindow::SetCaptionRight(int inset) { caption_right_ = inset; }
void duWindow::SetCaptionTop(int top) { caption_top_ = top; }

void duWindow::PlaceWindow() {
  const int width = GetWidth();
  const int height = GetHeight();
  if (width <= 0 || height <= 0) return;
  const RECT area = work_area();
  const int left = x_ == -1 ? (area.right - area.left - width) / 2 : x_;
  const int top = y_ == -1 ? (area.bottom - area.top - height) / 2 : y_;
  ::SetWindowPos(GetHwnd(), nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

LRESULT duWindow::HitTest(int x, int y) {
  if (IsZoomed(GetHwnd())) return HTCLIENT;
  POINT point{x, y};
  ScreenToClient(GetHwnd(), &point);
  const int b = border_size_;
  if (b == 0) return HTCLIENT;
  RECT c;
  GetClientRect(GetHwnd(), &c);
  const bool top = duRect(c.left, c.top, c.right, b).PtInRect(point.x, point.y);
  const bool left = duRect(c.left, c.top, b, c.bottom).PtInRect(point.x, point.y);
  const bool right = duRect(c.right - b, c.top, c.right, c.bottom).PtInRect(point.x, point.y);
  const bool bottom = duRect(c.left, c.bottom - b, c.right, c.bottom).PtInRect(point.x, point.y);
  if (top && left) return HTTOPLEFT;
  if (top && right) return HTTOPRIGHT;
  if (bottom && left) return HTBOTTOMLEFT;
  if (bottom && right) return HTBOTTOMRIGHT;
  if (top) return HTTOP;
  if (left) return HTLEFT;
  if (right) return HTRIGHT;
  if (bottom) return HTBOTTOM;
  return HTCLIENT;
}

void duWindow::GetMinMaxInfo(MINMAXINFO* info) {
  if (info == nullptr) return;
  const RECT area = work_area();
  const LONG area_width = area.right - area.left;
  const LONG area_height = area.bottom - area.top;
  // A limit left out (0) means the work area, not a window of no size.
  const LONG width = max_width_ > 0 ? std::min<LONG>(max_width_, area_width) : area_width;
  const LONG height = max_height_ > 0 ? std::min<LONG>(max_height_, area_height) : area_height;
  info->ptMinTrackSize = POINT{min_width_, min_height_};
  info->ptMaxSize = POINT{width, height};
  info->ptMaxTrackSize = POINT{width, height};
}

void duWindow::ApplyRegion() {
  auto* rgn = static_cast<duRgn*>(GetResObj(rgn_name_, DU_RES_RGN));
  if (rgn == nullptr) return;
  RECT rect;
  GetRect(&rect);
  HRGN region = rgn->GetRegion(rect.right - rect.left, rect.bottom - rect.top);
  if (region != nullptr) SetWindowRgn(GetHwnd(), region, TRUE);
}
