// The widget core: building, layout of root/column/row, hit test, hover, input routing,
// capture, the draw pass and destruction. Probe widgets with fixed preferred sizes stand in
// for real ones; the drawing context has no NanoVG context, so no GL is needed.
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/draw.h"
#include "ui/ui.h"
#include "ui/values.h"

namespace {

// Declared ahead of its definition because g_alive holds pointers to it and the constructor of
// Probe in turn uses g_alive.
struct Probe;
// Probes alive now: a tree freed after a test's probes went out of scope must not touch them.
std::set<const Probe*> g_alive;

// A custom widget that answers a fixed preferred size and logs what it hears.
struct Probe {
  // Registers its own address; the destructor takes it out again, so membership follows the
  // lifetime of the object exactly.
  explicit Probe(std::string n = "", std::vector<std::string>* l = nullptr)
      : name(std::move(n)), log(l) {
    g_alive.insert(this);
  }
  // Goes through the default constructor so that the copy's own address is registered too. A
  // defaulted copy would not be in g_alive, and the handler would ignore its events.
  Probe(const Probe& other) : Probe() { *this = other; }
  // Assignment copies the fields only. The target keeps its address and its registration, which is
  // what lets UiInputTest assign to probes it already holds.
  Probe& operator=(const Probe&) = default;
  ~Probe() { g_alive.erase(this); }

  std::string name;
  // Null turns logging off for this probe.
  std::vector<std::string>* log = nullptr;
  // -1 means no preferred size on that axis, so the widget stretches.
  float pw = -1.0f, ph = -1.0f;
  bool capture = false;              // take the capture on UI_DOWN, give it back on UI_UP
  // NaN equals nothing, itself included, so a check on these fails if no event with a point has
  // arrived.
  float last_x = NAN, last_y = NAN;  // coordinates of the last record with x and y
  ui_draw_s last_draw{};
  int32_t last_key = -1;
};

const char* code_name(int32_t code) {
  switch (code) {
    case UI_CREATE: return "create";
    case UI_DESTROY: return "destroy";
    case UI_KEY_DOWN: return "keydown";
    case UI_KEY_UP: return "keyup";
    case UI_WHEEL: return "wheel";
    case UI_PAN: return "pan";
    case UI_ENTER: return "enter";
    case UI_LEAVE: return "leave";
    case UI_DOWN: return "down";
    case UI_MOVE: return "move";
    case UI_UP: return "up";
    case UI_PEN: return "pen";
    case UI_LAYOUT: return "layout";
    case UI_MEASURE: return "measure";
    case UI_DRAW: return "draw";
    default: return "?";
  }
}

// Every event with a point (pointer, wheel, pan, pen) leaves it in the probe.
template <class event_s>
bool remember_point(Probe* p, const event_s* event) {
  // The handler receives coordinates local to the widget, so a press at window x 30 on a probe
  // starting at 10 leaves 20 here.
  p->last_x = event->x;
  p->last_y = event->y;
  return true;
}

// Serves every probe widget. The state lives in the Probe behind widget->data, so one function can
// stand in for widgets of different sizes and behaviour.
bool probe_handler(widget_s* widget, int32_t code, void* data) {
  // On creation data is the pointer passed to ui_custom; in later events it is the event's own
  // struct. It has to be stored before the next line reads widget->data.
  if (code == UI_CREATE) widget->data = data;
  Probe* p = static_cast<Probe*>(widget->data);
  // Compares the address only, so a probe that has gone out of scope is not read.
  if (!g_alive.count(p)) return false;
  // Measuring is left out of the log, so the expected logs list only the layout and draw steps of
  // a frame.
  if (code != UI_MEASURE && p->log) p->log->push_back(std::string(code_name(code)) + ":" + p->name);
  switch (code) {
    case UI_MEASURE: {
      auto* m = static_cast<ui_measure_s*>(data);
      m->w = p->pw;
      m->h = p->ph;
      return true;
    }
    case UI_DOWN:
    case UI_MOVE:
    case UI_UP:
      remember_point(p, static_cast<ui_pointer_s*>(data));
      // With capture set, the press claims later input until the release, even when the pointer
      // leaves the widget. The point is recorded first, so a release outside still leaves its
      // coordinates.
      if (p->capture && code == UI_DOWN) widget_capture(widget);
      if (p->capture && code == UI_UP) widget_release(widget);
      return true;
    case UI_WHEEL: return remember_point(p, static_cast<ui_wheel_s*>(data));
    case UI_PAN: return remember_point(p, static_cast<ui_pan_s*>(data));
    case UI_PEN: return remember_point(p, static_cast<ui_pen_s*>(data));
    case UI_KEY_DOWN: p->last_key = static_cast<ui_key_s*>(data)->key; return true;
    // Copied by value so that the test can look at it after the draw pass has ended.
    case UI_DRAW: p->last_draw = *static_cast<ui_draw_s*>(data); return true;
    default: return true;
  }
}

struct Rect {
  float x, y, w, h;
};

::testing::AssertionResult RectIs(const widget_s* w, Rect r) {
  // Compares floats exactly, so the expected numbers have to come out without rounding, as the
  // whole and half units used here do.
  if (w->x == r.x && w->y == r.y && w->w == r.w && w->h == r.h)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "rect (" << w->x << ", " << w->y << ", " << w->w << ", " << w->h << "), expected ("
         << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    values = values_new();
    ui = ui_new(values);
  }
  void TearDown() override {
    // The context keeps a pointer to values, so it is freed before them.
    ui_free(ui);
    values->destroy(values);
  }
  // The widget stores the address of p, so p must not move while the tree is in use.
  widget_s* probe(Probe& p) { return ui_custom(ui, probe_handler, &p); }
  void frame(float w, float h) { ui_layout_draw(ui, &draw, 0, 0, w, h); }

