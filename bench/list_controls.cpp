// The long-list controls on the headless display: the list control, the report view, the tree
// control and the tree list with 1,000, 10,000 and 100,000 items (uniform and mixed row
// heights), scrolled to the top, the middle and the end. Each iteration is one page scroll with
// the repaint it triggers, or one mouse move that the window hit-tests and the control tracks;
// the time should not grow with the item count. BM_ListFullPaint is the engine's full paint of
// the list window; BM_Build* give the cost per item of filling each control.
//
// Arguments: items, mixed heights (0/1), place (0 top, 1 middle, 2 end).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "platform/text/text.h"
#include "platform/user/user.h"
#include "ui/guibase/controls/du_header_ctrl.h"
#include "ui/guibase/controls/du_list_ctrl.h"
#include "ui/guibase/controls/du_report_view.h"
#include "ui/guibase/controls/du_tree_ctrl.h"
#include "ui/guibase/controls/du_tree_list_ctrl.h"
#include "ui/guibase/core/du_ctrl_manager.h"
#include "ui/guibase/core/du_scroll.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/plugin_exports.h"

namespace {

// Writes a skin file to a temporary folder, loads it once, and measures windows made from its
// templates. A filled window attaches one template, looks up the control and its vertical bar by
// name, and inserts the items; after that the benchmarks work only through the view and bar
// pointers. The scroll and mouse cases share filled windows through a one-entry cache, so filling
// stays outside their timed loops, while the build cases make and destroy a window inside the
// loop. Names in the skin text must agree with those passed to GetPluginByName and InsertRow.
constexpr char kBars[] =
    "<scrollbar name=\"%vs\" zorder=\"50\" left=\"-12\" width=\"12\" vertanchor=\"2\" top=\"0\" bottom=\"0\" "
    "arrowheight=\"10\" step=\"20\" style=\"bar\" upstyle=\"bar\" downstyle=\"bar\" thumbstyle=\"look\"/>"
    "<scrollbar name=\"%hs\" zorder=\"50\" vert=\"false\" horzanchor=\"2\" left=\"0\" right=\"0\" top=\"-12\" "
    "height=\"12\" arrowheight=\"10\" step=\"20\" style=\"bar\" upstyle=\"bar\" downstyle=\"bar\" thumbstyle=\"look\"/>";

// Each '%' in kBars is replaced by the prefix: bars("tl") names the two bars "tlvs" and "tlhs",
// the names the tree list's attributes and Fill use. The search restarts from the beginning after
// each replacement, so a prefix containing '%' would keep the loop from ending.
std::string bars(const std::string& prefix) {
  std::string out = kBars;
  for (size_t at; (at = out.find('%')) != std::string::npos;) out.replace(at, 1, prefix);
  return out;
}

// The skin: one window template per control, 400 x 600.
class BenchSkin {
 public:
  BenchSkin() {
    // mkdtemp overwrites the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/vexo_bench_lists_XXXXXX";
    folder_ = mkdtemp(pattern);
    const std::string row_cells =
        "<layout name=\"a\" width=\"120\" height=\"20\" style=\"cell\"/><layout name=\"b\" width=\"120\" "
        "height=\"20\" style=\"cell\"/><layout name=\"c\" width=\"120\" height=\"20\" style=\"cell\"/>";
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<vexogui><theme><dsfont>"
        "<font name=\"f\" height=\"12\" fontface=\"微软雅黑\"/></dsfont><dsstyle>"
        "<style name=\"bg\"><rect fill=\"true\" fillcolor=\"RGB(255,255,255)\"/></style>"
        "<style name=\"bar\"><rect fill=\"true\" fillcolor=\"RGB(200,200,200)\"/></style>"
        "<style name=\"cell\"><rect fill=\"true\" fillcolor=\"RGB(240,240,240)\"/></style>"
        "<style name=\"look\"><rect state=\"normal\" fill=\"true\" fillcolor=\"RGB(250,250,250)\"/>"
        "<rect state=\"over\" fill=\"true\" fillcolor=\"RGB(200,230,200)\"/>"
        "<rect state=\"press\" fill=\"true\" fillcolor=\"RGB(180,180,250)\"/>"
        "<rect state=\"checked\" fill=\"true\" fillcolor=\"RGB(0,120,120)\"/>"
        "<text state=\"all\" font=\"f\" textcolor=\"RGB(0,0,0)\" valign=\"center\"/></style>"
        "</dsstyle></theme><vexocontrol>";
    // Ends inside the open name attribute; each use below completes it with the template's name
    // and the closing quote.
    const std::string window = "<vexowindow width=\"400\" height=\"600\" x=\"0\" y=\"0\" style=\"bg\" name=\"";
    // The header's 24 pixels and the list's 576 fill the 600 of the window. "row" and "tall" are
    // hidden layouts, 20 and 35 high, which InsertRow later names as the pattern for a new row;
    // they differ only in height, so mixed cases change the row geometry and not the cells drawn.
    xml += window + "list\"><headerctrl name=\"hdr\" left=\"0\" top=\"0\" width=\"400\" height=\"24\" "
           "itemstyle=\"look\" sepwidth=\"2\" listctrl=\"list\"/><listctrl name=\"list\" left=\"0\" top=\"24\" "
           "width=\"400\" height=\"576\" headerctrl=\"hdr\" vertscrollbar=\"lvs\" horzscrollbar=\"lhs\">" +
           bars("l") + "</listctrl><layout name=\"row\" type=\"1\" visible=\"false\" width=\"360\" height=\"20\" "
           "style=\"look\">" + row_cells + "</layout><layout name=\"tall\" type=\"1\" visible=\"false\" "
           "width=\"360\" height=\"35\" style=\"look\">" + row_cells + "</layout></vexowindow>";
    // No row layouts are needed here: the report view takes each row's height as a number in
    // InsertRow.
    xml += window + "report\"><reportview name=\"rv\" left=\"0\" top=\"0\" width=\"400\" height=\"600\" "
           "headerheight=\"20\" headerstyle=\"look\" linestyle=\"look\" cellstyle=\"look\" vertscrollbar=\"rvs\" "
           "horzscrollbar=\"rhs\">" + bars("r") + "</reportview></vexowindow>";
    xml += window + "tree\"><treectrl name=\"tree\" left=\"0\" top=\"0\" width=\"400\" height=\"600\" "
           "itemstyle=\"look\" indentstyle=\"look\" font=\"f\" indentwidth=\"9\" indentheight=\"9\" "
           "iconwidth=\"12\" iconheight=\"12\" linetype=\"dot\" vertscrollbar=\"tvs\" horzscrollbar=\"ths\">" +
           bars("t") + "</treectrl></vexowindow>";
    // One item cell shared by both row layouts of the tree list, so uniform and mixed rows carry
    // the same content.
    const std::string item =
        "<treelistitem name=\"i\" width=\"120\" height=\"20\" indentstyle=\"look\" indentwidth=\"9\" "
        "indentheight=\"9\" indentspace=\"2\" expandspace=\"12\"><layout name=\"t\" width=\"80\" height=\"20\" "
        "style=\"cell\"/></treelistitem>";
    xml += window + "treelist\"><headerctrl name=\"th\" left=\"0\" top=\"0\" width=\"400\" height=\"24\" "
           "itemstyle=\"look\" listctrl=\"tl\"/><treelistctrl name=\"tl\" left=\"0\" top=\"24\" width=\"400\" "
           "height=\"576\" headerctrl=\"th\" vertscrollbar=\"tlvs\" horzscrollbar=\"tlhs\">" + bars("tl") +
           "</treelistctrl><layout name=\"trow\" type=\"1\" visible=\"false\" width=\"360\" height=\"20\" "
           "style=\"look\">" + item + "</layout><layout name=\"ttall\" type=\"1\" visible=\"false\" width=\"360\" "
           "height=\"35\" style=\"look\">" + item + "</layout></vexowindow>";
    xml += "</vexocontrol></vexogui>\n";
    const std::u16string text = vexo::utf8_to_u16(xml).value();
    // The XML declares UTF-16, so the file starts with the little-endian byte order mark, and the
    // loop writes each code unit low byte first: '<' (0x003C) becomes 3C 00.
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) bytes += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    FILE* f = std::fopen((folder_ + "/config.xml").c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    // Loading comes after fclose, because until then part of the text may still sit in the stdio
    // buffer and the parser would see a cut-off file.
    manager_ = LoadStyleW(vexo::utf8_to_u16(folder_ + "/config.xml").value().c_str());
  }
  duWindowManager* manager() const { return manager_; }

