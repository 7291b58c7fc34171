// The folder combo boxes on a real catalogue of folders built on disk: what is listed and in
// which order, when the list is rebuilt, which item is selected, the filters, the owner's
// notifications and the drawing of an empty selection field.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "catalogue/QelRefreshObserver.h"
#include "folder/QelFolder.h"
#include "foundation/QelPath.h"
#include "foundation/QelResources.h"
#include "platform/window/RecordingDC.h"
#include "platform/window/WindowStyle.h"
#include "tests/ui/UiFixture.h"
#include "ui/QelFolderCombo.h"
#include "ui/QelFolderComboEx.h"

namespace {

constexpr UINT kComboId = 100;

template <class Combo>
std::vector<std::string> Texts(const Combo& combo) {
    std::vector<std::string> texts;
    for (int i = 0; i < combo.GetCount(); ++i) {
        texts.push_back(combo.GetLBText(i).ToUtf8());
    }
    return texts;
}

template <class Combo>
class FolderComboTest : public UiFixture {
protected:
    FolderComboTest() {
        combo.Create(Style::kDropDownList | Style::kOwnerDrawFixed, CRect{0, 0, 150, 100}, &owner, kComboId);
    }
    ~FolderComboTest() override { combo.Exit(); }
    Chaine Selected() const {
        return combo.GetCurSel() < 0 ? Chaine("-") : combo.GetLBText(combo.GetCurSel());
    }