  draw_s draw{nullptr};  // no NanoVG: every drawing call is a no-op
  values_s* values = nullptr;
  ui_s* ui = nullptr;
  std::vector<std::string> log;
};

TEST_F(UiTest, NewContextHasRootOpenAndPointerAtInfinity) {
  EXPECT_EQ(ui->values, values);
  ASSERT_NE(ui->stack[0], nullptr);
  // The root fills slots 0 and 1. Slot 1 is the open container, and top at 1 is the lowest level
  // that ui_end returns to.
  EXPECT_EQ(ui->stack[1], ui->stack[0]);
  EXPECT_EQ(ui->top, 1);
  EXPECT_EQ(ui->next_weight, 1.0f);
  // An infinite position lies in no widget, so nothing counts as under the pointer before the
  // first move.
  EXPECT_TRUE(std::isinf(ui->pointer_x) && ui->pointer_x > 0);
  EXPECT_TRUE(std::isinf(ui->pointer_y) && ui->pointer_y > 0);
  EXPECT_EQ(ui->stack[0]->parent, nullptr);
  // The root is the answer when nothing else is hit, even here where no layout has run.
  EXPECT_EQ(ui_hit(ui, 0, 0), ui->stack[0]);
}

TEST_F(UiTest, BuildingAppendsInOrderAndCustomCreateGetsTheUserPointer) {
  Probe a{"a", &log}, b{"b", &log};
  widget_s* col = ui_begin_column(ui, 10);
  widget_s* wa = probe(a);
  widget_s* row = ui_begin_row(ui, 5);
  widget_s* wb = probe(b);
  ui_end(ui);
  ui_end(ui);
  EXPECT_EQ(ui->top, 1);
  EXPECT_EQ(ui->stack[0]->child, col);
  EXPECT_EQ(col->parent, ui->stack[0]);
  // Passing null asks for the first child, and passing the last child gives null, which ends a
  // loop over the children.
  EXPECT_EQ(widget_next_child(col, nullptr), wa);
  EXPECT_EQ(widget_next_child(col, wa), row);
  EXPECT_EQ(widget_next_child(col, row), nullptr);
  EXPECT_EQ(row->child, wb);
  EXPECT_EQ(wb->parent, row);
  EXPECT_EQ(widget_data(wa), &a);
  // Containers are not probes, so only the two custom widgets appear in the log.
  EXPECT_EQ(log, (std::vector<std::string>{"create:a", "create:b"}));
}