 private:
  std::string folder_;
  duWindowManager* manager_ = nullptr;
};

// The skin is written and loaded on the first call only; later windows attach to the same manager.
BenchSkin& skin() {
  static BenchSkin* s = new BenchSkin;  // lives to the end of the process
  return *s;
}

// The static initialiser registers the class once per process, since a second RegisterClassW with
// the same name would fail. DefWindowProcW is enough as the window procedure because the controls
// are attached to the window afterwards.
LPCWSTR host_class() {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"VexoListBenchHost";
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  return u"VexoListBenchHost";
}

// The values index kTemplates in Filled's constructor and form part of the cache key, so a new
// kind needs a template name at the same position and a branch in Fill.
enum class Kind { kList, kReport, kTree, kTreeList };

// A shown window of one control filled with `count` items.
struct Filled {
  // The order matters: the template is attached to an existing window, and Fill can find the
  // controls by name only once they have been created from it. The window is shown before filling,
  // so items are inserted into a visible control.
  Filled(Kind kind, int count, bool mixed) : kind(kind) {
    hwnd = CreateWindowExW(0, host_class(), u"", WS_POPUP, 0, 0, 400, 600, nullptr, nullptr, nullptr, nullptr);
    static const char16_t* kTemplates[] = {u"list", u"report", u"tree", u"treelist"};
    WindowManager_Attach(skin().manager(), hwnd, kTemplates[static_cast<int>(kind)]);
    ShowWindow(hwnd, SW_SHOWNA);
    Fill(count, mixed);
  }
  ~Filled() { DestroyWindow(hwnd); }

