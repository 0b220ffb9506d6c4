/*
 * Tests of the component model: ownership and the order of freeing, notifications,
 * case-insensitive unique names and the name lookup, the name comparison, collections, Assign
 * errors, string lists, the class registry, colors and line files. Objects on the stack act as
 * owners, and the components they own are made with new and left for the owner to free. Counted
 * logs its name into a shared vector when destroyed and records every notification it hears, so a
 * test can check both the order of destruction and the messages.
 */
#include "ClassRegistry.h"
#include "Colors.h"
#include "ComponentErrors.h"
#include "FileText.h"
#include "NameCompare.h"
#include "TestClasses.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vornal;
using namespace vornal::test;

namespace {

// log_ is a reference, so the vector passed in must outlive every Counted that writes to it, as
// each test's `freed` does.
class Counted : public TComponent {
public:
    Counted(TComponent* owner, std::vector<QString>& log, const char* name) : TComponent(owner), log_(log)
    {
        // The owner has already been handed to the base constructor, so the name is checked
        // against that owner's other components.
        SetName(name);
    }
    // This body runs before TComponent's destructor, so the name is logged before the component's
    // own components are freed. That is why B is logged before B1.
    ~Counted() override { log_.push_back(Name()); }
    std::vector<std::pair<QString, TOperation>> told;

protected:
    void Notification(TComponent* component, TOperation operation) override
    {
        // The base handling runs first; the pair is recorded afterwards, while the named component
        // still exists.
        TComponent::Notification(component, operation);
        told.emplace_back(component->Name(), operation);
    }

private:
    std::vector<QString>& log_;
};

// The owner frees in the reverse order of insertion: C, then B, then A. B1 belongs to B, so it is
// freed inside B's destruction, after B's own log entry. That gives C, B, B1, A, and it is why the
// owner counts 3 and not 4.
TEST(Component, OwnerFreesWhatItOwnsLastFirst)
{
    std::vector<QString> freed;
    {
        TComponent owner;
        new Counted(&owner, freed, "A");
        auto* b = new Counted(&owner, freed, "B");
        new Counted(b, freed, "B1");
        new Counted(&owner, freed, "C");
        EXPECT_EQ(owner.ComponentCount(), 3);
    }
    EXPECT_EQ(freed, (std::vector<QString>{"C", "B", "B1", "A"}));
}

TEST(Component, FreeingAComponentTakesItOutOfItsOwnerAndTellsTheOthers)
{
    std::vector<QString> freed;
    TComponent owner;
    auto* a = new Counted(&owner, freed, "A");
    auto* b = new Counted(&owner, freed, "B");
    // Deleting an owned component takes it out of its owner, so the count falls from 2 to 1 and
    // the lookup no longer finds it.
    delete b;
    EXPECT_EQ(owner.ComponentCount(), 1);
    EXPECT_EQ(owner.FindComponent(u"b"), nullptr);
    // A sibling hears of the removal, not of the insert that came before it.
    EXPECT_EQ(a->told, (std::vector<std::pair<QString, TOperation>>{{"B", TOperation::opRemove}}));

    // A free notification reaches a component of another owner.
    TComponent elsewhere;
    auto* watcher = new Counted(&elsewhere, freed, "W");
    auto* watched = new Counted(&owner, freed, "X");
    // FreeNotification registers watcher with watched. Although the two have different owners,
    // watcher receives opRemove when watched is freed; back() is checked because watcher may have
    // heard earlier messages.
    watched->FreeNotification(watcher);
    delete watched;
    EXPECT_EQ(watcher->told.back(), std::make_pair(QString("X"), TOperation::opRemove));
}

TEST(Component, NamesAreIdentifiersUniqueAmongTheOwnersComponentsIgnoringCase)
{
    TComponent owner;
    auto* a = new TComponent(&owner);
    a->SetName("Panel1");
    auto* b = new TComponent(&owner);
    // "PANEL1" clashes with "Panel1" because names are compared ignoring case. The message check
    // below shows that a name starting with a digit is refused as invalid.
    EXPECT_THROW(b->SetName("PANEL1"), EComponentError);
    try {
        b->SetName("1Panel");
        FAIL();
    } catch (const EComponentError& e) {
        EXPECT_EQ(e.message(), "'1Panel' is not a valid component name");
    }
    // Only the other components count as clashes, so a component may take its own name in another
    // case.
    a->SetName("panel1"); // its own name in other case
    b->SetName("Panel2");
    EXPECT_EQ(owner.FindComponent(u"PANEL2"), b);
    // ComponentIndex is the position in the owner's list in insertion order: a first, b second.
    EXPECT_EQ(b->ComponentIndex(), 1);
}

// The lookup follows renames, moves to another owner and removals.
TEST(Component, FindComponentFollowsRenamesMovesAndRemovals)
{
    TComponent owner, other;
    std::vector<TComponent*> many;
    for (int i = 0; i < 300; ++i) {
        many.push_back(new TComponent(&owner));
        many.back()->SetName(QStringLiteral("Item%1").arg(i));
    }
    EXPECT_EQ(owner.FindComponent(u"ITEM299"), many[299]);
    EXPECT_EQ(owner.FindComponent(u"item0"), many[0]);
    // An empty name finds nothing.
    EXPECT_EQ(owner.FindComponent(u""), nullptr);

    many[5]->SetName("Renamed");
    EXPECT_EQ(owner.FindComponent(u"Item5"), nullptr);
    EXPECT_EQ(owner.FindComponent(u"renamed"), many[5]);
    many[6]->SetName("");
    EXPECT_EQ(owner.FindComponent(u"Item6"), nullptr);
    many[6]->SetName("Item5"); // the freed name is free again
    EXPECT_EQ(owner.FindComponent(u"item5"), many[6]);

    // InsertComponent into another owner moves the component: the old owner loses it from its
    // lookup and the new one gains it.
    other.InsertComponent(many[7]);
    EXPECT_EQ(owner.FindComponent(u"Item7"), nullptr);
    EXPECT_EQ(other.FindComponent(u"Item7"), many[7]);
    // RemoveComponent takes many[8] out without freeing it, so the test deletes it itself. many[9]
    // is deleted while still owned, so its destructor removes it, and Item10 is still found
    // afterwards.
    owner.RemoveComponent(many[8]);
    EXPECT_EQ(owner.FindComponent(u"Item8"), nullptr);
    delete many[8];
    delete many[9];
    EXPECT_EQ(owner.FindComponent(u"Item9"), nullptr);
    EXPECT_EQ(owner.FindComponent(u"Item10"), many[10]);
}

TEST(NameCompare, FoldsAsciiLettersOnlyAndLeavesTheRestToQtsFolding)
{
    struct Case {
        QString a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"Width", "WIDTH", true},
        {"Width", "Widtj", false},
        {"Width", "Widths", false},
        {"Width", "Widt", false},
        {"", "", true},
        {"a[1]", "A{1}", false}, // differ by the case bit, yet are no letters
        {"x_1", "X_1", true},
        {"x@", "X`", false},
        {QString::fromUtf8("\xc3\x84rger"), "\xe4RGER", true}, // Ä / ä in Latin-1
        {QString::fromUtf8("\xc3\xa4rger"), "\xc4rgeR", true},
        {QString::fromUtf8("\xe2\x84\xaa" "elvin"), "kelvin", true}, // the Kelvin sign folds to k
        {QString::fromUtf8("\xc3\xa4rger"), "\xc4rgex", false},
    };
    for (const Case& c : cases) {
        // The narrow string is read as Latin-1, so each case runs the same text through the const
        // char*, QLatin1StringView and QString overloads.
        const QLatin1StringView latin(c.b);
        const QString wide(latin);
        EXPECT_EQ(SameName(c.a, c.b), c.same) << c.a.toStdString();
        EXPECT_EQ(SameName(c.a, latin), c.same) << c.a.toStdString();
        EXPECT_EQ(SameName(c.a, wide), c.same) << c.a.toStdString();
        EXPECT_EQ(SameName(c.a, wide), c.a.compare(wide, Qt::CaseInsensitive) == 0) << c.a.toStdString();
    }
}