    Combo combo;
};

using Combos = ::testing::Types<QelFolderCombo, QelFolderComboEx>;
TYPED_TEST_SUITE(FolderComboTest, Combos);

TYPED_TEST(FolderComboTest, ListsTheValidFoldersByCompanyNameInBoldWithTheirIcons) {
    auto& box = this->combo;
    box.Fill();
    EXPECT_EQ(box.GetCount(), 0);
    EXPECT_FALSE(box.IsWindowEnabled());  // an empty catalogue
    EXPECT_EQ(box.GetFont()->Spec().weight, FW_BOLD);

    const Chaine zebre = this->Add("Z", "Zèbre SA");
    const Chaine acme = this->Add("A", "acme");
    this->Add("E", "Éclair");
    const Chaine broken = this->Add("B", "Broken");
    this->RemoveFromDisk(broken);  // no longer a valid path
    box.Fill();
    EXPECT_EQ(Texts(box), (std::vector<std::string>{"acme", "Éclair", "Zèbre SA"}));
    EXPECT_TRUE(box.IsWindowEnabled());
    EXPECT_EQ(box.GetItemDataPtr(0), this->EntryOf(acme));
    EXPECT_EQ(box.GetItemIcon(2), QelIcon::FileType(zebre));
    EXPECT_EQ(box.GetCurSel(), -1);
    EXPECT_TRUE(this->backend->HasTimer(box, 751));

    // Filter 0 lists the folder that has gone as well.
    box.SetDynFoldersFilters(0, true);
    EXPECT_EQ(box.GetCount(), 4);
}

TYPED_TEST(FolderComboTest, RefillsOnlyOnACatalogueChangeAndNeverWhileTheListIsOpen) {
    auto& box = this->combo;
    const Chaine acme = this->Add("A", "Acme");
    this->Add("B", "Beta");
    box.Fill();
    box.DeleteString(1);  // a mark that only a refill takes away
    this->Tick();
    this->Tick();
    EXPECT_EQ(Texts(box), (std::vector<std::string>{"Acme"}));

    // The company renamed through its folder reaches the catalogue at once.
    ASSERT_TRUE(QelFolder(acme).SetRaisonSociale("Zeta", "Acme"));
    box.UserSetDropped(true);
    this->Tick();
    this->Tick();
    EXPECT_EQ(Texts(box), (std::vector<std::string>{"Acme"}));
    box.UserSetDropped(false);
    this->backend->Advance(499);
    EXPECT_EQ(Texts(box), (std::vector<std::string>{"Acme"}));
    this->backend->Advance(1);
    EXPECT_EQ(Texts(box), (std::vector<std::string>{"Beta", "Zeta"}));

    // After Exit nothing follows the catalogue; a Fill starts again.
    box.Exit();
    box.Exit();
    EXPECT_FALSE(this->backend->HasTimer(box, 751));
    this->Add("C", "Gamma");
    this->Tick();
    EXPECT_EQ(box.GetCount(), 2);
    box.Fill();
    EXPECT_EQ(box.GetCount(), 3);
    EXPECT_TRUE(this->backend->HasTimer(box, 751));
}

TYPED_TEST(FolderComboTest, SelectionIsKeptAcrossRefillsWhileTheFolderIsListed) {
    auto& box = this->combo;
    const Chaine beta = this->Add("B", "Beta");
    box.AddFolderAll(true, true);  // a setter with refill fills a control that has a window
    EXPECT_EQ(Texts(box), (std::vector<std::string>{"Tous les dossiers", "Beta"}));
    EXPECT_EQ(box.GetItemData(0), 0u);
    EXPECT_EQ(box.GetItemIcon(0), QelIcon::Executable());
    EXPECT_EQ(this->Selected(), "Tous les dossiers");  // nothing was selected
    EXPECT_EQ(box.GetSelected(), nullptr);
    EXPECT_EQ(box.GetSelectedKey(), 0u);
    EXPECT_EQ(box.GetSelectedPath(), nullptr);

    box.SelectByPath(beta);
    this->Add("A", "Alpha");  // listed before Beta
    this->Tick();
    EXPECT_EQ(this->Selected(), "Beta");
    EXPECT_EQ(box.GetSelected(), this->EntryOf(beta));
    EXPECT_STREQ(box.GetSelectedPath(), beta.c_str());
    EXPECT_EQ(box.GetSelectedKey(), QelFolder(beta).GetQelKey());

    // The selected folder leaves the catalogue's valid folders: nothing stays selected.
    this->RemoveFromDisk(beta);
    this->Tick();
    EXPECT_EQ(Texts(box), (std::vector<std::string>{"Tous les dossiers", "Alpha"}));
    EXPECT_EQ(this->Selected(), "-");
}

TYPED_TEST(FolderComboTest, KeyFilterHidesOrShowsAlone) {
    auto& box = this->combo;
    const Chaine acme = this->Add("A", "Acme");
    this->Add("B", "Beta");
    const PUniqueT<std::uint64_t> keys{QelFolder(acme).GetQelKey()};
    box.SetKeyFilter(keys, true, true);
    EXPECT_EQ(Texts(box), (std::vector<std::string>{"Beta"}));
    box.AddFolderAll(true, false);
    box.SetKeyFilter(keys, false, true);
    EXPECT_EQ(Texts(box), (std::vector<std::string>{"Tous les dossiers", "Acme"}));
    // Another application's catalogue, empty here.
    box.SetShortName("Beta", true);
    EXPECT_EQ(Texts(box), (std::vector<std::string>{"Tous les dossiers"}));
}

TYPED_TEST(FolderComboTest, SelectByPathTakesThePrefixIgnoringCaseAndSelectByKeyTheKey) {
    auto& box = this->combo;
    const Chaine first = this->Add("Shared1", "Alpha One");
    const Chaine second = this->Add("Shared2", "Alpha Two");
    box.Fill();
    const Chaine folders = this->FoldersDir();
    const Chaine upper = QelPath::Join(folders, "SHARED");
    // Both descriptor paths begin with it: the first listed is taken.
    box.SelectByPath(upper);
    EXPECT_EQ(this->Selected(), "Alpha One");
    box.SelectByPath(second);
    EXPECT_EQ(this->Selected(), "Alpha Two");
    Chaine slashes = second;  // as the file dialog gives a descriptor browsed to on disk
    ASSERT_GT(slashes.Replace('\\', '/'), 0);
    box.SelectByPath(Chaine());
    box.SelectByPath(slashes);
    EXPECT_EQ(this->Selected(), "Alpha Two");
    box.SelectByPath(Chaine());
    EXPECT_EQ(this->Selected(), "-");
    box.SelectByPath(QelPath::Join(folders, "Other"));
    EXPECT_EQ(this->Selected(), "-");

    box.SelectByKey(QelFolder(first).GetQelKey());
    EXPECT_EQ(this->Selected(), "Alpha One");
    box.SelectByKey(0);
    EXPECT_EQ(this->Selected(), "-");
}

TYPED_TEST(FolderComboTest, OnlyTheExtendedComboTellsItsOwnerOfTheSelectionsItSets) {
    auto& box = this->combo;
    const Chaine acme = this->Add("A", "Acme");
    box.AddFolderAll(true, false);
    box.Fill();              // selects the all-folders item
    box.SelectByKey(12345);  // no match: cleared
    box.SelectByPath(acme);
    const bool notifies = std::is_same_v<TypeParam, QelFolderComboEx>;
    const std::vector<RecordingOwner::Note> expected(notifies ? 3 : 0,
                                                     RecordingOwner::Note{kComboId, CBN_SELCHANGE});
    EXPECT_EQ(this->owner.notes, expected);
}

// Counts the refresh passes of a catalogue's thread.
class PassCounter : public QelRefreshObserver {
public:
    void PassStarted() override { Note(m_started); }
    void PassEnded() override { Note(m_ended); }
    // Waits (at most 20 s) until `passes` passes have ended and none runs.
    bool WaitIdleAfter(int passes) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20),
                                  [&] { return m_ended >= passes && m_started == m_ended; });
    }
    int Passes() {
        const std::lock_guard lock(m_mutex);
        return m_ended;
    }

