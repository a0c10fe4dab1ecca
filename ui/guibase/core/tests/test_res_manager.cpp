// The resource manager: the five name spaces, the theme sections, duplicates, renaming,
// ownership hand-over and cloning of style items and groups; the item rectangle of style items.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <climits>
#include <memory>

#include "ui/guibase/core/du_font.h"
#include "ui/guibase/core/du_geometry.h"
#include "ui/guibase/core/du_image.h"
#include "ui/guibase/core/du_image_style.h"
#include "ui/guibase/core/du_line_style.h"
#include "ui/guibase/core/du_rect_style.h"
#include "ui/guibase/core/du_res_manager.h"
#include "ui/guibase/core/du_style_group.h"
#include "ui/guibase/core/du_text_style.h"
#include "ui/guibase/core/tests/guibase_test_util.h"
#include "ui/guibase/core/tests/skin_test_util.h"
#include "ui/guibase/core/xml_readers.h"

namespace {

using guibase_test::ResManagerPtr;

// A manager (without a window manager, so images stay empty) loaded from a theme element.
ResManagerPtr load_theme(tinyxml2::XMLDocument* doc, const char* xml) {
  // EXPECT is used because the ASSERT macros return without a value and so compile only in void
  // functions. When the text does not parse, the failure is recorded and the test runs on with
  // what the loader made of it.
  EXPECT_EQ(doc->Parse(xml), tinyxml2::XML_SUCCESS);
  ResManagerPtr manager(new duResManager(nullptr));
  EXPECT_EQ(manager->LoadTheme(doc->FirstChildElement("theme")), 1);
  return manager;
}

// The tag of a child in the image section plays no part: the font element named A becomes an
// image. In the style section the tag does decide, since it selects the kind of style item.
TEST(ResManager, ThemeSectionsFirstOfEachAnyTagPerTypeNames) {
  tinyxml2::XMLDocument doc;
  // The capture has to exist before the load, because the refusal searched for below is written
  // while the theme is being read.
  skin_test::DebugLines lines;
  ResManagerPtr manager = load_theme(&doc, R"xml(<theme>
      <dsimage><image name="a"/><font name="A"/><image name="B"/><image name="a"/></dsimage>
      <dsimage><image name="second"/></dsimage>
      <dsfont><font name="a" height="9" weight="700" italic="yes" underline="true" strikeout="FALSE"/></dsfont>
      <other><image name="ignored"/></other>
      <dsstyle><style name="s"><rect/><unknown/><Text/><LINE/><image/></style></dsstyle>
      <dsrgn><rgn name="r" type="roundrect" roundx="3" roundy="4"/></dsrgn>
    </theme>)xml");
  // Two images a and A, B sorting first by code unit; the later a is refused with its line.
  EXPECT_EQ(skin_test::names(manager.get(), DU_RES_IMAGE), (std::vector<std::u16string>{u"A", u"B", u"a"}));
  EXPECT_NE(lines.text().find("AddResObj [a] failed\n"), std::string::npos) << lines.text();
  // This image stands in the second dsimage section. Sections of the same name are not merged, so
  // only the first one counts.
  EXPECT_EQ(manager->GetResObj(u"second", DU_RES_IMAGE), nullptr);
  EXPECT_EQ(manager->GetResObj(u"ignored", DU_RES_IMAGE), nullptr);
  // A font named a beside the image a.
  auto* font = static_cast<duFont*>(manager->GetResObj(u"a", DU_RES_FONT));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->GetHeight(), 9);
  EXPECT_EQ(font->GetWeight(), 700);
  EXPECT_EQ(font->GetItalic(), 0);  // "yes" is neither word
  EXPECT_EQ(font->GetUnderline(), 1);
  EXPECT_EQ(font->GetStrikeout(), 0);
  EXPECT_NE(font->GetHFont(), nullptr);
  auto* group = static_cast<duStyleGroup*>(manager->GetResObj(u"s", DU_RES_STYLEGROUP));
  ASSERT_NE(group, nullptr);
  // The style element has five children, but the unknown tag yields no item and leaves no gap:
  // Text follows rect at index 1. Text and LINE are recognised despite their capitals, so the tags
  // are compared without regard to case.
  ASSERT_EQ(group->GetCount(), 4);
  EXPECT_EQ(group->GetStyle(0)->GetStyleType(), DU_STYLE_RECT);
  EXPECT_EQ(group->GetStyle(1)->GetStyleType(), DU_STYLE_TEXT);
  EXPECT_EQ(group->GetStyle(2)->GetStyleType(), DU_STYLE_LINE);
  EXPECT_EQ(group->GetStyle(3)->GetStyleType(), DU_STYLE_IMAGE);
  // Items made while loading get the manager set on them too, not only resources made through
  // CreateResObj.
  EXPECT_EQ(group->GetStyle(0)->GetResManager(), manager.get());
  EXPECT_EQ(manager->GetResObjCount(DU_RES_RGN), 1);

