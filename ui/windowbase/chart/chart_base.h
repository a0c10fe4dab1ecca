// vexoChartBase: one chart pane. A child window that draws a stack of value lines (price bars,
// indicator lines, sticks, columns) with its price and time axes into a memory bitmap, copies the
// bitmap to the screen, and reports mouse and key input to the chart that owns it as window
// messages (shared/messages.h).
//
// Ownership: a chart module embeds its panes as members, creates their windows as its children
// (CWnd::Create), writes most fields directly (margins, kinds, bar pointers, label tables, pens
// through SetLinePen) and asks the pane to size its arrays, compute its range and paint. The pane
// owns its pens, brushes and fonts, its value arrays, the overlay bar arrays and the memory DC of
// its last paint; the main series' bars, m_candleValues and m_zoneRecords belong to the chart,
// which keeps them alive while the pane may paint. The library's shared fonts and cursors are
// used, never created or deleted here.
//
// Counts the chart writes (m_lineCount, m_overlayCount, _numData, the label counts, the grid
// table) are never trusted beyond the pane's own tables: painting reads at most 15 lines, 5
// overlays, m_capacity values per array, 1,024 time labels, 32 price labels and 20 grid entries.
//
// Threads: everything runs on the UI thread that owns the pane window.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/framework/wnd.h"
#include "platform/gdi/dc.h"
#include "platform/kernel/kernel.h"
#include "shared/export.h"
#include "shared/market_records.h"
#include "ui/windowbase/chart/chart_records.h"
#include "ui/windowbase/chart/draw_gdi.h"
#include "ui/windowbase/chart/signal_points.h"
#include "ui/windowbase/chart/vexo_tooltip.h"

class VEXO_EXPORT vexoChartBase : public CWnd {
  DECLARE_DYNAMIC(vexoChartBase);

 public:
  static constexpr int kMaxLines = 15;           // value lines and their tables
  static constexpr int kMaxOverlays = 5;         // overlay instruments
  static constexpr int kZoomRows = 46;           // rows of the zoom table
  static constexpr int kTimeLabelSlots = 1024;
  static constexpr int kPriceLabelSlots = 32;
  static constexpr int kGridIndexSlots = 20;
  static constexpr int kBarMarkSlots = 14400;    // bars draw type 7 can colour
  static constexpr int kCapacityStep = 512;      // value arrays grow in multiples of this

  // m_paneKind values.
  static constexpr int32_t kIndicatorPane = 200;
  static constexpr int32_t kCandlePane = 201;
  static constexpr int32_t kOhlcPane = 202;
  static constexpr int32_t kCloseLinePane = 203;
  static constexpr int32_t kTimePane = 204;
  // m_dataKind values.
  static constexpr int32_t kDailyData = 0x10000;
  static constexpr int32_t kMinuteData = 0x10001;

  // Every field at its default; pens of the fixed kinds, the mark pens, the tag brush and the two
  // label fonts made; no window yet.
  vexoChartBase();
  // Deletes every GDI object, array and buffer the pane owns and the memory DC of its last paint.
  ~vexoChartBase() override;