TEST_F(UiTest, WeightAppliesUntilAContainerBeginsOrEnds) {
  Probe p[4];
  // The 0.5 holds for both probes and for the row itself. Beginning the row sets the weight back
  // to 1, which w3 gets; the 0.25 set inside is dropped by ui_end, so w4 gets 1 as well.
  ui_set_weight(ui, 0.5f);
  widget_s* w1 = probe(p[0]);
  widget_s* w2 = probe(p[1]);
  widget_s* row = ui_begin_row(ui, 0);
  widget_s* w3 = probe(p[2]);
  ui_set_weight(ui, 0.25f);
  ui_end(ui);
  widget_s* w4 = probe(p[3]);
  EXPECT_EQ(widget_weight(w1), 0.5f);
  EXPECT_EQ(widget_weight(w2), 0.5f);
  EXPECT_EQ(widget_weight(row), 0.5f);
  EXPECT_EQ(widget_weight(w3), 1.0f);
  EXPECT_EQ(widget_weight(w4), 1.0f);
}

TEST_F(UiTest, PlaceInsetsByMarginsAndKeepsNegativeSizes) {
  Probe p;
  widget_s* w = probe(p);
  ui_set_margins(ui, w, 10, 10, 10, 10);
  widget_place(w, 0, 0, 100, 50);
  // The margins come off both sides: 100 - 10 - 10 = 80 wide and 50 - 10 - 10 = 30 high.
  EXPECT_TRUE(RectIs(w, {10, 10, 80, 30}));
  widget_place(w, 5, 5, 15, 12);
  // 15 - 20 = -5 and 12 - 20 = -8 are kept as they are; placing does not clamp to 0.
  EXPECT_TRUE(RectIs(w, {15, 15, -5, -8}));
}

// The filter session's window: column with margins 10, a stretching view, a row of two
// buttons of weight 0.5 that together fill the row.
TEST_F(UiTest, FilterWindowExampleLaysOutAsWorkedThrough) {
  Probe view{"view"}, ok{"ok"}, cancel{"cancel"};
  ok.pw = 60;
  ok.ph = 48;
  cancel.pw = 90;
  cancel.ph = 48;
  widget_s* col = ui_begin_column(ui, 10);
  ui_set_margins(ui, col, 10, 10, 10, 10);
  widget_s* wv = probe(view);
  widget_s* row = ui_begin_row(ui, 5);
  ui_set_weight(ui, 0.5f);
  widget_s* wok = probe(ok);
  ui_set_weight(ui, 0.5f);
  widget_s* wcancel = probe(cancel);
  ui_end(ui);
  ui_end(ui);

  const float W = 640, H = 456;
  frame(W, H);
  EXPECT_TRUE(RectIs(ui->stack[0], {0, 0, W, H}));
  EXPECT_TRUE(RectIs(col, {10, 10, W - 20, H - 20}));
  // The column is H - 20 high. The row takes 48 and the gap 10, which leaves H - 78 = 378 for the
  // view; the row then starts at 378 + 10 = 388, or H - 68.
  EXPECT_TRUE(RectIs(wv, {0, 0, W - 20, H - 78}));
  EXPECT_TRUE(RectIs(row, {0, H - 68, W - 20, 48}));
  // 620 - 155 = 465 is left over and each button gets 232.5 of it: ok is 292.5 wide, cancel starts
  // at 297.5 and is 322.5 wide, which ends at 620.
  const float free_space = (W - 20) - (60 + 5 + 90);
  EXPECT_TRUE(RectIs(wok, {0, 0, 60 + free_space / 2, 48}));
  EXPECT_TRUE(RectIs(wcancel, {60 + free_space / 2 + 5, 0, 90 + free_space / 2, 48}));
  EXPECT_EQ(wcancel->x + wcancel->w, W - 20) << "the two buttons fill the row exactly";
}

TEST_F(UiTest, RootPlacesChildrenAtItsOriginWithTheirPreferredSize) {
  Probe sized{"s"}, stretch{"t"}, half{"h"};
  sized.pw = 30;
  sized.ph = 20;
  half.pw = -1;
  half.ph = 15;
  widget_s* ws = probe(sized);
  widget_s* wt = probe(stretch);
  widget_s* wh = probe(half);
  // The window origin (7, 9) must not show up in the children, whose positions are relative to the
  // root.
  ui_layout_draw(ui, &draw, 7, 9, 200, 100);
  EXPECT_TRUE(RectIs(ws, {0, 0, 30, 20}));
  EXPECT_TRUE(RectIs(wt, {0, 0, 200, 100}));
  // Each axis is decided by itself: no width stretches to 200 while the height stays 15.
  EXPECT_TRUE(RectIs(wh, {0, 0, 200, 15}));
}

