/*
 * Describes the test model classes to the class registry and implements the widget's parent and
 * child links and its load hooks. Each StaticClassInfo builds its TClassInfo on first call in a
 * function-local static and returns the same object afterwards. SetParentComponent adds a widget
 * to its parent's kids and the destructor removes it from both sides. The hooks append to the one
 * static events list in the order they run.
 */
#include "TestClasses.h"

#include "ClassRegistry.h"

#include <algorithm>

namespace vornal::test {

// One list for all widgets; entries from every instance build up in call order.
std::vector<QString> TTestWidget::events;

const TClassInfo& TTestSettings::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TTestSettings>([](TPropertyBuilder<TTestSettings>& p) {
        p.String("Host", &TTestSettings::host);
        p.Integer("Port", &TTestSettings::port);
        // Params has only a getter, which yields a pointer to the member list itself rather than a
        // copy.
        p.Object("Params", [](const TTestSettings& s) { return const_cast<TStringList*>(&s.params); });
    });
    return info;
}

const TClassInfo& TTestItem::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TTestItem>([](TPropertyBuilder<TTestItem>& p) {
        p.String("Name", &TTestItem::name);
        p.Integer("Size", &TTestItem::size);
        // The default equals the member's initializer, taLeftJustify.
        p.Enum("Align", AlignInfo, &TTestItem::align).Default(taLeftJustify);
    });
    return info;
}

const TClassInfo& TTestItems::StaticClassInfo()
{
    // No properties of its own beyond what DescribeClass gives by default.
    static const TClassInfo info = DescribeClass<TTestItems>();
    return info;
}

const TClassInfo& TTestWidget::StaticClassInfo()
{
    using W = TTestWidget;
    static const TClassInfo info = DescribeClass<W>([](TPropertyBuilder<W>& p) {
        p.String("Caption", &W::caption);
        // Visible, Color and Styles get defaults equal to their member initializers; Width and
        // Align get none here.
        p.Boolean("Visible", &W::visible).Default(true);
        p.Integer("Width", &W::width);
        p.Enum("Align", AlignInfo, &W::align);
        p.Color("Color", &W::color).Default(clNone);
        p.Set("Styles", StyleInfo, &W::styles).Default(TStyles{});
        p.Float("Ratio", &W::ratio);
        p.Float("Stamp", &W::stamp, TFloatKind::Date);
        p.Object("Lines", [](const W& w) { return const_cast<TStringList*>(&w.lines); });
        p.Object("Items", [](const W& w) { return const_cast<TTestItems*>(&w.items); });
        // Writing Kind goes through SetKind, so it creates or drops the settings object that the
        // Settings property then reads, which may be null.
        p.String("Kind", &W::Kind, &W::SetKind);
        p.Object("Settings", &W::Settings);
        // The same member serves for both reading and writing.
        p.Binary("Data", &W::data, &W::data);
    });
    return info;
}

const TClassInfo& TTestPlainWidget::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TTestPlainWidget>([](TPropertyBuilder<TTestPlainWidget>& p) {
        // Only the description of the inherited properties changes: Width now has default 0 and
        // Align is not stored. Extra is new.
        p.Override("Width").Default(0);
        p.Override("Align").Stored(false);
        p.Integer("Extra", &TTestPlainWidget::extra);
    });
    return info;
}

TTestWidget::~TTestWidget()
{
    // Unlinking from both sides leaves neither the parent nor the kids holding a pointer to this
    // widget.
    if (parentWidget)
        std::erase(parentWidget->kids, this);
    for (TTestWidget* kid : kids)
        kid->parentWidget = nullptr;
}

void TTestWidget::SetKind(const QString& value)
{
    // Setting the same value again keeps the existing settings object.
    if (value == kind)
        return;
    kind = value;
    settings.reset();
    // Kind and settings change before the check, so an unknown kind such as "x" stays set with no
    // settings while EClassNotFound is raised. "net" gets a fresh TTestSettings.
    if (value != QStringLiteral("net"))
        throw EClassNotFound(QStringLiteral("Class %1 not found").arg(value));
    settings = std::make_unique<TTestSettings>();
}

void TTestWidget::GetChildren(const TGetChildProc& proc, const TComponent*) const
{
    for (TTestWidget* kid : kids)
        proc(kid);
}

void TTestWidget::SetParentComponent(TComponent* parent)
{
    auto* widget = dynamic_cast<TTestWidget*>(parent);
    // A parent that is not a TTestWidget is ignored and nothing is recorded.
    if (!widget)
        return;
    parentWidget = widget;
    widget->kids.push_back(this);
    // Records whether the widget was being loaded at the moment it got its parent.
    loadingWhenParented = bool(ComponentState() & csLoading);
    events.push_back(QStringLiteral("parent:") + Name());
}

void TTestWidget::Loaded()
{
    // The base Loaded runs before the event is recorded.
    TComponent::Loaded();
    events.push_back(QStringLiteral("loaded:") + Name());
}

void RegisterTestClasses()
{
    RegisterClass<TTestWidget>();
}

} // namespace vornal::test