  // --- Data model ------------------------------------------------------------------------------
  // Range (0, 1e9), base 0, no bars, no lines, line selection none.
  void ClearData();
  // Makes the pen (and colour) of a slot; the pen it replaces is deleted. Slots: 0 frame, 1 up,
  // 2 down, 3 flat, 4 grid (dotted; also the fixed second grid pen and the 2-pixel middle line),
  // 5 selection (of `style`), 6-20 value lines (of `style`), 31-45 column colours (no pen),
  // 56-70 overlays. Any other slot changes nothing.
  void SetLinePen(int slot, COLORREF color, int width, int style);
  // The colour of a value-line (6-20) or overlay (56-70) slot whose pen exists; 0xFFFFFFFF
  // otherwise.
  COLORREF GetLineColor(int slot) const;
  // Sizes the value arrays for dataCount positions: the capacity grows to a multiple of 512 and
  // never shrinks; lines 0 .. lineCount-1 are filled with the invalid marker and the bar arrays
  // of overlay slots below overlayCount zeroed. 1 on success; 0 (the pane keeps its arrays,
  // capacity and counts) when dataCount < 1, lineCount is outside 0 .. 15, an overlay count is
  // outside 0 .. 5 or an allocation fails.
  int AllocLineValues(int lineCount, int dataCount, int overlayCount, int overlayAllocated);
  // Zeroes the daily and minute bar arrays of overlay slot `slot` where they exist; always 1.
  int ClearOverlayData(int slot);
  // Bar width and spacing of zoom level `level` (a negative level takes row 0; above 45 the
  // previous values are doubled, or halved when the level went down); returns how many bars fit
  // in a pane `paneWidth` wide.
  int SetZoomLevel(int paneWidth, int level);
  // Scans the first `count` values of `line` (sets _numData = count): invalid values after the
  // first valid one take the last valid value (0.0 with zeroFill, untouched with keepInvalid); with
  // merge the range widens to the line's maximum and minimum.
  void CalcValueRange(int line, int count, int merge, int zeroFill, int keepInvalid);
  // Replaces the time labels with the session labels of market 0 .. 8, all in `color`; another
  // market leaves no label.
  void LoadSessionAxis(int market, COLORREF color);
  // The K-line information popup is never switched on through the pane: accepted and ignored.
  void EnableKInfoDialog(int on);
  // A candlestick pane (kind 201) notes the bar; other kinds ignore the call.
  void UpdateKInfoDialog(int barIndex, const char16_t* caption, int third);
  // Nothing to hide: the popup is never created.
  void HideKInfoDialog();

  // --- Painting and mapping -------------------------------------------------------------------
  // Paints the whole pane into a new memory bitmap of m_width x m_height (kept in m_memDC until
  // the next paint, resize or destruction) and copies it to `target` at (m_blitX, m_blitY).
  void DrawPane(HDC target);
  // Grid, time labels, price labels, last-value tags and frame.
  void DrawAxes(HDC dc);
  // The y of a value (a percentage of m_baseValue when `percent`); `clamp` keeps it inside the plot.
  int ValueToPixel(double value, int percent, int clamp) const;
  // The value at y; with |top - bottom| < 0.001 the pane's own range stands for (top, bottom).
  double PixelToValue(int y, double top, double bottom) const;
  // The bar position (whole, offset by m_nShowXOffset) and value under `point`; always 1.
  int PointToBarPrice(const POINT* point, double* barPos, double* price) const;
  // The corners of the selection rectangle, drawn while m_showSelectRect is set.
  void SetSelectRect(int x1, int y1, int x2, int y2);

  // --- Drawing tools -----------------------------------------------------------------------------
  // Draws every tool of m_drawings of the pane's period (any period in kind 204) onto `dc` and
  // rebuilds their hit regions; a pen colour of 0 becomes 0x00FFFF in the record.
  void DrawDrawingTools(HDC dc);
  // Pixel anchors of every tool from its bar positions and prices.
  void UpdateDrawGDIPoints();
  // The x of an absolute bar position: the centre of its slot (the slot's left edge in kind 204).
  int getx_from_data(double position) const;
  // The price of a line tool (types 1 to 4) at column x, 0 outside its drawn extent.
  void GetLinePriceAt(double x, tagDrawGDI* tool, double* price) const;
  // The higher and lower price of a channel's two lines at column x.
  void GetChannelPriceAt(double x, tagDrawGDI* tool, double* high, double* low) const;
  // Index of the first tool whose hit region (or second region) holds pt, which becomes the
  // tool's grab point; -1 when none.
  int HitTestTool(POINT pt);
  // The anchor handle of tool `index` under pt: 1, 2, 3 (channels only) or -1.
  int HitTestAnchor(POINT pt, int index) const;
  // Carries tool `index` by the mouse's distance from its grab point (from m_grabbedTool).
  void MoveTool(int index, POINT mouse);
  // Leaves every tool mode and disarms the shared tool state.
  void CancelDrawing();
  // Where the ray from a through b leaves the plot (with `clip` also its top and bottom).
  POINT ExtendForward(POINT a, POINT b, bool clip) const;
  // Where the ray from a away from b leaves the plot.
  POINT ExtendBackward(POINT a, POINT b, bool clip) const;
  // Cuts the segment p1-p2 to the plot: an end beyond the border becomes the border crossing.
  void ClipToPlot(POINT* p1, POINT* p2) const;
  // The 20-pixel band along p-q (caller owns it); null when the region cannot be made.
  static HRGN MakeHitBand(POINT p, POINT q);