  // Sets view and bar, which the scrolling code dereferences without a check, so each branch has
  // to assign both.
  void Fill(int count, bool mixed) {
    // In mixed mode items 1, 4, 7 and so on are 35 high and the rest 20. A thousand items then
    // hold 333 tall rows and 667 normal ones, 24,995 pixels together against 20,000 when uniform.
    const auto tall = [mixed](int i) { return mixed && i % 3 == 1; };
    switch (kind) {
      // The header gets its columns before any row is inserted; three of 120 match the 360 pixel
      // width of the row layouts.
      case Kind::kList: {
        auto* hdr = static_cast<duHeaderCtrl*>(GetPluginByName(hwnd, u"hdr"));
        for (int c = 0; c < 3; ++c) hdr->InsertItem(-1, u"col", 0, 120, nullptr);
        auto* list = static_cast<duListCtrl*>(GetPluginByName(hwnd, u"list"));
        for (int i = 0; i < count; ++i) list->InsertRow(-1, tall(i) ? u"tall" : u"row");
        view = list;
        bar = static_cast<duScroll*>(GetPluginByName(hwnd, u"lvs"));
        break;
      }
      case Kind::kReport: {
        auto* rv = static_cast<duReportView*>(GetPluginByName(hwnd, u"rv"));
        for (int c = 0; c < 3; ++c) rv->InsertColumn(-1, 120, u"col");
        for (int i = 0; i < count; ++i) {
          // The text goes into the row index InsertRow returns. Only column 0 gets text; the other
          // two columns stay as inserted.
          const int row = rv->InsertRow(-1, tall(i) ? 35 : 20);
          rv->SetCellText(row, 0, u"600000");
        }
        view = rv;
        bar = static_cast<duScroll*>(GetPluginByName(hwnd, u"rvs"));
        break;
      }
      // One item in eleven is a top-level group and the ten after it are its children; item 0 is a
      // group, so group is set before the first child needs it. A thousand items give 91 groups,
      // the last with nine children. The mixed flag has no effect in this branch.
      case Kind::kTree: {
        auto* tree = static_cast<duTreeCtrl*>(GetPluginByName(hwnd, u"tree"));
        duTreeItem* group = nullptr;
        for (int i = 0; i < count; ++i) {
          const bool top = i % 11 == 0;
          duTreeItem* item = tree->InsertItem(u"600000 浦发银行", nullptr, top ? nullptr : group,
                                              reinterpret_cast<duTreeItem*>(TVI_LAST));
          if (top) group = item;
        }
        view = tree;
        bar = static_cast<duScroll*>(GetPluginByName(hwnd, u"tvs"));
        break;
      }
      // Grouped in elevens like the tree, but with a row layout chosen by height. Eleven and three
      // share no factor, so tall rows fall on groups as well as children: item 22 is both a group
      // and tall.
      case Kind::kTreeList: {
        auto* tl = static_cast<duTreeListCtrl*>(GetPluginByName(hwnd, u"tl"));
        duTreeListNode* group = nullptr;
        for (int i = 0; i < count; ++i) {
          const bool top = i % 11 == 0;
          duTreeListNode* node = tl->InsertNode(top ? nullptr : group, reinterpret_cast<duTreeListNode*>(TVI_LAST),
                                                tall(i) ? u"ttall" : u"trow");
          if (top) group = node;
        }
        view = tl;
        bar = static_cast<duScroll*>(GetPluginByName(hwnd, u"tlvs"));
        break;
      }
    }
  }

