/*
 * Describes a section tree to the component text reader and writer, and loads or saves it as a
 * file. Each TSection owns a TSections collection of its children, and TdfmSettings owns the
 * top-level collection. Lookups by name ignore case and return the first match.
 */
#include "dfmSettings.h"

#include "ClassRegistry.h"
#include "ComponentTextWriter.h"
#include "FileText.h"
#include "dsDfmUtils.h"

namespace vornal {

const TClassInfo& TSection::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TSection>([](TPropertyBuilder<TSection>& p) {
        p.String("Name", &TSection::Name, &TSection::SetName);
        p.String("Value", &TSection::Value, &TSection::SetValue);
        // Child sections are written only when a section has some, so leaf sections carry just
        // Name and Value.
        p.Object("Sections", &TSection::Sections).Stored([](const TSection& s) { return s.Sections()->Count() > 0; });
    });
    return info;
}

const TClassInfo& TSections::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TSections>();
    return info;
}

const TClassInfo& TdfmSettings::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TdfmSettings>(
        [](TPropertyBuilder<TdfmSettings>& p) { p.Object("Sections", &TdfmSettings::Sections); });
    return info;
}

namespace {
// Registered during static initialisation, before any file is read.
const bool registered = (RegisterClass<TdfmSettings>(), true);
}

TSection::TSection(TCollection* collection) : TCollectionItem(collection), sections_(new TSections(this)) {}

TSection::~TSection()
{
    delete sections_;
}

TSection* TSection::FindSection(const QString& name) const
{
    return sections_->FindSection(name);
}

TSections::TSections(TPersistent* owner) : TCollection(TSection::StaticClassInfo(), owner) {}

TSection* TSections::AddSection(const QString& name)
{
    auto* section = static_cast<TSection*>(Add());
    section->SetName(name);
    return section;
}

TSection* TSections::FindSection(const QString& name) const
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Name().compare(name, Qt::CaseInsensitive) == 0)
            return Items(i);
    return nullptr;
}

TdfmSettings::TdfmSettings(TComponent* owner) : TComponent(owner), sections_(new TSections(this)) {}

TdfmSettings::~TdfmSettings()
{
    delete sections_;
}

void TdfmSettings::LoadFromFile(const QString& fileName)
{
    // The file is read into a separate object first, so a reader error leaves this tree as it was.
    TdfmSettings loaded;
    StringsToComponent(loaded, ReadFileLines(fileName));
    sections_->BeginUpdate();
    sections_->Clear();
    // Each move takes item 0 out of loaded, so the loop ends once every section has moved, and
    // their order is kept.
    while (loaded.sections_->Count() > 0)
        loaded.sections_->Items(0)->SetCollection(sections_);
    sections_->EndUpdate();
}

void TdfmSettings::SaveToFile(const QString& fileName, QFileDevice::Permissions permissions) const
{
    WriteComponentFile(fileName, *this, permissions);
}

} // namespace vornal