// Rows and columns of probes: preferred sizes (−1 for none) and weights → placed sizes.
struct LineCase {
  const char* what;
  bool row;
  std::vector<float> pref;  // preferred width (row) or height (column)
  std::vector<float> weight;
  std::vector<float> pos;   // expected x (row) or y (column)
  std::vector<float> size;  // expected width (row) or height (column)
};

TEST_F(UiTest, RowAndColumnShareFreeSpaceByTheirRules) {
  // Every line is 300 long with gaps of 10. For the row with weight 2, 300 - 40 - 10 = 250 is free
  // and is split 2 to 2: the first child gets 40 + 125 = 165, the second starts at 175 and gets
  // 125. In the column of three, 300 - 40 - 20 = 240 is split 1 to 3 into 60 and 180, and the
  // weight of the fixed child does not count. A child measuring 0 does count, so the other one
  // gets only half of 290.
  const LineCase cases[] = {
      {"row, weights 1 with widths: exact widths, rest empty",
       true,
       {40, 60},
       {1, 1},
       {0, 50},
       {40, 60}},
      {"row, one stretching child takes all free width",
       true,
       {40, -1},
       {1, 1},
       {0, 50},
       {40, 250}},
      {"row, weight 2 adds a share to the preferred width",
       true,
       {40, -1},
       {2, 2},
       {0, 175},
       {165, 125}},
      {"row, weight 0 with width gives exactly the width",
       true,
       {40, -1},
       {0, 1},
       {0, 50},
       {40, 250}},
      {"column, positive heights exact, stretching shares by weight",
       false,
       {40, -1, -1},
       {1, 1, 3},
       {0, 50, 120},
       {40, 60, 180}},
      {"column, weight other than 1 adds nothing to a fixed height",
       false,
       {40, -1},
       {0.5f, 0.5f},
       {0, 50},
       {40, 250}},
      {"column, a child measuring 0 counts its weight and gets 0",
       false,
       {0, -1},
       {1, 1},
       {0, 10},
       {0, 145}},
  };
  for (const LineCase& c : cases) {
    ui_s* u = ui_new(values);
    widget_s* line = c.row ? ui_begin_row(u, 10) : ui_begin_column(u, 10);
    // Sized once and not grown afterwards, because the widgets keep pointers to its elements.
    std::vector<Probe> probes(c.pref.size());
    std::vector<widget_s*> widgets;
    for (size_t i = 0; i < c.pref.size(); ++i) {
      // The size across the line tells the two kinds apart: a row takes its height of 33 from the
      // children, while a column ignores the 77 and gives each child its full width of 300.
      probes[i].pw = c.row ? c.pref[i] : 77;
      probes[i].ph = c.row ? 33 : c.pref[i];
      ui_set_weight(u, c.weight[i]);
      widgets.push_back(ui_custom(u, probe_handler, &probes[i]));
    }
    ui_end(u);
    // The root gives a row its measured height (the tallest child), a column everything.
    ui_layout_draw(u, &draw, 0, 0, 300, 300);
    EXPECT_EQ(line->h, c.row ? 33.0f : 300.0f) << c.what;
    for (size_t i = 0; i < widgets.size(); ++i) {
      const widget_s* w = widgets[i];
      if (c.row) {
        EXPECT_TRUE(RectIs(w, {c.pos[i], 0, c.size[i], 33})) << c.what << ", child " << i;
      } else {
        EXPECT_TRUE(RectIs(w, {0, c.pos[i], 300, c.size[i]})) << c.what << ", child " << i;
      }
    }
    // Freed inside the loop while the probes of this case still exist.
    ui_free(u);
  }
}

