#include <gtest/gtest.h>

#include <set>
#include <string>

#include "foundation/QelResources.h"
#include "platform/window/DialogTemplate.h"
#include "platform/window/WindowStyle.h"

namespace {

class LanguageGuard {
public:
    explicit LanguageGuard(int language) { QelResources::SetLanguage(language); }
    ~LanguageGuard() { QelResources::SetLanguage(0); }
};

TEST(DialogTemplate, EveryTemplateOfTheLibraryLoads) {
    struct Case {
        UINT id;
        int width, height;
        std::vector<int> controls;
    };
    const Case cases[] = {
        {28000, 320, 196, {64422, 64423, 64424, 64425, 64429, 64431, 57670, 1, 2}},
        {28001, 340, 212, {64422, 1119}},
        {28002, 340, 230, {64422, 64426, 1119}},
        {28003, 228, 82, {28008, 64427, 64428, 1, 2}},
        {28020, 362, 170, {64436, 64438, 64440, 64441, 64442, 64443, 64444, 64445, 64446, 64447, 2}},
        {28055, 241, 159, {28048, 54082, 1, 2}},
        {29001, 228, 82, {29002, 29003, 1, 2}},
    };
    for (const Case& c : cases) {
        Chaine error;
        auto dlg = DialogTemplate::Load(c.id, &error);
        ASSERT_TRUE(dlg) << c.id << ": " << error.c_str();
        EXPECT_EQ(dlg->size.cx, c.width) << c.id;
        EXPECT_EQ(dlg->size.cy, c.height) << c.id;
        EXPECT_EQ(dlg->fontFace, Chaine("MS Sans Serif"));
        EXPECT_EQ(dlg->fontPoints, 8);
        for (int id : c.controls) {
            EXPECT_NE(dlg->Find(id), nullptr) << c.id << " lacks " << id;
        }
    }
}

// Every text of every template has its own German version (a text without one shows the
// French to a German user), except the texts that are the same in both languages.
TEST(DialogTemplate, NoGermanTextIsTheFrenchOne) {
    const std::set<std::string> sameInBoth = {"OK"};
    for (UINT id : {28000u, 28001u, 28002u, 28003u, 28020u, 28055u, 29001u, 30100u}) {
        auto dlg = DialogTemplate::Load(id);
        ASSERT_TRUE(dlg) << id;
        std::vector<const DialogText*> texts = {&dlg->title};
        for (const DialogItem& item : dlg->items) {
            texts.push_back(&item.text);
        }
        for (const DialogText* text : texts) {
            const Chaine french = text->Text(QelResources::kFrench);
            if (!french.IsEmpty() && text->Text(QelResources::kGerman) == french) {
                EXPECT_TRUE(sameInBoth.contains(french.ToUtf8()))
                    << id << " has French in German: " << french.ToUtf8();
            }
        }
    }
}

TEST(DialogTemplate, CopyProgressLayoutAndStyles) {
    auto dlg = DialogTemplate::Load(28020);
    ASSERT_TRUE(dlg);
    const DialogItem* source = dlg->Find(64440);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->kind, CWnd::Kind::kEdit);
    EXPECT_EQ(source->rect, (CRect{69, 35, 69 + 286, 35 + 12}));
    EXPECT_TRUE(source->style & Style::kReadOnly);
    EXPECT_TRUE(source->style & Style::kAutoHScroll);
    const DialogItem* icon = dlg->Find(64444);
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->style & Style::kIcon);
    EXPECT_EQ(icon->icon, 28004u);
    EXPECT_TRUE(dlg->Find(64436)->style & Style::kSmooth);
    EXPECT_EQ(dlg->Find(64436)->kind, CWnd::Kind::kProgress);
    EXPECT_TRUE(dlg->style & Style::kCentre);
    EXPECT_FALSE(dlg->style & Style::kVisible);  // the engine shows it

    auto choice = DialogTemplate::Load(28055);
    ASSERT_TRUE(choice);
    const DialogItem* list = choice->Find(54082);
    EXPECT_EQ(list->kind, CWnd::Kind::kCheckListBox);
    EXPECT_TRUE(list->style & Style::kSorted);
    EXPECT_TRUE(choice->Find(1)->style & Style::kDefaultButton);

    auto password = DialogTemplate::Load(28003);
    EXPECT_TRUE(password->Find(64428)->style & Style::kPassword);
    EXPECT_TRUE(password->Find(64427)->style & Style::kNoPrefix);
    EXPECT_TRUE(password->title.french.IsEmpty());
}

TEST(DialogTemplate, TextsInFrenchAndGerman) {
    auto dlg = DialogTemplate::Load(28020);
    ASSERT_TRUE(dlg);
    struct Case {
        int language;
        const char* title;
        const char* status;
        const char* cancel;
    };
    const Case cases[] = {
        {QelResources::kFrench, "Déplacement du dossier...", "Veuillez patienter...", "Annuler"},
        {QelResources::kGerman, "Ordner verschieben...", "Bitte warten...", "Abbrechen"},
    };
    for (const Case& c : cases) {
        LanguageGuard language(c.language);
        EXPECT_EQ(dlg->title.Text(), Chaine::FromUtf8(c.title));
        EXPECT_EQ(dlg->Find(64438)->text.Text(), Chaine::FromUtf8(c.status));
        EXPECT_EQ(dlg->Find(2)->text.Text(), Chaine::FromUtf8(c.cancel));
    }
    auto choice = DialogTemplate::Load(28055);
    EXPECT_EQ(choice->title.Text(QelResources::kGerman),
              Chaine::FromUtf8("Auswahl der zu löschenden Geschäftsjahre"));
}

TEST(DialogTemplate, BadTemplatesAreRefusedWithTheLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"", "no dialog line"},
        {"static -1 0 0 1 1", "line 1: the first line must be"},
        {"dialog 5 10 10\nstatic -1 0 0 1 1 \"open", "line 2: unterminated text"},
        {"dialog 5 10 10\n\nedit 3 0 0 1 1 shiny", "line 3: unknown word shiny"},
        {"dialog 5 10 10\nedit 3 0 0 1 1\nedit 3 0 0 1 1", "line 3: control 3 appears twice"},
        {"dialog 5 10 10\nedit 3 0 0", "line 2: expected: edit <id>"},
        {"dialog 5 10 10\nslider 3 0 0 1 1", "line 2: unknown keyword slider"},
        {"dialog 5 10 10\nicon 3 0 0 1 1 icon=x", "line 2: bad icon number"},
        {"dialog 5 10 10\ntitle de", "line 2: a quoted text must follow de"},
    };
    for (const Case& c : cases) {
        Chaine error;
        EXPECT_FALSE(DialogTemplate::Parse(c.text, &error)) << c.text;
        EXPECT_TRUE(error.StartsWith(c.error)) << c.text << " -> " << error.c_str();
    }
    Chaine error;
    EXPECT_FALSE(DialogTemplate::Load(4711, &error));
    EXPECT_EQ(error, Chaine("no dialog template dialogs/4711.dlg"));
}

TEST(DialogTemplate, QuotesEscapesAndComments) {
    auto dlg = DialogTemplate::Parse(
        "dialog 7 50 20  # a comment\n"
        "static 1 0 0 10 10 \"Il dit \\\"oui\\\"\\nà # demain\" # another\n");
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->Find(1)->text.Text(), Chaine::FromUtf8("Il dit \"oui\"\nà # demain"));
    EXPECT_EQ(dlg->Find(1)->text.Text(QelResources::kGerman), dlg->Find(1)->text.french);
}

}  // namespace