  // Scrolls as a page press on the bar does.
  void ScrollTo(int pos, int code) {
    bar->SetPos(pos);
    view->OnVScroll(code, pos);
  }

  Kind kind;
  HWND hwnd = nullptr;
  // Both pointers are looked up from the window by name and are not deleted here; the destructor
  // destroys just the window.
  duPlugin* view = nullptr;
  duScroll* bar = nullptr;
};

// Filled windows are kept for all the cases of one size.
Filled& filled(Kind kind, int count, bool mixed) {
  static std::map<std::tuple<int, int, bool>, std::unique_ptr<Filled>> cache;
  auto key = std::make_tuple(static_cast<int>(kind), count, mixed);
  // Indexing adds an empty slot for a new key, so null means not yet built.
  auto& slot = cache[key];
  if (slot == nullptr) {
    // Clearing also removes the slot just added and leaves the reference to it dangling, which is
    // why the next lines index the map again.
    cache.clear();  // one big window at a time
    cache[key] = std::make_unique<Filled>(kind, count, mixed);
    return *cache[key];
  }
  return *slot;
}

// The last position is the maximum less one page, held at 0 when the content fits. With a maximum
// of 20,000 and a page of 576 the end is 19,424 and the middle 9,712.
int anchor(Filled& f, int place) {
  const int end = std::max(f.bar->GetMaxPos() - f.bar->GetPage(), 0);
  return place == 0 ? 0 : place == 1 ? end / 2 : end;
}

void PageScroll(benchmark::State& state, Kind kind) {
  Filled& f = filled(kind, static_cast<int>(state.range(0)), state.range(1) != 0);
  const int place = static_cast<int>(state.range(2));
  const int from = anchor(f, place);
  const int page = f.bar->GetPage();
  // At the end there is no page below, so the scroll goes up first: from 19,424 with a page of 576
  // it alternates with 18,848. From the top and the middle it goes down first.
  const int to = place == 2 ? std::max(from - page, 0) : from + page;
  // Puts the shared window at its starting place before timing, since an earlier case may have
  // left it elsewhere.
  f.ScrollTo(from, DUSB_THUMBTRACK);
  bool away = false;
  for (auto _ : state) {
    away = !away;
    // The code follows the direction of the move: going away is a page down when the target lies
    // below and a page up at the end position, and the way back is the opposite.
    f.ScrollTo(away ? to : from, (to > from) == away ? DUSB_PAGEDOWN : DUSB_PAGEUP);
  }
}

void MouseMove(benchmark::State& state, Kind kind) {
  Filled& f = filled(kind, static_cast<int>(state.range(0)), state.range(1) != 0);
  f.ScrollTo(anchor(f, static_cast<int>(state.range(2))), DUSB_THUMBTRACK);
  bool other = false;
  for (auto _ : state) {
    other = !other;
    // The two points are 60 pixels apart, more than the tallest row, so successive moves land on
    // different items. SendMessageW returns only after the window has handled the message, which
    // keeps the whole cost inside the iteration.
    SendMessageW(f.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(100, other ? 200 : 260));
  }
}

// The engine's full paint of the list window: its walk over the z-order list must not visit
// the hidden rows.
void BM_ListFullPaint(benchmark::State& state) {
  Filled& f = filled(Kind::kList, static_cast<int>(state.range(0)), false);
  f.ScrollTo(anchor(f, 1), DUSB_THUMBTRACK);
  duCtrlManager* manager = GetCtrlManager(f.hwnd);
  // The device context is taken once outside the loop, so only the paint is timed.
  HDC dc = GetDC(f.hwnd);
  for (auto _ : state) manager->FullPaint(dc);
  ReleaseDC(f.hwnd, dc);
}
BENCHMARK(BM_ListFullPaint)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void Build(benchmark::State& state, Kind kind) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // The window is destroyed at the end of each pass, so the time covers creating the window,
    // filling it and tearing it down.
    Filled f(kind, count, false);
    benchmark::DoNotOptimize(f.view);
  }
  // The count is multiplied by the iterations, divided by the time and then inverted, giving
  // seconds per item: 10,000 items in 50 ms show as 5 microseconds.
  state.counters["per_item"] =
      benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Place varies fastest, so the three places of one size and height mix run one after another and