TEST_F(UiTest, RowMeasuresTallestChildAndNoWidth) {
  Probe a, b;
  a.ph = 20;
  b.ph = 48;
  widget_s* row = ui_begin_row(ui, 0);
  probe(a);
  probe(b);
  ui_end(ui);
  // Starting at 0 makes sure the -1 below was written by the call and not left over.
  float w = 0, h = 0;
  widget_measure(row, &draw, 500, 500, &w, &h);
  EXPECT_EQ(w, -1.0f);
  EXPECT_EQ(h, 48.0f);

  widget_s* empty = ui_begin_row(ui, 0);
  ui_end(ui);
  widget_measure(empty, &draw, 500, 500, &w, &h);
  EXPECT_EQ(h, -1.0f) << "an empty row has no height of its own";
}

TEST_F(UiTest, LayoutAndDrawVisitParentsBeforeChildrenInListOrder) {
  Probe a{"a", &log}, b{"b", &log}, c{"c", &log};
  ui_begin_column(ui, 0);
  probe(a);
  probe(b);
  ui_end(ui);
  probe(c);
  // Drops the create records, so the log holds one frame only.
  log.clear();
  frame(100, 100);
  // The whole tree is laid out before the first widget draws, so drawing can rely on final
  // positions.
  EXPECT_EQ(log, (std::vector<std::string>{"layout:a", "layout:b", "layout:c", "draw:a", "draw:b",
                                           "draw:c"}));
}

TEST_F(UiTest, DrawGetsSizeAndPointerRelativeToTheWidget) {
  Probe top{"top"}, view{"view"};
  top.ph = 30;
  widget_s* col = ui_begin_column(ui, 10);
  ui_set_margins(ui, col, 10, 10, 10, 10);
  probe(top);
  probe(view);
  ui_end(ui);
  // The draw pass takes the pointer from the last move, so the move has to come before the frame.
  ui_pointer_move(ui, 100, 100, 0);
  frame(200, 200);
  // view sits at (0, 40) inside the column at (10, 10).
  EXPECT_EQ(view.last_draw.w, 180.0f);
  // 200 - 20 = 180 is the column's height; the top probe takes 30 and the gap 10, which leaves
  // 140. The pointer becomes 100 - 10 = 90 across and 100 - 10 - 40 = 50 down.
  EXPECT_EQ(view.last_draw.h, 140.0f);
  EXPECT_EQ(view.last_draw.pointer_x, 90.0f);
  EXPECT_EQ(view.last_draw.pointer_y, 50.0f);
  EXPECT_EQ(view.last_draw.draw, &draw);
}

TEST_F(UiTest, HitTestFindsDeepestWidgetAndLaterSiblingWins) {
  Probe a{"a"}, b{"b"}, inner{"inner"};
  inner.pw = 20;
  inner.ph = 20;
  widget_s* wa = probe(a);
  widget_s* wb = probe(b);  // also covers the whole root, on top of a
  widget_s* col = ui_begin_column(ui, 0);
  // The column covers 50 to 100 on both axes. In it inner takes the full width and 20 of the
  // height, so (55, 55) hits inner and (80, 80) only the column.
  ui_set_margins(ui, col, 50, 50, 0, 0);
  widget_s* wi = probe(inner);
  ui_end(ui);
  frame(100, 100);
  EXPECT_EQ(ui_hit(ui, 10, 10), wb) << "the later of two overlapping siblings";
  EXPECT_EQ(ui_hit(ui, 55, 55), wi);
  EXPECT_EQ(ui_hit(ui, 80, 80), col) << "inside the container, outside its children";
  EXPECT_EQ(ui_hit(ui, 150, 10), ui->stack[0]) << "outside every child of the root";
  EXPECT_EQ(ui_hit(ui, INFINITY, INFINITY), ui->stack[0]);
  (void)wa;
}

TEST_F(UiTest, HitTestEdgesAreHalfOpenAndMarginsLieOutside) {
  Probe a{"a"};
  a.pw = 30;
  a.ph = 20;
  widget_s* col = ui_begin_column(ui, 0);
  widget_s* wa = probe(a);
  ui_set_margins(ui, wa, 5, 5, 0, 0);
  ui_end(ui);
  frame(100, 100);
  // The preferred height of 20 includes the margin, so 15 remain and the probe covers y from 5 up
  // to, but not including, 20.
  ASSERT_TRUE(RectIs(wa, {5, 5, 100 - 5, 15}));
  EXPECT_EQ(ui_hit(ui, 5, 5), wa);
  EXPECT_EQ(ui_hit(ui, 4.9f, 10), col);
  EXPECT_EQ(ui_hit(ui, 99.9f, 19.9f), wa);
  EXPECT_EQ(ui_hit(ui, 50, 20), col) << "y + h is outside";
}

