#include <gtest/gtest.h>

#include <vector>

#include "outside/qelcomctrl/CIconCombo.h"
#include "outside/qelcomctrl/CIconComboEx.h"
#include "outside/qelcomctrl/QelGradientProgressCtrl.h"
#include "outside/qelcomctrl/QelIconCheckListBox.h"
#include "platform/window/CCheckListBox.h"
#include "platform/window/CComboBox.h"
#include "platform/window/CListBox.h"
#include "platform/window/CStatic.h"
#include "platform/window/HeadlessBackend.h"
#include "platform/window/RecordingDC.h"
#include "platform/window/ScriptedPrompter.h"
#include "platform/window/WindowStyle.h"
#include "tests/support/RecordingOwner.h"

namespace {

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override { owner.Create(Style::kVisible, CRect{0, 0, 200, 100}, nullptr, 1); }
    ScriptedPrompter user;
    ScopedHeadlessBackend backend{user};
    RecordingOwner owner;
};

TEST_F(ControlsTest, SortedListsFollowTheDisplayOrder) {
    CComboBox combo;
    combo.Create(Style::kSorted | Style::kDropDownList, CRect{0, 0, 100, 100}, &owner, 10);
    CListBox unsorted;
    unsorted.Create(0, CRect{}, &owner, 11);
    for (const char* name : {"Zèbre SA", "apple", "Éclair", "banane", "eclair"}) {
        combo.AddString(Chaine::FromUtf8(name));
        unsorted.AddString(Chaine::FromUtf8(name));
    }
    std::vector<std::string> shown;
    for (int i = 0; i < combo.GetCount(); ++i) {
        shown.push_back(combo.GetLBText(i).ToUtf8());
    }
    // Case and accents do not separate words at the first level: "eclair" and "Éclair" sit together.
    EXPECT_EQ(shown[0], "apple");
    EXPECT_EQ(shown[1], "banane");
    EXPECT_EQ(shown[4], "Zèbre SA");
    EXPECT_EQ(unsorted.GetText(0), Chaine::FromUtf8("Zèbre SA"));
    EXPECT_EQ(combo.FindStringExact(-1, Chaine("BANANE")), 1);
    EXPECT_EQ(combo.FindStringExact(-1, Chaine("cerise")), CB_ERR);
}

TEST_F(ControlsTest, SelectionFollowsItsItemAndNotifiesOnlyForTheUser) {
    CComboBox combo;
    combo.Create(Style::kSorted, CRect{}, &owner, 10);
    combo.AddString("b");
    combo.SetItemData(combo.AddString("d"), 4);
    EXPECT_EQ(combo.SetCurSel(1), 1);
    combo.AddString("a");  // inserted before the selection
    EXPECT_EQ(combo.GetCurSel(), 2);
    EXPECT_EQ(combo.GetItemData(combo.GetCurSel()), 4u);
    combo.DeleteString(0);
    EXPECT_EQ(combo.GetCurSel(), 1);
    combo.DeleteString(1);
    EXPECT_EQ(combo.GetCurSel(), -1);
    EXPECT_EQ(combo.SetCurSel(7), CB_ERR);
    EXPECT_EQ(combo.GetItemData(7), static_cast<DWORD_PTR>(CB_ERR));
    EXPECT_TRUE(owner.notes.empty());  // nothing the program does is reported

    combo.UserSelect(0);
    combo.UserSetDropped(true);
    EXPECT_TRUE(combo.GetDroppedState());
    combo.UserSetDropped(false);
    using Note = RecordingOwner::Note;
    EXPECT_EQ(owner.notes, (std::vector<Note>{{10, CBN_SELCHANGE}, {10, CBN_DROPDOWN}, {10, CBN_CLOSEUP}}));

    // A list box reports the user's selection only with the notify style; a set owner wins.
    RecordingOwner other;
    CListBox quiet, loud;
    quiet.Create(0, CRect{}, &owner, 20);
    loud.Create(Style::kNotify, CRect{}, &owner, 21);
    loud.SetOwner(&other);
    quiet.AddString("x");
    loud.AddString("x");
    owner.notes.clear();
    quiet.UserSelect(0);
    loud.UserSelect(0);
    EXPECT_TRUE(owner.notes.empty());
    EXPECT_EQ(other.notes, (std::vector<Note>{{21, LBN_SELCHANGE}}));
}

