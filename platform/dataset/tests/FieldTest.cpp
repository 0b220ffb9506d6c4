// Conversions and texts of the field classes, checked on standalone fields.
#include "FieldKinds.h"
#include "MemDataSet.h"
#include "DataSetError.h"
#include "DateTime.h"
#include <gtest/gtest.h>

namespace vornal {
namespace {

// Builds a standalone field named F, the name the expected error texts use; size 0 keeps the
// type's default size.
std::unique_ptr<TField> MakeField(TFieldType type, int size = 0)
{
    auto field = CreateField(type);
    field->SetFieldName("F");
    if (size > 0)
        field->SetSize(size);
    return field;
}

// One Convert case: either asString or error is filled, and an empty error means the conversion
// must succeed.
struct ConvertCase {
    TFieldType type;
    int size;
    Variant input;
    QString asString; // the converted value's AsString
    QString error;    // part of the expected message instead
};

class FieldConvert : public ::testing::TestWithParam<ConvertCase> {};

// A successful case is checked through TextOf without display formatting; a failing one must throw
// an Exception whose message contains the expected part.
TEST_P(FieldConvert, StoresTheValueOfTheFieldType)
{
    const ConvertCase& c = GetParam();
    auto field = MakeField(c.type, c.size);
    if (!c.error.isEmpty()) {
        try {
            field->Convert(c.input);
            FAIL() << "converted " << c.input.toString().toStdString();
        } catch (const Exception& e) {
            EXPECT_TRUE(e.message().contains(c.error)) << e.what();
        }
        return;
    }
    const Variant stored = field->Convert(c.input);
    EXPECT_EQ(field->TextOf(stored, false), c.asString);
}

// Integers round halves to the even neighbour, so 2.5 gives 2 and 3.5 gives 4; empty text converts
// to null, shown as ""; a size-5 string keeps "abcde"; and the same date-time shows only its date
// for ftDate and only its time of day, 18:00:00, for ftTime.
INSTANTIATE_TEST_SUITE_P(
    Table, FieldConvert,
    ::testing::Values(
        ConvertCase{ftInteger, 0, Variant("12"), "12", {}},
        ConvertCase{ftInteger, 0, Variant("12a"), {}, "'12a' is not a valid integer value for field 'F'"},
        ConvertCase{ftInteger, 0, Variant(""), "", {}},
        ConvertCase{ftInteger, 0, Variant(2.5), "2", {}},
        ConvertCase{ftInteger, 0, Variant(3.5), "4", {}},
        ConvertCase{ftInteger, 0, Variant(qint64(2147483648LL)), {},
                    "2147483648 is not a valid value for field 'F'. The allowed range is -2147483648 to 2147483647"},
        ConvertCase{ftSmallint, 0, Variant(40000), {}, "The allowed range is -32768 to 32767"},
        ConvertCase{ftWord, 0, Variant(-1), {}, "The allowed range is 0 to 65535"},
        ConvertCase{ftLargeint, 0, Variant(qint64(1) << 40), "1099511627776", {}},
        ConvertCase{ftFloat, 0, Variant("1.5"), "1.5", {}},
        ConvertCase{ftFloat, 0, Variant("abc"), {}, "'abc' is not a valid floating point value for field 'F'"},
        ConvertCase{ftFloat, 0, Variant(3), "3", {}},
        ConvertCase{ftString, 5, Variant("abcdefg"), "abcde", {}},
        ConvertCase{ftString, 0, Variant(42), "42", {}},
        ConvertCase{ftBoolean, 0, Variant("t"), "True", {}},
        ConvertCase{ftBoolean, 0, Variant("FALSE"), "False", {}},
        ConvertCase{ftBoolean, 0, Variant("yes"), {}, "'yes' is not a valid boolean value for field 'F'"},
        ConvertCase{ftBoolean, 0, Variant(""), "", {}},
        ConvertCase{ftDate, 0, Variant("01/15/2020"), "01/15/2020", {}},
        ConvertCase{ftDate, 0, Variant::fromDateTime(43845.75), "01/15/2020", {}},
        ConvertCase{ftTime, 0, Variant::fromDateTime(43845.75), "18:00:00", {}},
        ConvertCase{ftDateTime, 0, Variant("13/45/2020"), {}, "not a valid date"},
        ConvertCase{ftMemo, 0, Variant("long text"), "long text", {}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Memo display text is a marker, upper case with a value and lower case when null, while the
// non-display text is the value itself; currency shows the symbol, thousands separator and two
// decimals with the minus in front; a date-time with no time part shows the date alone.
TEST(FieldText, DisplayTextsByType)
{
    auto memo = MakeField(ftMemo);
    EXPECT_EQ(memo->TextOf(Variant("x"), true), "(MEMO)");
    EXPECT_EQ(memo->TextOf(Variant::null(), true), "(memo)");
    EXPECT_EQ(memo->TextOf(Variant("x"), false), "x");

    auto currency = MakeField(ftCurrency);
    EXPECT_EQ(currency->TextOf(Variant(1234.5), true), "$1,234.50");
    EXPECT_EQ(currency->TextOf(Variant(-3.0), true), "-$3.00");
    EXPECT_EQ(currency->TextOf(Variant(1234.5), false), "1234.5");

    auto dateTime = MakeField(ftDateTime);
    EXPECT_EQ(dateTime->TextOf(Variant::fromDateTime(EncodeDate(2024, 2, 29) + 0.5), true), "02/29/2024 12:00:00");
    EXPECT_EQ(dateTime->TextOf(Variant::fromDateTime(EncodeDate(2024, 2, 29)), true), "02/29/2024");

    auto flag = MakeField(ftBoolean);
    static_cast<TBooleanField&>(*flag).SetDisplayValues("Ja;Nein");
    EXPECT_EQ(flag->TextOf(Variant(false), true), "Nein");
    // Convert takes "n" as false, and even the non-display text uses the display values.
    EXPECT_EQ(flag->TextOf(flag->Convert(Variant("n")), false), "Nein");
}

// DisplayFormat applies to display text and EditFormat otherwise: 12.25 shows as "12.3%" with one
// decimal and as "12.250" with three, and null shows as empty.
TEST(FieldText, DisplayFormatAndEditFormat)
{
    auto number = MakeField(ftFloat);
    auto& numeric = static_cast<TNumericField&>(*number);
    numeric.SetDisplayFormat("0.0%");
    numeric.SetEditFormat("0.000");
    EXPECT_EQ(number->TextOf(Variant(12.25), true), "12.3%");
    EXPECT_EQ(number->TextOf(Variant(12.25), false), "12.250");
    EXPECT_EQ(number->TextOf(Variant::null(), true), "");
}

// The data set's format settings govern both parsing and formatting of its fields: "1234,5" reads
// as 1234.5, "#,##0.00" shows "1.234,50", and AsString uses the comma too.
TEST(FieldText, FormatSettingsOfTheDataSetApply)
{
    FormatSettings german;
    german.decimalSeparator = u',';
    german.thousandSeparator = u'.';
    TMemDataSet ds;
    ds.SetFormatSettings(german);
    TField& price = ds.AddField("Price", ftFloat);
    ds.Open();
    ds.Append();
    price.SetAsString("1234,5");
    ds.Post();
    EXPECT_DOUBLE_EQ(price.AsFloat(), 1234.5);
    static_cast<TNumericField&>(price).SetDisplayFormat("#,##0.00");
    EXPECT_EQ(price.DisplayText(), "1.234,50");
    EXPECT_EQ(price.AsString(), "1234,5");
}

// Text that is not a number throws EConvertError, while a pair of types with no conversion throws
// EDatabaseError naming the field and type; an integer reads as text, as float and as Boolean,
// where 7 is true.
TEST(FieldAccess, TypedReadsConvertOrRefuse)
{
    TMemDataSet ds;
    TField& name = ds.AddField("Name", ftString);
    TField& flag = ds.AddField("Flag", ftBoolean);
    TField& count = ds.AddField("Count", ftInteger);
    ds.Open();
    ds.AppendRecord({Variant("abc"), Variant(true), Variant(7)});
    EXPECT_THROW(name.AsInteger(), EConvertError);
    try {
        flag.AsDateTime();
        FAIL() << "a Boolean read as a date";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), "Cannot access field 'Flag' as type DateTime");
    }
    EXPECT_EQ(count.AsString(), "7");
    EXPECT_DOUBLE_EQ(count.AsFloat(), 7.0);
    EXPECT_TRUE(count.AsBoolean());
    ds.Edit();
    // Empty text sets a number field to null; 8.4 set into an integer field reads back as 8, and
    // after Post the value is a 64-bit integer Variant.
    count.SetAsString("");
    EXPECT_TRUE(count.IsNull()) << "an empty text clears a number";
    count.SetAsFloat(8.4);
    EXPECT_EQ(count.AsInteger(), 8);
    name.Clear();
    EXPECT_TRUE(name.IsNull());
    ds.Post();
    EXPECT_EQ(count.Value(), Variant(qint64(8)));
}

// Even on a fresh appended record a read-only field refuses a value.
TEST(FieldAccess, ReadOnlyFieldRefusesValues)
{
    TMemDataSet ds;
    TField& id = ds.AddField("ID", ftAutoInc);
    id.SetReadOnly(true);
    ds.Open();
    ds.Append();
    try {
        id.SetAsInteger(1);
        FAIL() << "a read-only field took a value";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), "Field 'ID' cannot be modified");
    }
}

// Every type from ftUnknown to ftSingle must map to its name and back; name lookup ignores case,
// unknown names give nullopt and unknown ordinals an empty name. The fixed ordinals below are
// checked because stored project files and filter entries use them.
TEST(FieldTypes, NamesAndOrdinalsFollowTheClassicTable)
{
    for (int i = ftUnknown; i <= ftSingle; ++i) {
        const auto type = TFieldType(i);
        EXPECT_EQ(FieldTypeFromName(FieldTypeName(type)), type) << i;
    }
    EXPECT_EQ(FieldTypeFromName("FTSTRING"), ftString);
    EXPECT_EQ(FieldTypeFromName("ftNothing"), std::nullopt);
    EXPECT_EQ(FieldTypeName(TFieldType(999)), "");
    // Project files and filter entries carry these codes.
    EXPECT_EQ(int(ftString), 1);
    EXPECT_EQ(int(ftDateTime), 11);
    EXPECT_EQ(int(ftAutoInc), 14);
    EXPECT_EQ(int(ftWideString), 24);
    EXPECT_EQ(int(ftLargeint), 25);
    EXPECT_EQ(int(ftGuid), 35);
    EXPECT_EQ(int(ftTimeStamp), 36);
    EXPECT_EQ(int(ftWideMemo), 39);
    EXPECT_EQ(AlignmentFromName("taRightJustify"), taRightJustify);
    EXPECT_EQ(AlignmentName(taCenter), "taCenter");
}

// CreateField picks a class for each type, gives string fields a default size of 20, aligns text
// left and numbers right, and throws for structured types such as ftADT.
TEST(FieldTypes, DefaultClassPerType)
{
    EXPECT_NE(dynamic_cast<TSmallintField*>(CreateField(ftSmallint).get()), nullptr);
    EXPECT_NE(dynamic_cast<TLargeintField*>(CreateField(ftLargeint).get()), nullptr);
    EXPECT_NE(dynamic_cast<TCurrencyField*>(CreateField(ftCurrency).get()), nullptr);
    EXPECT_NE(dynamic_cast<TDateField*>(CreateField(ftDate).get()), nullptr);
    EXPECT_NE(dynamic_cast<TMemoField*>(CreateField(ftMemo).get()), nullptr);
    EXPECT_NE(dynamic_cast<TWideStringField*>(CreateField(ftWideString).get()), nullptr);
    EXPECT_EQ(CreateField(ftString)->Size(), 20);
    EXPECT_EQ(CreateField(ftString)->Alignment(), taLeftJustify);
    EXPECT_EQ(CreateField(ftInteger)->Alignment(), taRightJustify);
    try {
        CreateField(ftADT);
        FAIL() << "created a field for a structured type";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), "Field type ftADT is not supported");
    }
}

} // namespace
} // namespace vornal