// Two capturing probes side by side, laid out once, for tests that send input and compare the log
// of who heard it.
class UiInputTest : public UiTest {
 protected:
  // A row with margins 10 at the top left, two probes 50 wide side by side: in window units
  // a covers x 10..60 and b x 70..120, both y 10..40.
  void SetUp() override {
    UiTest::SetUp();
    // Assigned, not rebuilt: the member's address is already registered, and the temporary takes
    // only its own out when it dies.
    a = Probe("a", &log);
    b = Probe("b", &log);
    a.pw = b.pw = 50;
    a.ph = b.ph = 40;
    a.capture = b.capture = true;
    widget_s* row = ui_begin_row(ui, 10);
    ui_set_margins(ui, row, 10, 10, 0, 0);
    wa = probe(a);
    wb = probe(b);
    ui_end(ui);
    frame(300, 200);
    // Leaves out the create, layout and draw records, so each test starts with an empty log.
    log.clear();
  }
  Probe a, b;
  widget_s* wa = nullptr;
  widget_s* wb = nullptr;
};

TEST_F(UiInputTest, HoverSendsLeaveEnterThenMove) {
  ui_pointer_move(ui, 20, 20, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"enter:a", "move:a"}));
  EXPECT_EQ(ui->hover, wa);
  log.clear();
  ui_pointer_move(ui, 30, 25, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"move:a"}));
  // The row's margin of 10 comes off both: 30 - 10 = 20 and 25 - 10 = 15.
  EXPECT_EQ(a.last_x, 20.0f);
  EXPECT_EQ(a.last_y, 15.0f);
  log.clear();
  ui_pointer_move(ui, 80, 20, 0);
  // The old widget hears of the loss before the new one is entered, and the move itself comes
  // last.
  EXPECT_EQ(log, (std::vector<std::string>{"leave:a", "enter:b", "move:b"}));
  EXPECT_EQ(b.last_x, 10.0f);
  EXPECT_EQ(ui->pointer_x, 80.0f);
  EXPECT_EQ(ui->pointer_y, 20.0f);
}

TEST_F(UiInputTest, CapturedWidgetGetsEverythingAndHoverStays) {
  ui_pointer_move(ui, 20, 20, 0);
  ui_pointer_down(ui, 20, 20, BUTTON_LEFT, 0);
  EXPECT_EQ(ui->captured, wa);
  log.clear();
  // This point lies on b, so without the capture the events from here on would go there.
  ui_pointer_move(ui, 80, 20, 0);
  ui_key_down(ui, 65, UI_MOD_SHIFT);
  ui_wheel(ui, 80, 20, 0.25f);
  ui_pan(ui, 80, 20, 1, 1);
  ui_pen(ui, 80, 20, 1, 2, 3);
  EXPECT_EQ(log, (std::vector<std::string>{"move:a", "keydown:a", "wheel:a", "pan:a", "pen:a"}));
  EXPECT_EQ(ui->hover, wa) << "no hit test while captured";
  log.clear();
  ui_pointer_up(ui, 200, 150, BUTTON_LEFT, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"up:a"}));
  // 200 - 10 = 190, although a is only 50 wide; coordinates are not clamped to the widget.
  EXPECT_EQ(a.last_x, 190.0f) << "local coordinates outside the widget";
  EXPECT_EQ(a.last_y, 140.0f);
  EXPECT_EQ(ui->captured, nullptr);
}

TEST_F(UiInputTest, KeyBeforeThePointerEnteredGoesToTheRoot) {
  ui_key_down(ui, 35, 0);
  ui_key_up(ui, 35, 0);
  // The root is no probe, so a key that goes to it leaves no record.
  EXPECT_TRUE(log.empty());
  ui_pointer_move(ui, 80, 20, 0);
  log.clear();
  ui_key_down(ui, 35, 0);
  ui_key_up(ui, 35, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"keydown:b", "keyup:b"}));
  EXPECT_EQ(b.last_key, 35);
}

