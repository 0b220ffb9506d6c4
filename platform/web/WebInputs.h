#pragma once
// Controls whose values come back with every post, and the button.
#include "WebControl.h"

#include <QDate>
#include <QStringList>

namespace vornal::web {

class Edit : public Control {
public:
    using Control::Control;
    const QString& text() const { return text_; }
    void setText(QString t) { text_ = std::move(t); }
    int maxLength() const { return maxLength_; } // 0: no limit
    void setMaxLength(int n) { maxLength_ = n; }
    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool v) { readOnly_ = v; }

    void render(RenderContext& ctx) const override;
    bool isInput() const override { return !readOnly_; }
    void readPostedValue(const QString& value) override;

protected:
    virtual bool isPassword() const { return false; }

private:
    QString text_;
    int maxLength_ = 0;
    bool readOnly_ = false;
};

// A masked edit; its text is never written back into the page.
class PasswordEdit : public Edit {
public:
    using Edit::Edit;

protected:
    bool isPassword() const override { return true; }
};

// A drop-down list; with an OnChange handler a new choice posts at once.
class ComboBox : public Control {
public:
    using Control::Control;
    const QStringList& items() const { return items_; }
    void setItems(QStringList items);
    void addItem(const QString& item) { items_ << item; }
    int itemIndex() const { return itemIndex_; } // -1: nothing chosen
    void setItemIndex(int index);
    // The chosen entry, empty when nothing is chosen.
    QString text() const;
    void setOnChange(EventHandler h) { onChange_ = std::move(h); }

    void render(RenderContext& ctx) const override;
    bool isInput() const override { return true; }
    void readPostedValue(const QString& value) override;
    bool acceptsEvent(const QString& event, const QString& arg) const override;
    void fireEvent(const QString& event, const QString& arg) override;

private:
    QStringList items_;
    int itemIndex_ = -1;
    EventHandler onChange_;
};

// A date field; a null date is an empty field.
class DateEdit : public Control {
public:
    using Control::Control;
    QDate date() const { return date_; }
    void setDate(QDate d) { date_ = d; }

    void render(RenderContext& ctx) const override;
    bool isInput() const override { return true; }
    void readPostedValue(const QString& value) override;

private:
    QDate date_;
};

class Button : public ClickableControl {
public:
    using ClickableControl::ClickableControl;
    const QString& caption() const { return caption_; }
    void setCaption(QString c) { caption_ = std::move(c); }
    void render(RenderContext& ctx) const override;

private:
    QString caption_;
};

} // namespace vornal::web