TEST(Collection, ItemsKeepTheirOrderAndLeaveWhenFreed)
{
    TTestItems items(nullptr);
    TTestItem* a = items.Add();
    TTestItem* b = items.Add();
    TTestItem* c = items.Add();
    // Moving c to index 0 shifts a to 1. Deleting a then leaves b at 1, and index 2 is out of
    // range and raises EListError.
    c->SetIndex(0);
    EXPECT_EQ(items.Items(0), c);
    EXPECT_EQ(a->Index(), 1);
    delete a;
    EXPECT_EQ(items.Count(), 2);
    EXPECT_EQ(items.Items(1), b);
    EXPECT_THROW(items.Items(2), EListError);

    TTestItems other(nullptr);
    // SetCollection moves the item: it leaves the old collection and is appended to the new one.
    b->SetCollection(&other);
    EXPECT_EQ(items.Count(), 1);
    EXPECT_EQ(other.Items(0), b);
}

TEST(Persistent, AssignWithoutACopyRuleRaisesTheCannotAssignError)
{
    TTestItems items(nullptr);
    items.Add()->name = "x";
    TTestItems copy(nullptr);
    // Collection items of the test class have no Assign of their own.
    try {
        // The error names the class of the source item and of the target item; a null source is
        // named as nil.
        copy.Assign(&items);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), "Cannot assign a TTestItem to a TTestItem");
    }
    TStringList list;
    try {
        list.Assign(nullptr);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), "Cannot assign a nil to a TStringList");
    }
}