  tinyxml2::XMLDocument empty;
  ResManagerPtr nothing = load_theme(&empty, "<theme/>");
  // 1 to 5 are the valid resource types, one for each name space; 0 and 6 are refused by
  // CreateResObj in a later test.
  for (int type = 1; type <= 5; ++type) EXPECT_EQ(nothing->GetResObjCount(type), 0);
  EXPECT_EQ(nothing->LoadTheme(nullptr), 0);
}

// Follows who owns a resource. CreateResObj gives the object to the caller, a successful AddResObj
// passes it to the manager, a refused one leaves it with the caller, RemoveResObj hands it back,
// and DeleteResObj ends it inside the manager. Calling Destroy on a stored object would leave the
// manager with a dangling pointer.
TEST(ResManager, AddGetRenameRemoveDelete) {
  ResManagerPtr manager(new duResManager(nullptr));
  duResBase* first = manager->CreateResObj(u"pic", DU_RES_IMAGE);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetResManager(), manager.get());
  EXPECT_EQ(manager->GetResObj(u"pic", DU_RES_IMAGE), nullptr);  // made, not stored
  ASSERT_EQ(manager->AddResObj(first), 1);
  duResBase* second = manager->CreateResObj(u"pic", DU_RES_IMAGE);
  {
    // The inner scope limits the capture to the refused add, which is what lets the test demand
    // exactly one line.
    skin_test::DebugLines lines;
    EXPECT_EQ(manager->AddResObj(second), 0);
    ASSERT_EQ(lines.lines().size(), 1u);
    // The search text begins with the closing bracket, so the message must follow a bracketed
    // prefix directly, while the content of that prefix stays open.
    EXPECT_NE(lines.lines()[0].find("]AddResObj [pic] failed\n"), std::string::npos);
  }
  EXPECT_EQ(manager->GetResObj(u"pic", DU_RES_IMAGE), first);
  second->Destroy();  // refused: still the caller's

  ASSERT_EQ(manager->AddResObj(manager->CreateResObj(u"other", DU_RES_IMAGE)), 1);
  // A refused rename must change nothing: the next line finds the object still under its old key.
  EXPECT_EQ(manager->RenameResObj(u"pic", DU_RES_IMAGE, u"other"), 0);  // taken
  EXPECT_EQ(manager->GetResObj(u"pic", DU_RES_IMAGE), first);
  EXPECT_EQ(manager->RenameResObj(u"gone", DU_RES_IMAGE, u"new"), 0);
  // A rename keeps the object and moves its key. The checks below cover the three things that must
  // agree afterwards: the new key finds the same pointer, the object's own name has changed, and
  // the old key is free.
  EXPECT_EQ(manager->RenameResObj(u"pic", DU_RES_IMAGE, u"renamed"), 1);
  EXPECT_EQ(manager->GetResObj(u"renamed", DU_RES_IMAGE), first);
  EXPECT_EQ(std::u16string(first->GetName()), u"renamed");
  EXPECT_EQ(manager->GetResObj(u"pic", DU_RES_IMAGE), nullptr);

  EXPECT_EQ(manager->RemoveResObj(u"renamed", DU_RES_IMAGE), 1);
  EXPECT_EQ(manager->RemoveResObj(u"renamed", DU_RES_IMAGE), 0);
  first->Destroy();  // the caller's again
  // No Destroy follows here, unlike after RemoveResObj. The test never kept a pointer to this
  // image, so the manager has to dispose of it.
  EXPECT_EQ(manager->DeleteResObj(u"other", DU_RES_IMAGE), 1);
  EXPECT_EQ(manager->DeleteResObj(u"other", DU_RES_IMAGE), 0);
  EXPECT_EQ(manager->GetResObjCount(DU_RES_IMAGE), 0);

  // Names are cut to 127 characters; the stored key is what the resource keeps.
  const std::u16string long_name(200, u'n');
  // The 200 characters become a name of 127, and the lookup with 127 succeeds because the object
  // is stored under its shortened name, not under the text passed in.
  ASSERT_EQ(manager->AddResObj(manager->CreateResObj(long_name.c_str(), DU_RES_FONT)), 1);
  EXPECT_NE(manager->GetResObj(std::u16string(127, u'n').c_str(), DU_RES_FONT), nullptr);
}