private:
    void Note(int& count) {
        const std::lock_guard lock(m_mutex);
        ++count;
        m_changed.notify_all();
    }
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_started = 0;
    int m_ended = 0;
};

// Only a fill with no timer running (the first, or the first after Exit) wakes the thread.
TEST_F(UiFixture, TheFirstFillWakesTheCatalogueThread) {
    PassCounter counter;
    catalogue->SetObserver(&counter);
    QelDynFolders::ResumeDefaults();  // a pass at once (two when the thread was just starting)
    ASSERT_TRUE(counter.WaitIdleAfter(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(counter.WaitIdleAfter(1));
    const int before = counter.Passes();

    QelFolderCombo combo;
    combo.Create(Style::kDropDownList | Style::kOwnerDrawFixed, CRect{0, 0, 150, 100}, &owner, kComboId);
    combo.Fill();
    ASSERT_TRUE(counter.WaitIdleAfter(before + 1));
    combo.Fill();  // the timer runs: no request
    combo.Exit();
    combo.Fill();
    ASSERT_TRUE(counter.WaitIdleAfter(before + 2));
    catalogue->Suspend();
    EXPECT_EQ(counter.Passes(), before + 2);
    combo.Exit();
    catalogue->SetObserver(nullptr);
}

// The folder combo of the open-folder panel is sorted: the all-folders item takes its place
// among the company names, and the selection stays on its item while the others are added.
TEST_F(UiFixture, ASortedFolderComboKeepsTheSelectionOnItsItem) {
    QelFolderCombo combo;
    combo.Create(Style::kDropDownList | Style::kOwnerDrawFixed | Style::kHasStrings | Style::kSorted,
                 CRect{0, 0, 150, 100}, &owner, kComboId);
    Add("A", "Acme");
    const Chaine beta = Add("B", "Beta");
    Add("Z", "Zeta");
    combo.AddFolderAll(true, true);
    EXPECT_EQ(Texts(combo), (std::vector<std::string>{"Acme", "Beta", "Tous les dossiers", "Zeta"}));
    EXPECT_EQ(combo.GetLBText(combo.GetCurSel()), Chaine("Tous les dossiers"));
    combo.SelectByPath(beta);
    Add("0", "0 Premier");
    Tick();
    EXPECT_EQ(combo.GetCount(), 5);
    EXPECT_EQ(combo.GetSelected(), EntryOf(beta));
    combo.Exit();
}

// The gray italic text of an empty selection field (QelFolderCombo only).
class FolderComboDrawTest : public UiFixture {
protected:
    FolderComboDrawTest() {
        combo.Create(Style::kDropDownList | Style::kOwnerDrawFixed, CRect{0, 0, 150, 100}, &owner, kComboId);
    }
    ~FolderComboDrawTest() override {
        combo.Exit();
        QelResources::SetLanguage(QelResources::kFrench);
    }
    RecordingDC Draw(int item, UINT action = ODA_DRAWENTIRE, UINT state = ODS_COMBOBOXEDIT) {
        RecordingDC dc;
        DRAWITEMSTRUCT draw;
        draw.itemID = item;
        draw.itemAction = action;
        draw.itemState = state;
        draw.pDC = &dc;
        draw.rcItem = CRect{0, 0, 120, 18};
        combo.DrawItem(&draw);
        return dc;
    }
    QelFolderCombo combo;
};

TEST_F(FolderComboDrawTest, AnEmptySelectionFieldShowsWhyInGrayItalics) {
    combo.Fill();
    RecordingDC dc = Draw(-1, ODA_DRAWENTIRE, ODS_COMBOBOXEDIT | ODS_FOCUS);
    ASSERT_EQ(dc.texts.size(), 1u);
    EXPECT_EQ(dc.texts[0].text.ToUtf8(), "Aucun dossier n'a été trouvé");
    EXPECT_EQ(dc.texts[0].colour, GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(dc.texts[0].bkMode, TRANSPARENT);
    EXPECT_TRUE(dc.texts[0].font.italic);
    EXPECT_EQ(dc.texts[0].font.weight, FW_NORMAL);
    EXPECT_EQ(dc.texts[0].format, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    EXPECT_EQ(dc.fills, std::vector<COLORREF>{GetSysColor(COLOR_WINDOW)});
    EXPECT_EQ(dc.focusRects, 1);
    // What the drawing changed is given back.
    EXPECT_EQ(dc.bkMode, OPAQUE);
    EXPECT_EQ(dc.textColour, 0u);
    EXPECT_EQ(dc.font, nullptr);

    Add("A", "Acme");
    combo.Fill();
    QelResources::SetLanguage(QelResources::kGerman);
    dc = Draw(-1);
    ASSERT_EQ(dc.texts.size(), 1u);
    EXPECT_EQ(dc.texts[0].text.ToUtf8(), "Wählen Sie einen Ordner aus");
    EXPECT_EQ(dc.focusRects, 0);
    EXPECT_TRUE(Draw(-1, ODA_FOCUS).texts.empty());

    // A real item: icon and bold company name from the icon combo.
    dc = Draw(0, ODA_DRAWENTIRE, ODS_SELECTED);
    ASSERT_EQ(dc.texts.size(), 1u);
    EXPECT_EQ(dc.texts[0].text, Chaine("Acme"));
    EXPECT_EQ(dc.texts[0].font.weight, FW_BOLD);
    EXPECT_EQ(dc.icons.size(), 1u);
}

TEST_F(FolderComboDrawTest, BeforeTheFirstFillEvenAnItemGetsTheGrayText) {
    combo.AddString("Loose", QelIcon());
    const RecordingDC dc = Draw(0);
    ASSERT_EQ(dc.texts.size(), 1u);
    EXPECT_EQ(dc.texts[0].text.ToUtf8(), "Sélectionnez un dossier");
}

}  // namespace