  // --- Signal points and marks, label column, area fill -----------------------------------------
  // Copies the point into m_signalPoints under m_lock; any thread.
  void AddSignalPoint(const tagSignalPoint* point);
  // Appends a shown mark; each text is cut to its field (terminator included). UI thread.
  void AddSignMark(int barIndex, double price, int type, const char16_t* title, const char16_t* label,
                   const char16_t* text);
  // Marks of types 1 to 3 as badges, each registered as a tip of m_tipDialog.
  void DrawSignMarks(HDC dc);
  // The time labels written downwards, one character under the other, below each bar.
  void DrawLabelColumn(HDC dc, const double* values);
  // Fills the area between the line of `values` and the plot bottom in m_fillColor.
  void DrawAreaFill(HDC dc, const double* values, int percentMode);
  // Shared signal icon 0 .. 12 (null when not loaded).
  static HICON SignalIcon(int index);

  // --- Tooltips ----------------------------------------------------------------------------------
  // Makes the tip dialog's window once (no parent; destroyed with the pane's window).
  void CreateTipDialog();
  // Make m_toolTip and m_barToolTip, children of the pane: width 600, initial delay 10 ms,
  // inactive, light yellow with black text.
  void CreateToolTipCtrl();
  void CreateBarToolTipCtrl();

  // --- Value-line hit regions and selection -----------------------------------------------------
  // Makes the hit-point buffer of a value slot (0 .. 14) or overlay slot (0 .. 4) for m_dataCount
  // bars (12 points a bar for value lines, 2 for overlays); 0 for another index or a failed
  // allocation.
  int AllocLineSlot(int index, bool overlay);
  void SetLineHitTest(int index, int value, bool overlay);
  // Drops the selection of a slot.
  void ResetLineSlot(int index, bool overlay);
  // Rebuilds the hit points and region of value line `index` and dots it when selected.
  void BuildLinePoints(int index, HDC dc, const double* values, int percentMode);
  // The click selection of lines: 1 when a line was hit.
  int SelectLineAt(POINT pt);
  // The hover test of lines: 1 over a shown line.
  int HoverLineAt(POINT pt);

  // --- Framework ---------------------------------------------------------------------------------
  // Keys of the key table and the focus on a mouse press (see the input handlers).
  BOOL PreTranslateMessage(MSG* msg) override;

  // --- Fields: window, owner and geometry -------------------------------------------------------
  CVexoToolTip m_tipDialog;          // the bubble tip of the signal marks
  std::vector<tagSignMark> m_signMarks;
  int32_t m_toolsEnabled = 0;      // drawing tools may be made here
  int32_t m_drawingMode = 0;       // a tool is being made or an anchor dragged
  int32_t m_zoomLevel = -1;        // row of the zoom table
  RECT m_clientRect = {};
  int32_t m_width = 0;             // client width: the memory bitmap's
  int32_t m_height = 0;
  int32_t m_blitX = 0;             // where the bitmap is copied into the target DC
  int32_t m_blitY = 0;
  HWND m_ownerWnd = nullptr;       // receives the notifications; null: none
  int32_t m_fillLine = 0;
  int32_t m_fillLineIndex = 0;
  COLORREF m_fillColor = 0x213736;
  COLORREF m_bkColor = 0x121212;
  COLORREF m_plotColor = 0x121212;   // plot right of the split
  COLORREF m_splitColor = 0x1E1E1E;  // plot left of the split
  int32_t m_marginLeft = 60;
  int32_t m_marginRight = 50;
  int32_t m_marginTop = 6;
  int32_t m_marginBottom = 14;
  int32_t m_captionHeight = 0;     // caption band at the plot top; values never map into it
  int32_t m_splitCount = 0;        // x positions left of the split line
  int32_t m_solidGridCount = 0;
  int32_t m_vGridCount = 0;
  int32_t m_hGridCount = 11;
  int32_t m_gridByIndex = 0;
  int32_t m_gridIndex[kGridIndexSlots] = {};
  POINT m_mousePoint = {0, 0};     // last reported mouse position
  int32_t m_midLineBold = 0;