// Bad arguments are answered with null or 0 and must neither crash nor add anything. Callers can
// therefore pass on unchecked lookups, such as a null result given straight to AddResObj.
TEST(ResManager, RefusalsOfNullsAndTypes) {
  ResManagerPtr manager(new duResManager(nullptr));
  EXPECT_EQ(manager->CreateResObj(nullptr, DU_RES_IMAGE), nullptr);
  // 0 and 6 are the values just outside the valid range 1 to 5.
  EXPECT_EQ(manager->CreateResObj(u"x", 0), nullptr);
  EXPECT_EQ(manager->CreateResObj(u"x", 6), nullptr);
  // Style items have a range of their own, 1 to 4, so 5 is valid as a resource type but not as a
  // style type.
  EXPECT_EQ(manager->CreateStyle(0), nullptr);
  EXPECT_EQ(manager->CreateStyle(5), nullptr);
  EXPECT_EQ(manager->AddResObj(nullptr), 0);
  EXPECT_EQ(manager->GetResObj(nullptr, DU_RES_IMAGE), nullptr);
  EXPECT_EQ(manager->GetResObj(u"x", 9), nullptr);
  EXPECT_EQ(manager->GetResObjCount(-1), 0);
  // Index 0 is already out of range in an empty name space, and -1 must not be used as an offset.
  EXPECT_EQ(manager->GetResObjByIndex(0, DU_RES_IMAGE), nullptr);
  EXPECT_EQ(manager->GetResObjByIndex(-1, DU_RES_IMAGE), nullptr);
  EXPECT_EQ(manager->DeleteResObj(nullptr, DU_RES_IMAGE), 0);
  EXPECT_EQ(manager->RenameResObj(nullptr, DU_RES_IMAGE, u"a"), 0);
  EXPECT_EQ(manager->RenameResObj(u"a", DU_RES_IMAGE, nullptr), 0);
  EXPECT_EQ(manager->CloneStyle(nullptr), nullptr);
  EXPECT_EQ(manager->CloneStyleGroup(nullptr, u"g"), nullptr);
  EXPECT_EQ(std::u16string(manager->GetType()), u"duResManager");
}

