// The application-framework classes in one include: CObject and run-time classes
// (runtime_class.h), CWnd (wnd.h), CDialog and the data exchange (dialog.h), CFrameWnd
// (frame.h), CWinApp (app.h), CToolTipCtrl (tooltip_ctrl.h) and CDC (dc.h).
#pragma once

#include "platform/framework/app.h"
#include "platform/framework/dc.h"
#include "platform/framework/dialog.h"
#include "platform/framework/frame.h"
#include "platform/framework/runtime_class.h"
#include "platform/framework/tooltip_ctrl.h"
#include "platform/framework/wnd.h"