  // --- Data sources ----------------------------------------------------------------------------
  int32_t m_dataKind = kDailyData;
  int32_t m_period = 0;
  int32_t m_overlayCount = 0;      // overlays in use, 0 .. 5
  tagHistoryData* m_dailyBars = nullptr;       // the chart's
  tagMinuteDataBase* m_minuteBars = nullptr;   // the chart's
  tagHistoryData* m_overlayDaily[kMaxOverlays] = {};      // m_capacity records each, the pane's
  tagMinuteDataBase* m_overlayMinute[kMaxOverlays] = {};  // m_capacity records each, the pane's
  double* m_candleValues = nullptr;          // draw type 19: open, high, low, close per bar; the chart's
  tagZoneRecord* m_zoneRecords = nullptr;    // draw type 24: one per bar; the chart's
  int32_t m_slotMode = 0;          // 1: bars in slots; 0: proportional x positions
  int32_t m_paneKind = kIndicatorPane;
  int32_t m_priceDecimals = 2;
  double m_barWidth = 1.0;
  double m_barSpacing = 1.0;

  // --- Pens, brushes and colours (owned) ---------------------------------------------------------
  HPEN m_tagPen = nullptr;         // solid 1 px 0x555555
  HBRUSH m_tagBrush = nullptr;     // solid 0x727272
  HPEN m_lastLinePen = nullptr;    // solid 1 px 0x909090
  HPEN m_framePen = nullptr;       // slot 0
  HPEN m_gridPen = nullptr;        // slot 4
  HPEN m_gridPen2 = nullptr;       // slot 4: dotted 1 px 0x6E645A
  HPEN m_midLinePen = nullptr;     // slot 4: solid 2 px
  HPEN m_selectPen = nullptr;      // slot 5
  HPEN m_linePens[kMaxLines] = {};           // slots 6 .. 20
  HPEN m_markPens[3] = {};                   // 0x3333FC, 0x989833, 0xB2B2B2
  HPEN m_overlayPens[kMaxLines] = {};        // slots 56 .. 70; the first five are used
  COLORREF m_lineColors[kMaxLines] = {};
  COLORREF m_overlayColors[kMaxLines] = {};
  HPEN m_upPen = nullptr;          // slot 1
  HPEN m_downPen = nullptr;        // slot 2
  HPEN m_flatPen = nullptr;        // slot 3
  COLORREF m_upColor = RGB(240, 0, 0);
  COLORREF m_downColor = RGB(0, 240, 0);
  COLORREF m_flatColor = 0xE6E6E6;
  COLORREF m_fillColors[kMaxLines] = {};     // slots 31 .. 45

  // --- Value range and arrays ------------------------------------------------------------------
  double m_maxValue = 0.0;
  double m_minValue = 0.0;
  double m_keptValue1 = 0.0;       // kept beside the range by the charts; the pane never reads it
  double m_keptValue2 = 0.0;
  double m_baseValue = 0.0;        // base of sticks and columns, reference of percent mode
  int32_t _numData = 0;            // bars with data to draw
  int32_t m_lineCount = 0;         // value lines in use
  int32_t m_overlayAllocated = 0;  // overlay slots whose bar arrays exist
  int32_t m_dataCount = 253;       // x positions the arrays stand for
  int32_t m_capacity = 0;          // elements per array
  double* m_lineValues[kMaxLines] = {};  // m_capacity doubles each, the pane's
  SignalPointStore m_signalPoints;  // under m_lock
  CRITICAL_SECTION m_lock;         // guards the signal points
  int32_t m_selectedLine = -1;     // kept for the charts
  int32_t m_showSignalPoints = 1;
  int32_t m_drawTypes[kMaxLines] = {};
  int32_t m_barMarks[kBarMarkSlots] = {};  // draw type 7: >= 1 up, <= -1 down, 0 neutral
  int32_t m_kInfoIndex = -1;
  CToolTipControlEx m_toolTip;
  CToolTipControlEx m_barToolTip;  // the bar under the cursor, filled by the charts
  int32_t m_timeLabelCount = 0;
  uint8_t m_verticalTimeLabels = 0;
  uint8_t m_clipTimeLabels = 1;
  tagTimeLabel m_timeLabels[kTimeLabelSlots] = {};
  int32_t m_priceLabelCount = 0;
  int32_t m_priceLabelRows = 0;
  tagPriceLabel m_priceLabels[kPriceLabelSlots] = {};