// The attributes carry values that differ from one another, so that a clone which drops a field or
// copies it into its neighbour fails. The checks read the copy and not the loaded group, and
// therefore cover the reading of the XML and the cloning together.
TEST(ResManager, ClonesCarryEveryAttribute) {
  tinyxml2::XMLDocument doc;
  ResManagerPtr manager = load_theme(&doc, R"xml(<theme><dsstyle><style name="g">
      <image state="checked" left="-9999" top="2" right="-3" bottom="-4" width="5" height="6" left_part="1" right_part="2"
             top_part="3" bottom_part="4" selectleft="5" selecttop="6" selectwidth="7" selectheight="8" picfile="p" paintmode="tile"/>
      <text state="over" textcolor="RGB(1,2,3)" bsingleline="false" font="f" halign="right" valign="bottom"/>
      <rect fillcolor="RGB(4,5,6)" bordercolor="RGB(7,8,9)" bfill="false" fill="true" bborder="true" border="false"
            borderwidth="3" bordertype="dot"/>
      <line color="RGB(10,11,12)" linewidth="2" linetype="dashdot" startpoint="(1,2)" endpoint="(-3,-4)"/>
    </style></dsstyle></theme>)xml");
  auto* group = static_cast<duStyleGroup*>(manager->GetResObj(u"g", DU_RES_STYLEGROUP));
  ASSERT_NE(group, nullptr);
  // A clone needs a name of its own; an empty one is refused just as a null source group is.
  EXPECT_EQ(manager->CloneStyleGroup(group, u""), nullptr);
  // The clone is not entered in the manager, so it belongs to the caller, and the deleter gets rid
  // of it at the end of the test.
  std::unique_ptr<duStyleGroup, guibase_test::DestroyObject> copy(manager->CloneStyleGroup(group, u"copy"));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::u16string(copy->GetName()), u"copy");
  EXPECT_EQ(manager->GetResObj(u"copy", DU_RES_STYLEGROUP), nullptr);  // not stored
  ASSERT_EQ(copy->GetCount(), 4);
  // The copy is deep. With shared item pointers, changing the line item further down would also
  // change the loaded group, and both groups would hold the same items when they are destroyed.
  for (int i = 0; i < 4; ++i) EXPECT_NE(copy->GetStyle(i), group->GetStyle(i));

  // The casts are unchecked and rely on the copy keeping the order of the XML: image, text, rect,
  // line. Reordering the elements in the skin text means changing these indexes too.
  auto* image = static_cast<duImageStyle*>(copy->GetStyle(0));
  EXPECT_EQ(image->GetState(), DU_STATE_CHECKED);
  EXPECT_EQ(image->GetLeft(), DU_CENTER);  // -9999 means centred
  EXPECT_EQ(image->GetTop(), 2);
  EXPECT_EQ(image->GetRight(), -3);
  EXPECT_EQ(image->GetBottom(), -4);
  EXPECT_EQ(image->GetWidth(), 5);
  EXPECT_EQ(image->GetHeight(), 6);
  // Four one-digit values are packed into one number, 1 * 1000 + 2 * 100 + 3 * 10 + 4 = 1234, so
  // two swapped parts show up as a different number.
  EXPECT_EQ(image->GetLeftPart() * 1000 + image->GetRightPart() * 100 + image->GetTopPart() * 10 + image->GetBottomPart(), 1234);
  EXPECT_EQ(image->GetSelectLeft() * 1000 + image->GetSelectTop() * 100 + image->GetSelectWidth() * 10 + image->GetSelectHeight(), 5678);
  EXPECT_EQ(std::u16string(image->GetPicFile()), u"p");
  EXPECT_EQ(std::u16string(image->GetPaintMode()), u"tile");

  auto* text = static_cast<duTextStyle*>(copy->GetStyle(1));
  EXPECT_EQ(text->GetState(), DU_STATE_OVER);
  EXPECT_EQ(text->GetTextColor(), RGB(1, 2, 3));
  EXPECT_EQ(text->GetSingleLine(), 0);
  EXPECT_EQ(std::u16string(text->GetFont()), u"f");
  // The two bits come from halign right and valign bottom. The comparison is exact, so bsingleline
  // false must not leave a further bit set.
  EXPECT_EQ(text->GetDrawFlags(), 0x2u | 0x8u);

  auto* rect = static_cast<duRectStyle*>(copy->GetStyle(2));
  EXPECT_EQ(rect->GetFillColor(), RGB(4, 5, 6));
  EXPECT_EQ(rect->GetBorderColor(), RGB(7, 8, 9));
  EXPECT_EQ(rect->GetFill(), 1);    // "fill" read after "bfill" wins
  EXPECT_EQ(rect->GetBorder(), 0);  // "border" after "bborder"
  EXPECT_EQ(rect->GetBorderWidth(), 3);
  EXPECT_EQ(std::u16string(rect->GetBorderType()), u"dot");

  auto* line = static_cast<duLineStyle*>(copy->GetStyle(3));
  POINT start{}, end{};
  ASSERT_EQ(line->GetStartPoint(&start), 1);
  ASSERT_EQ(line->GetEndPoint(&end), 1);
  EXPECT_EQ(line->GetColor(), RGB(10, 11, 12));
  EXPECT_EQ(line->GetLineWidth(), 2);
  EXPECT_EQ(std::u16string(line->GetLineType()), u"dashdot");
  // With the point (1,2) this is 1 * 10 + 2 = 12, and the end point (-3,-4) gives -34, which shows
  // that the signs survive parsing and cloning.
  EXPECT_EQ(start.x * 10 + start.y, 12);
  EXPECT_EQ(end.x * 10 + end.y, -34);
  EXPECT_EQ(line->GetStartPoint(nullptr), 0);
  // Null stands for the default here and does not leave the old value: dashdot becomes solid.
  line->SetLineType(nullptr);
  EXPECT_EQ(std::u16string(line->GetLineType()), u"solid");
  // A null point resets the start to (0,0). The variable still holds (1,2) from before, so the
  // zero sum shows that the getter wrote it again.
  line->SetStartPoint(nullptr);
  line->GetStartPoint(&start);
  EXPECT_EQ(start.x + start.y, 0);
}