// reuse one filled window. The order of the arguments has to match the range() indexes read in
// PageScroll and MouseMove. Each benchmark gets 18 cases.
void Cases(benchmark::internal::Benchmark* b) {
  for (int count : {1000, 10000, 100000}) {
    for (int mixed : {0, 1}) {
      for (int place : {0, 1, 2}) b->Args({count, mixed, place});
    }
  }
  b->ArgNames({"items", "mixed", "place"})->Unit(benchmark::kMicrosecond);
}

// Mixed is fixed at 0, because the tree's fill ignores it and the other half of the cases would
// repeat the same measurement; nine cases remain.
void TreeCases(benchmark::internal::Benchmark* b) {
  for (int count : {1000, 10000, 100000}) {
    for (int place : {0, 1, 2}) b->Args({count, 0, place});
  }
  b->ArgNames({"items", "mixed", "place"})->Unit(benchmark::kMicrosecond);
}

// Thin wrappers bind the control kind, as BENCHMARK registers functions that take only the state.
void BM_ListPageScroll(benchmark::State& s) { PageScroll(s, Kind::kList); }
void BM_ListMouseMove(benchmark::State& s) { MouseMove(s, Kind::kList); }
void BM_ReportPageScroll(benchmark::State& s) { PageScroll(s, Kind::kReport); }
void BM_ReportMouseMove(benchmark::State& s) { MouseMove(s, Kind::kReport); }
void BM_TreePageScroll(benchmark::State& s) { PageScroll(s, Kind::kTree); }
void BM_TreeMouseMove(benchmark::State& s) { MouseMove(s, Kind::kTree); }
void BM_TreeListPageScroll(benchmark::State& s) { PageScroll(s, Kind::kTreeList); }
void BM_TreeListMouseMove(benchmark::State& s) { MouseMove(s, Kind::kTreeList); }
BENCHMARK(BM_ListPageScroll)->Apply(Cases);
BENCHMARK(BM_ListMouseMove)->Apply(Cases);
BENCHMARK(BM_ReportPageScroll)->Apply(Cases);
BENCHMARK(BM_ReportMouseMove)->Apply(Cases);
BENCHMARK(BM_TreePageScroll)->Apply(TreeCases);
BENCHMARK(BM_TreeMouseMove)->Apply(TreeCases);
BENCHMARK(BM_TreeListPageScroll)->Apply(Cases);
BENCHMARK(BM_TreeListMouseMove)->Apply(Cases);

void BM_BuildList(benchmark::State& s) { Build(s, Kind::kList); }
void BM_BuildReport(benchmark::State& s) { Build(s, Kind::kReport); }
void BM_BuildTree(benchmark::State& s) { Build(s, Kind::kTree); }
void BM_BuildTreeList(benchmark::State& s) { Build(s, Kind::kTreeList); }
// A fixed single iteration builds each control once per run, in place of repeating the build until
// the library's minimum time is reached.
BENCHMARK(BM_BuildList)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BuildReport)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BuildTree)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BuildTreeList)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