TEST(StringList, TextSplitsAtEveryKindOfLineBreak)
{
    TStringList list;
    // CR LF, a lone CR and LF all end a line, and a final break adds no empty line. Text writes CR
    // LF after every line, including the last.
    list.SetText("a\r\nb\rc\nd\r\n");
    EXPECT_EQ(list.ToStringList(), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(list.Text(), "a\r\nb\r\nc\r\nd\r\n");
    list.SetText("x\n\ny");
    // The blank line between the two breaks is kept as an empty string, so there are three lines.
    EXPECT_EQ(list.Count(), 3);
}

TEST(StringList, SortedListKeepsOrderAndHandlesDuplicates)
{
    TStringList list;
    list.SetSorted(true);
    for (const char* s : {"pear", "Apple", "fig", "apple"})
        list.Add(s);
    EXPECT_EQ(list.ToStringList(), (QStringList{"Apple", "fig", "pear"})); // dupIgnore, case-insensitive
    // IndexOf on a sorted list ignores case, so "FIG" is found at 1.
    EXPECT_EQ(list.IndexOf("FIG"), 1);
    // Inserting at a chosen position in a sorted list raises; under dupError, adding a name that
    // differs only by case raises as well.
    EXPECT_THROW(list.Insert(0, "x"), EStringListError);
    list.SetDuplicates(TDuplicates::dupError);
    EXPECT_THROW(list.Add("PEAR"), EStringListError);
}

TEST(StringList, NameValueLines)
{
    TStringList list;
    list.SetStrings({"Host=db", "Port=5432"});
    // Names are matched ignoring case. Setting an empty value removes the whole line, so only Host
    // is left.
    EXPECT_EQ(list.Values("port"), "5432");
    list.SetValue("Host", "other");
    list.SetValue("Port", "");
    EXPECT_EQ(list.ToStringList(), QStringList{"Host=other"});
}

TEST(ClassRegistry, FindsClassesByNameIgnoringCase)
{
    // Registering a second time changes nothing. A different TClassInfo with an already registered
    // name is refused in a fresh registry with EFilerError.
    RegisterTestClasses();
    RegisterTestClasses(); // again: nothing happens
    EXPECT_EQ(GetClass(u"ttestwidget"), &TTestWidget::StaticClassInfo());
    // GetClass answers null for an unknown name, while FindClass raises with the message below.
    EXPECT_EQ(GetClass(u"TNothing"), nullptr);
    try {
        FindClass(u"TNothing");
        FAIL();
    } catch (const EClassNotFound& e) {
        EXPECT_EQ(e.message(), "Class TNothing not found");
    }
    TClassRegistry own;
    own.Register(TTestWidget::StaticClassInfo());
    TClassInfo impostor;
    impostor.name = "TTestWidget";
    EXPECT_THROW(own.Register(impostor), EFilerError);
}

TEST(ClassRegistry, ClassDescriptionsListAncestorsPropertiesFirst)
{
    const TClassInfo& info = TTestWidget::StaticClassInfo();
    ASSERT_GE(info.properties.size(), 2u);
    // The ancestor's Tag comes before the class's own Caption. FindProperty ignores case.
    EXPECT_EQ(info.properties[0]->name, "Tag");
    EXPECT_EQ(info.properties[1]->name, "Caption");
    EXPECT_TRUE(info.InheritsFrom(TComponent::StaticClassInfo()));
    EXPECT_EQ(info.FindProperty(u"caption"), info.properties[1].get());
    std::unique_ptr<TComponent> made(info.newComponent(nullptr));
    EXPECT_EQ(made->ClassName(), "TTestWidget");
    // Item classes are built through newItem, not newComponent, which is null for them.
    EXPECT_EQ(TTestItem::StaticClassInfo().newComponent, nullptr);
    EXPECT_NE(TTestItem::StaticClassInfo().newItem, nullptr);
}

TEST(Colors, NamesAndNumbers)
{
    // The lowest and highest named values and some between.
    for (const char* name : {"clScrollBar", "clMenuBar", "clBlack", "clBtnFace", "clWhite", "clNone", "clDefault"})
        EXPECT_EQ(ColorName(*IdentToColor(QString::fromLatin1(name))), QLatin1StringView(name)) << name;
    EXPECT_EQ(ColorName(0x00FFFFFF), "clWhite");
    EXPECT_TRUE(ColorName(0x123456).isEmpty());
    EXPECT_TRUE(ColorName(clSystemColor | 25).isEmpty()); // no name between two named ones
    EXPECT_EQ(StringToColor(u"CLRED"), clRed);
    // A color can also be written as $ hexadecimal or signed decimal. An unknown identifier gives
    // a value that tests false.
    EXPECT_EQ(StringToColor(u"$FF000005"), clWindow);
    EXPECT_EQ(StringToColor(u"-16777201"), clBtnFace);
    EXPECT_FALSE(StringToColor(u"clRose"));
    EXPECT_EQ(ColorToRGB(clRed), 0x0000FF);
    EXPECT_EQ(ColorToRGB(clWindow), 0xFFFFFF);
}

TEST(FileText, WritesCrLfLinesInTheCodePageAndReadsThemBack)
{
    QTemporaryDir dir;
    QString name = dir.filePath("t.txt");
    // Each line is written with CR LF in a single-byte code page, and reading the file gives the
    // same strings back.
    WriteFileLines(name, {QString::fromUtf8("Grüße"), "b"});
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("Gr\xFC\xDF" "e\r\nb\r\n"));
    EXPECT_EQ(ReadFileLines(name), (QStringList{QString::fromUtf8("Grüße"), "b"}));

    WriteFileLines(name, {"x"}, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const auto userBits = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    // The User bits are masked off because QFile::permissions reports them for the current user,
    // and they mirror the owner's bits when that user owns the file.
    EXPECT_EQ(QFile::permissions(name) & ~userBits, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // A missing directory fails the create with EFCreateError; a missing file fails the open with
    // EFOpenError.
    EXPECT_THROW(WriteFileLines(dir.filePath("missing/t.txt"), {"x"}), EFCreateError);
    EXPECT_THROW(ReadFileLines(dir.filePath("none.txt")), EFOpenError);
}

} // namespace