// An item has two sets of defaults. CreateStyle gives black text and a border one pixel wide,
// while OnCreate writes its own values for attributes the element lacks. A missing attribute
// therefore does not keep what the item had before.
TEST(StyleItems, DefaultsOfMadeAndLoadedItemsDiffer) {
  ResManagerPtr manager(new duResManager(nullptr));
  std::unique_ptr<duTextStyle, guibase_test::DestroyObject> made(static_cast<duTextStyle*>(manager->CreateStyle(DU_STYLE_TEXT)));
  EXPECT_EQ(made->GetTextColor(), 0u);
  EXPECT_EQ(made->GetSingleLine(), 1);
  EXPECT_EQ(made->GetState(), DU_STATE_NORMAL);
  std::unique_ptr<duRectStyle, guibase_test::DestroyObject> rect(static_cast<duRectStyle*>(manager->CreateStyle(DU_STYLE_RECT)));
  EXPECT_EQ(rect->GetFillColor(), 0xFFFFFFu);
  EXPECT_EQ(rect->GetBorderWidth(), 1);
  // Loaded from the skin, missing colours read white and missing widths 0.
  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.Parse("<r/>"), tinyxml2::XML_SUCCESS);
  // The element has no attributes at all. The border width goes from 1 to 0, which shows that
  // OnCreate overwrites an item already set up.
  rect->OnCreate(doc.FirstChildElement());
  EXPECT_EQ(rect->GetBorderColor(), 0xFFFFFFu);
  EXPECT_EQ(rect->GetBorderWidth(), 0);
  made->OnCreate(doc.FirstChildElement());
  EXPECT_EQ(made->GetTextColor(), 0xFFFFFFu);
}

