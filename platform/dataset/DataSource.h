#pragma once
// A data source connects a data set to the things that follow it; a master
// link lets one data set follow another's current record (master-detail).
#include "DataSet.h"

#include <functional>
#include <vector>

namespace vornal {

class TDataLink;

class TDataSource {
public:
    TDataSource() = default;
    explicit TDataSource(TDataSet* dataSet) { SetDataSet(dataSet); }
    ~TDataSource();
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    // The data set must outlive the source, or be taken away before it goes.
    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* dataSet);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

private:
    friend class TDataLink;
    void Tell(TDataEvent event);

    TDataSet* dataSet_ = nullptr;
    int observer_ = 0;
    bool enabled_ = true;
    std::vector<TDataLink*> links_;
};

// Follows a data source: told when its data set moves or changes, and when it
// becomes unusable (closed, disabled, taken away).
class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return source_; }
    void SetDataSource(TDataSource* source);
    // An open data set behind an enabled source.
    bool Active() const;
    TDataSet* DataSet() const { return source_ ? source_->DataSet() : nullptr; }

protected:
    friend class TDataSource;
    // The data set moved or changed while usable; Inactive when it stopped being usable.
    virtual void RecordChanged() {}
    virtual void Inactive() {}
    void Tell(TDataEvent event);

private:
    TDataSource* source_ = nullptr;
    bool wasActive_ = false;
};

// The link of a detail data set: the master's fields (names separated by ";")
// and the detail's reactions.
class TMasterDataLink : public TDataLink {
public:
    const QString& FieldNames() const { return fieldNames_; }
    void SetFieldNames(const QString& names) { fieldNames_ = names; }
    // The master's fields named in FieldNames; raises for a name it lacks.
    std::vector<TField*> Fields() const;

    std::function<void()> OnMasterChange;
    std::function<void()> OnMasterDisable;

protected:
    void RecordChanged() override;
    void Inactive() override;

private:
    QString fieldNames_;
};

} // namespace vornal
