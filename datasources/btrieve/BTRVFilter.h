// The engine-side filter of a Btrieve table: its text (typed by the user or
// derived from the record filter) as conditions, the descriptor the extended
// operations take, and hints where a filtered scan may start and stop. The
// record filter still decides on every record the engine lets through, so the
// engine only has to let through at least the records the record filter accepts.
#pragma once

#include "DataSet.h"
#include "Variant.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace vornal {

class TBTRVIndex;
class TBTRVTable;
struct TCustomExpr;

// One comparison of the filter text.
struct TBTRVExpression {
    QString FieldName;
    std::uint8_t Code = 0;      // 1 =, 2 >, 3 <, 4 <>, 5 >=, 6 <=, 10 &&
    Variant Value;
    std::uint8_t Connector = 0; // to the next condition: 0 none, 1 AND, 2 OR
};

class TExtendedFilter {
public:
    explicit TExtendedFilter(TBTRVTable& table) : table_(table) {}

    const QString& Text() const { return text_; }
    // Stores the text and drops the compiled conditions and descriptor.
    void SetText(const QString& text);
    TFilterOptions Options() const { return options_; }
    void SetOptions(TFilterOptions options);
    // Drops the compiled form; the next use compiles again.
    void Drop();

    // The conditions; parse errors raise here.
    const std::vector<TBTRVExpression>& Conditions();
    const QByteArray& Descriptor();
    int DescriptorLength() { return int(Descriptor().size()); }
    // Records per read, at least 1.
    void SetRecordCount(int count);
    bool HasOr();

    // The text from the record filter's compiled items (postfix order); empty
    // when the root cannot be expressed or anything fails.
    void DeriveFromRecordFilter(const std::vector<TCustomExpr>& items);
    // The analysis alone, for callers that want to see the failure.
    QString DerivedText(const std::vector<TCustomExpr>& items) const;

    // Lower bounds of the index's leading fields that a filtered scan may
    // start at (with ";" after each field), where the index order proves them.
    QString StartValues(const TBTRVIndex& index);
    // The same as values; prefixes tells which texts only begin the values.
    std::vector<Variant> StartKeyValues(const TBTRVIndex& index, std::vector<bool>* prefixes = nullptr);
    // Whether the current record of the table lies past every record the
    // filter can accept, moving forward or backward on the index.
    bool PassedEndForward(const TBTRVIndex& index);
    bool PassedEndBackward(const TBTRVIndex& index);

private:
    void Compile();
    void Parse();
    QByteArray BuildDescriptor();
    [[noreturn]] void Fail(const QString& message) const;
    bool PassedEnd(const TBTRVIndex& index, bool forward);

    TBTRVTable& table_;
    QString text_;
    TFilterOptions options_;
    std::vector<TBTRVExpression> conditions_;
    bool compiled_ = false;
    QByteArray descriptor_;
    int recordCount_ = 1;
};

} // namespace vornal