TEST_F(ControlsTest, CheckStatesAndTheirNotification) {
    CCheckListBox list;
    list.Create(Style::kSorted, CRect{}, &owner, 54082);
    list.SetItemData(list.AddString("Exercice 2"), 2);
    list.SetItemData(list.AddString("Exercice 0"), 0);
    list.SetCheck(1, BST_CHECKED);
    list.SetCheck(0, BST_INDETERMINATE);
    EXPECT_EQ(list.GetCheck(1), BST_CHECKED);
    EXPECT_EQ(list.GetCheck(0), BST_INDETERMINATE);
    EXPECT_EQ(list.GetCheck(5), LB_ERR);
    EXPECT_EQ(list.GetItemData(1), 2u);
    EXPECT_TRUE(owner.notes.empty());
    list.UserSetCheck(0, BST_UNCHECKED);
    EXPECT_EQ(owner.notes, (std::vector<RecordingOwner::Note>{{54082, CLBN_CHKCHANGE}}));
    list.ResetContent();
    EXPECT_EQ(list.GetCount(), 0);
}

// A peer that counts what it is told, to see what reaches the widget.
struct CountingPeer : WindowPeer {
    using WindowPeer::WindowPeer;
    std::vector<unsigned>* log;
    void Sync(unsigned changes) override { log->push_back(changes); }
};

struct CountingBackend : HeadlessBackend {
    using HeadlessBackend::HeadlessBackend;
    std::vector<unsigned> log;
    std::unique_ptr<WindowPeer> CreatePeer(CWnd& window) override {
        auto peer = std::make_unique<CountingPeer>(&window);
        peer->log = &log;
        return peer;
    }
};

TEST(ControlsRedraw, SuspendedRedrawingHoldsChangesUntilTheResume) {
    ScriptedPrompter user;
    CountingBackend backend(user);
    WindowBackend& previous = WindowBackend::Current();
    WindowBackend::Install(&backend);
    {
        CComboBox combo;
        combo.Create(0, CRect{}, nullptr, 1);
        backend.log.clear();
        combo.SetRedraw(false);
        combo.AddString("a");
        combo.SetCurSel(0);
        combo.EnableWindow(false);
        EXPECT_TRUE(backend.log.empty());
        combo.SetRedraw(true);
        ASSERT_EQ(backend.log.size(), 1u);
        EXPECT_EQ(backend.log[0], Change::kItems | Change::kSelection | Change::kEnabled);
        combo.SetWindowText(Chaine());  // no change, nothing told
        EXPECT_EQ(backend.log.size(), 1u);
    }
    WindowBackend::Install(&previous);
}