  // --- Drawing tools ---------------------------------------------------------------------------
  DrawGDIList* m_drawings = nullptr;  // owned
  uint8_t m_toolFlag = 0;
  int32_t m_movingTool = -1;
  int32_t m_selectedTool = -1;
  int32_t m_hoverTool = 0;
  int32_t m_editAnchor = -1;
  uint8_t m_thirdPointPending = 0;
  HPEN m_toolPen = nullptr;          // solid 1 px 0x00FFFF
  HPEN m_toolPenWide = nullptr;      // solid 5 px white
  HPEN m_toolPenWideSel = nullptr;   // solid 5 px 0x00FFFF
  HPEN m_toolPenDash = nullptr;      // dashed 1 px 0x00FFFF
  COLORREF m_toolColor = 0x00FFFF;
  int32_t m_nShowXOffset = 0;      // data index of the first shown bar
  HFONT m_font = nullptr;          // "宋体" 12 px
  HFONT m_fontVertical = nullptr;  // the same, running downwards
  HICON m_toolIcons[4] = {};       // up, up framed, down, down framed (owned)
  tagDrawGDI m_grabbedTool;        // the tool as it was when picked up for a move

  // --- Memory bitmap and the rest ----------------------------------------------------------------
  HBITMAP m_memBitmap = nullptr;
  HGDIOBJ m_oldBitmap = nullptr;
  HGDIOBJ m_oldFont = nullptr;
  HDC m_memDC = nullptr;           // the last paint's picture; the charts draw the cross-hair on it
  tagLineSlot m_lineSlots[kMaxLines] = {};
  tagLineSlot m_overlaySlots[kMaxOverlays] = {};
  POINT m_selectFrom = {0, 0};
  POINT m_selectTo = {0, 0};
  int32_t m_showSelectRect = 0;

 protected:
  BOOL OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override;
  BOOL OnEraseBkgnd(HDC dc) override;
  void OnPaint() override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnMouseWheel(UINT flags, short delta, POINT point) override;
  void OnMouseMove(UINT flags, POINT point) override;
  void OnRButtonDown(UINT flags, POINT point) override;
  void OnLButtonDown(UINT flags, POINT point) override;
  void OnLButtonUp(UINT flags, POINT point) override;
  void OnLButtonDblClk(UINT flags, POINT point) override;
  void OnDestroy() override;

 private:
  // Releases the memory DC and bitmap of the last paint.
  void release_memory_dc();
  // Posts `msg` to the owner when there is one.
  void notify(UINT msg, WPARAM w, LPARAM l) const;
  // Whether a drawing tool is armed in the process's shared drawing state.
  static bool tool_armed();
  // The key table: posts the key's notice; true when the key is consumed.
  bool handle_key(UINT key);
  // Sends the clamp request for a bar position to the owner.
  void clamp_bar(double* position) const;
  // (pt, clamped bar position, price) of a tool anchor.
  void anchor_at(POINT pt, POINT* pixel, double* position, double* price) const;
  // The tool logic of a left click; true when the click is consumed (text_tool: a text tool was
  // placed, so the click is not reported).
  bool tool_click(POINT pt, bool* text_tool);
  // The tool logic of a mouse move: 0 passed on, 1 consumed, 2 reported after the default
  // handling.
  int tool_move(UINT flags, POINT pt);
  // Removes the selected tool (Delete key).
  void delete_selected_tool();
  // The signal points (paint step), under m_lock.
  void draw_signal_points(HDC dc);
  // Relays a mouse message to the tooltip controls that have windows.
  void relay_to_tooltips(UINT flags, POINT point);
  // Draws one tool; selected: with its handles.
  void draw_tool(HDC dc, int index, tagDrawGDI& tool, bool selected);
};
