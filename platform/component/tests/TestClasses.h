#pragma once
// Small model classes with one property of every kind, for the streaming tests.
#include "ClassDescription.h"
#include "Colors.h"
#include "DateTime.h"
#include "Strings.h"

#include <memory>
#include <vector>

namespace vornal::test {

enum TAlign { taLeftJustify, taRightJustify, taCenter };
inline constexpr const char* AlignNames[] = {"taLeftJustify", "taRightJustify", "taCenter"};
inline constexpr TEnumInfo AlignInfo{"TAlignment", AlignNames};

enum TStyle { fsBold, fsItalic, fsUnderline };
inline constexpr const char* StyleNames[] = {"fsBold", "fsItalic", "fsUnderline"};
inline constexpr TEnumInfo StyleInfo{"TFontStyle", StyleNames};
using TStyles = TSet<TStyle>;

// A nested object, created by TTestWidget::SetKind like a connection driver.
class TTestSettings : public TPersistent {
    VORNAL_CLASS(TTestSettings, TPersistent)
    QString host;
    int port = 0;
    TStringList params;
};

class TTestItem : public TCollectionItem {
    VORNAL_CLASS(TTestItem, TCollectionItem)
    explicit TTestItem(TCollection* collection = nullptr) : TCollectionItem(collection) {}
    QString name;
    int size = 0;
    TAlign align = taLeftJustify;
};

class TTestItems : public TCollection {
    VORNAL_CLASS(TTestItems, TCollection)
    explicit TTestItems(TPersistent* owner) : TCollection(TTestItem::StaticClassInfo(), owner) {}
    TTestItem* Items(int index) const { return static_cast<TTestItem*>(TCollection::Items(index)); }
    TTestItem* Add() { return static_cast<TTestItem*>(TCollection::Add()); }
};

// Both root and child: children are the widgets that were given it as parent.
class TTestWidget : public TComponent {
    VORNAL_CLASS(TTestWidget, TComponent)
    explicit TTestWidget(TComponent* owner = nullptr) : TComponent(owner), items(this) {}
    ~TTestWidget() override;

    QString Kind() const { return kind; }
    // Creates the settings object for the kind "net"; other kinds are unknown.
    void SetKind(const QString& value);
    TTestSettings* Settings() const { return settings.get(); }

    void GetChildren(const TGetChildProc& proc, const TComponent* root) const override;
    void SetParentComponent(TComponent* parent) override;
    void Loaded() override;

    QString caption;
    bool visible = true;
    int width = 0;
    TAlign align = taLeftJustify;
    TColor color = clNone;
    TStyles styles;
    double ratio = 0;
    TDateTime stamp = 0;
    TStringList lines;
    TTestItems items;
    QString kind;
    std::unique_ptr<TTestSettings> settings;
    QByteArray data;

    std::vector<TTestWidget*> kids;
    TTestWidget* parentWidget = nullptr;
    // What the hooks saw, in order: "parent:<name>" and "loaded:<name>".
    static std::vector<QString> events;
    bool loadingWhenParented = false;
};

// Redeclares inherited properties: Width gets a default, Align is not stored.
class TTestPlainWidget : public TTestWidget {
    VORNAL_CLASS(TTestPlainWidget, TTestWidget)
    using TTestWidget::TTestWidget;
    int extra = 0;
};

void RegisterTestClasses();

} // namespace vornal::test