TEST_F(ControlsTest, IconComboDrawsIconAndTextAndRestoresTheSurface) {
    CIconCombo combo;
    combo.Create(Style::kOwnerDrawFixed, CRect{}, &owner, 64426);
    CFont bold;
    bold.CreateFontIndirect(LOGFONT{"Arial", 80, FW_BOLD, false});
    combo.SetFont(&bold);
    combo.AddString("Exercice 1", 28009u);
    combo.AddString("Sans icône", QelIcon());
    RecordingDC dc;
    DRAWITEMSTRUCT item;
    item.pDC = &dc;
    item.itemID = 0;
    item.itemState = ODS_SELECTED | ODS_FOCUS;
    item.rcItem = {0, 0, 100, 18};
    combo.DrawItem(&item);
    ASSERT_EQ(dc.icons.size(), 1u);
    EXPECT_EQ(dc.icons[0], QelIcon::Resource(28009));
    ASSERT_EQ(dc.texts.size(), 1u);
    EXPECT_EQ(dc.texts[0].text, Chaine("Exercice 1"));
    EXPECT_EQ(dc.texts[0].font.weight, FW_BOLD);
    EXPECT_EQ(dc.texts[0].colour, GetSysColor(COLOR_HIGHLIGHTTEXT));
    EXPECT_EQ(dc.focusRects, 1);
    EXPECT_EQ(dc.font, nullptr);  // what the drawing changed is back
    EXPECT_EQ(dc.bkMode, OPAQUE);

    item.itemID = 1;
    item.itemState = 0;
    combo.DrawItem(&item);
    EXPECT_EQ(dc.icons.size(), 1u);  // no picture for a null icon
    EXPECT_EQ(dc.texts.back().colour, GetSysColor(COLOR_WINDOWTEXT));
}

TEST_F(ControlsTest, ImageListsGiveTheItemIcons) {
    CIconComboEx ex;
    ex.Create(0, CRect{}, &owner, 1);
    ex.AddString("Alpha", QelIcon::FileType("/d/Alpha.qel"));
    ex.AddString("Tous", QelIcon());
    EXPECT_EQ(ex.GetItemIcon(0), QelIcon::FileType("/d/Alpha.qel"));
    EXPECT_TRUE(ex.GetItemIcon(1).IsNull());
    ex.Reset();
    EXPECT_EQ(ex.GetCount(), 0);
    for (int refill = 0; refill < 3; ++refill) {  // refills reuse the icons already listed
        ex.Reset();
        ex.AddString("Alpha", QelIcon::FileType("/d/Alpha.qel"));
    }
    EXPECT_EQ(ex.GetImageList()->GetImageCount(), 1);

    const int qel = CImageList::SystemSmallIndexOf("/a/Un.qel");
    EXPECT_EQ(CImageList::SystemSmallIndexOf("/b/DEUX.QEL"), qel);  // one picture per type
    EXPECT_NE(CImageList::SystemSmallIndexOf("/b/deux.txt"), qel);

    QelIconCheckListBox checks;
    checks.Create(Style::kSorted, CRect{}, &owner, 2);
    EXPECT_TRUE(checks.GetItemIcon(checks.AddString("b", qel)).IsNull());  // no image list yet
    checks.SetImageList(&CImageList::SystemSmall());
    EXPECT_EQ(checks.GetItemIcon(checks.AddString("a", qel)), CImageList::SystemSmall().GetIcon(qel));
    EXPECT_EQ(checks.GetText(0), Chaine("a"));
}

TEST_F(ControlsTest, ProgressPositionStaysInItsRange) {
    QelGradientProgressCtrl bar;
    bar.Create(Style::kSmooth, CRect{}, &owner, 64436);
    bar.SetRange(0, 50);
    EXPECT_EQ(bar.SetPos(80), 0);
    EXPECT_EQ(bar.GetPos(), 50);
    bar.SetRange(10, 20);
    EXPECT_EQ(bar.GetPos(), 20);
    bar.SetPos(-3);
    EXPECT_EQ(bar.GetPos(), 10);
}

TEST_F(ControlsTest, FontFallsBackToTheParentThenTheDefault) {
    CStatic label;
    label.Create(0, CRect{}, &owner, 3);
    EXPECT_EQ(label.GetFont(), CFont::DefaultGui());
    CFont big;
    big.CreatePointFont(160, "Arial");
    owner.SetFont(&big);
    EXPECT_EQ(label.GetFont(), &big);
    LOGFONT spec;
    ASSERT_TRUE(label.GetFont()->GetLogFont(&spec));
    EXPECT_EQ(spec.pointTenths, 160);
    CFont none;
    EXPECT_FALSE(none.GetLogFont(&spec));
}

}  // namespace