TEST_F(UiInputTest, WheelAndPanGoToTheWidgetUnderTheStoredPointer) {
  ui_pointer_move(ui, 20, 20, 0);
  log.clear();
  // The carried position lies on b, the stored pointer on a.
  ui_wheel(ui, 80, 30, -0.25f);
  ui_pan(ui, 85, 35, 3, 4);
  EXPECT_EQ(log, (std::vector<std::string>{"wheel:a", "pan:a"}));
  // The pan came last, so its point is the one kept: 85 - 10 = 75 and 35 - 10 = 25.
  EXPECT_EQ(a.last_x, 75.0f) << "the operation's own x made local to a";
  EXPECT_EQ(a.last_y, 25.0f);
  EXPECT_EQ(ui->pointer_x, 20.0f) << "wheel and pan do not move the stored pointer";
}

TEST_F(UiInputTest, PressAndReleaseGoToTheWidgetUnderTheirOwnPosition) {
  // With its capture on, b would also receive the release, which here has to reach a.
  b.capture = false;
  ui_pointer_down(ui, 75, 15, BUTTON_RIGHT, UI_MOD_CTRL);
  ui_pointer_up(ui, 25, 15, BUTTON_RIGHT, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"down:b", "up:a"}));
  // Presses and releases do store their position, unlike wheel and pan.
  EXPECT_EQ(ui->pointer_x, 25.0f);
  EXPECT_EQ(ui->hover, nullptr) << "only moves track the hover widget";
  ui_pen(ui, 30, 30, 0.5f, 0, 0);
  EXPECT_EQ(log.back(), "pen:a");
  EXPECT_EQ(a.last_x, 20.0f);
}

TEST(UiDestroyTest, ChildrenAreDestroyedBeforeParentsInListOrder) {
  std::vector<std::string> log;
  values_s* values = values_new();
  ui_s* ui = ui_new(values);
  Probe a{"a", &log}, b{"b", &log}, c{"c", &log}, d{"d", &log}, parent{"parent", &log},
      child{"child", &log};
  ui_begin_column(ui, 0);
  ui_custom(ui, probe_handler, &a);
  ui_begin_row(ui, 0);
  ui_custom(ui, probe_handler, &b);
  ui_custom(ui, probe_handler, &c);
  ui_end(ui);
  ui_end(ui);
  widget_s* p = ui_custom(ui, probe_handler, &parent);
  ui_custom(ui, probe_handler, &d);
  // A custom widget can hold children too; link one by hand.
  widget_s* ch = ui_custom(ui, probe_handler, &child);
  // The child was appended to the root after d. Cutting it off there first keeps it from being
  // reachable twice, and so destroyed twice, once it hangs below p.
  p->sibling->sibling = nullptr;
  p->child = ch;
  ch->parent = p;
  // Both point into the tree about to be freed, so ui_free has to cope with hover and capture
  // still set.
  ui->hover = ch;
  ui->captured = p;
  log.clear();
  ui_free(ui);
  EXPECT_EQ(log, (std::vector<std::string>{"destroy:a", "destroy:b", "destroy:c", "destroy:child",
                                           "destroy:parent", "destroy:d"}));
  values->destroy(values);
  // Freeing a null context is allowed and does nothing.
  ui_free(nullptr);
}

TEST_F(UiTest, UnmatchedEndKeepsTheRootOpen) {
  // Nothing has been begun, so both calls must leave the root open instead of popping it.
  ui_end(ui);
  ui_end(ui);
  EXPECT_EQ(ui->top, 1);
  Probe p;
  widget_s* w = probe(p);
  EXPECT_EQ(w->parent, ui->stack[0]);
}

TEST_F(UiTest, NestingBeyondTheStackKeepsTheContextIntact) {
  widget_s* last = nullptr;
  for (int i = 0; i < 20; ++i) last = ui_begin_column(ui, 0);
  // Twenty begins from 1 would reach 21; top stops at the last slot, and each call still returns a
  // widget.
  EXPECT_EQ(ui->top, UI_STACK_SIZE - 1);
  EXPECT_NE(last, nullptr);
  // More ends than levels that were really pushed; the surplus stops at the root.
  for (int i = 0; i < 20; ++i) ui_end(ui);
  EXPECT_EQ(ui->top, 1);
  // The tree left behind must still survive a whole layout and draw pass.
  frame(100, 100);
}

}  // namespace