TEST(StyleItems, ItemRectangleTable) {
  struct Case {
    const char* what;
    // An offset of 0 for right or bottom means the element's own edge, and a negative one counts
    // back from the far edge. A width or height other than 0 sets the size and takes the place of
    // right or bottom.
    int left, top, right, bottom, width, height;
    RECT element;
    RECT expected;
  };
  // Centred by width: the element is 100 wide, so left = 10 + (100 - 20) / 2 = 50 and right = 70.
  // Vertically (51 - 10) / 2 is cut to 20. Inset: right = 100 - 5 = 95 and bottom = 40 - 5 = 35.
  // Empty both ways: left 10 meets right 100 - 90 = 10, and top 5 meets bottom 50 - 45 = 5, so the
  // whole element is used instead. In the last row 10 + INT_MAX would overflow and stays at
  // INT_MAX.
  const Case cases[] = {
      {"centred by width", DU_CENTER, 0, 0, 0, 20, 0, {10, 0, 110, 50}, {50, 0, 70, 50}},
      {"from the bottom edge", 0, -30, 0, 0, 0, 0, {0, 0, 100, 200}, {0, 170, 100, 200}},
      {"all zero is the element", 0, 0, 0, 0, 0, 0, {3, 4, 50, 60}, {3, 4, 50, 60}},
      {"inset by 5", 5, 5, -5, -5, 0, 0, {0, 0, 100, 40}, {5, 5, 95, 35}},
      {"width and height fix the size", 10, 5, 0, 0, 30, 8, {10, 10, 110, 60}, {20, 15, 50, 23}},
      {"centred vertically", 0, DU_CENTER, 0, 0, 0, 10, {0, 0, 100, 51}, {0, 20, 100, 30}},
      {"empty both ways is the element", 10, 5, -90, -45, 0, 0, {0, 0, 100, 50}, {0, 0, 100, 50}},
      {"sums clamp to int32", INT_MAX, 0, INT_MAX, 0, 0, 0, {10, 0, 20, 5}, {INT_MAX, 0, INT_MAX, 5}},
  };
  ResManagerPtr manager(new duResManager(nullptr));
  std::unique_ptr<duStyleBase, guibase_test::DestroyObject> item(manager->CreateStyle(DU_STYLE_RECT));
  // One item serves all rows. Each row sets all six values, so nothing is left over from the row
  // before.
  for (const Case& c : cases) {
    item->SetLeft(c.left);
    item->SetTop(c.top);
    item->SetRight(c.right);
    item->SetBottom(c.bottom);
    item->SetWidth(c.width);
    item->SetHeight(c.height);
    RECT out{};
    item->CalcItemRect(c.element, &out);
    EXPECT_EQ(out.left, c.expected.left) << c.what;
    EXPECT_EQ(out.top, c.expected.top) << c.what;
    EXPECT_EQ(out.right, c.expected.right) << c.what;
    EXPECT_EQ(out.bottom, c.expected.bottom) << c.what;
  }
}

TEST(StyleGroups, ItemsMoveAndDelete) {
  ResManagerPtr manager(new duResManager(nullptr));
  std::unique_ptr<duStyleGroup, guibase_test::DestroyObject> group(
      static_cast<duStyleGroup*>(manager->CreateResObj(u"g", DU_RES_STYLEGROUP)));
  duStyleBase* a = manager->CreateStyle(DU_STYLE_RECT);
  duStyleBase* b = manager->CreateStyle(DU_STYLE_LINE);
  // The group takes the items over: the test never destroys a or b itself.
  group->AddStyle(a);
  group->AddStyle(b);
  // A null item is ignored and not stored as an empty slot, so the count stays at 2.
  group->AddStyle(nullptr);
  ASSERT_EQ(group->GetCount(), 2);
  // The first item cannot go up and the last cannot go down; both calls return 0 and leave the
  // order alone.
  EXPECT_EQ(group->MoveUp(0), 0);
  EXPECT_EQ(group->MoveDown(1), 0);
  // Moving index 0 down swaps it with its neighbour, a b becoming b a. MoveUp(1) below undoes
  // exactly that.
  EXPECT_EQ(group->MoveDown(0), 1);
  EXPECT_EQ(group->GetStyle(0), b);
  EXPECT_EQ(group->MoveUp(1), 1);
  EXPECT_EQ(group->GetStyle(0), a);
  EXPECT_EQ(group->GetStyle(2), nullptr);
  EXPECT_EQ(group->GetStyle(-1), nullptr);
  EXPECT_EQ(group->DeleteStyle(2), 0);
  // The items behind a deleted one close up, so b goes from index 1 to 0. The pointer a must not
  // be used after this.
  EXPECT_EQ(group->DeleteStyle(0), 1);
  EXPECT_EQ(group->GetStyle(0), b);
  // The size starts at 5 x 5 so that the zero below proves the call wrote it. Only the line item
  // is left in the group at this point.
  SIZE size{5, 5};
  group->GetTextSize(DU_STATE_NORMAL, u"x", &size);  // no text item: zero
  EXPECT_EQ(size.cx + size.cy, 0);
}

}  // namespace
