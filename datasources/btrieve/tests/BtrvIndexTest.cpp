// Index definitions: rebuilding them (and a missing field list) from Stat
// answers, the name map, the flag mask and the list's errors.
#include "BTRVIndex.h"
#include "BTRVKeyBuffer.h"
#include "BTRVStatusCheck.h"
#include "dsMsgBox.h"

#include <gtest/gtest.h>

using namespace vornal;

namespace {

// One key segment of a Stat answer: position counts from 1, then length, flags, type byte and key
// number.
struct Spec {
    int position, length;
    unsigned flags;
    int type, number;
};

// Record length goes at bytes 0-1 little-endian and the key count at byte 4. Each segment fills
// the entry at 16 + 16*i: position at 0, length at 2, flags at 4-5, type at 10 and key number at
// 14. Only the low byte of position and length is written, so both must stay below 256.
QByteArray Stat(int recordLength, int keys, const std::vector<Spec>& specs)
{
    QByteArray stat(16 + 16 * int(specs.size()), '\0');
    stat[0] = char(recordLength & 0xFF);
    stat[1] = char(recordLength >> 8);
    stat[4] = char(keys);
    for (std::size_t i = 0; i < specs.size(); ++i) {
        char* e = stat.data() + 16 + 16 * i;
        e[0] = char(specs[i].position);
        e[2] = char(specs[i].length);
        e[4] = char(specs[i].flags & 0xFF);
        e[5] = char(specs[i].flags >> 8);
        e[10] = char(specs[i].type);
        e[14] = char(specs[i].number);
    }
    return stat;
}

// Renders each field as name:type:size@offset, space-separated, so a whole derived list compares
// as one string.
QString Describe(const TBTRVFields& fields)
{
    QStringList parts;
    for (const auto& f : fields)
        parts << QStringLiteral("%1:%2:%3@%4")
                     .arg(f->FieldName(), QLatin1String(BtrvTypeInfo(f->DataType()).name))
                     .arg(f->Size())
                     .arg(f->Offset());
    return parts.join(u' ');
}

// Renders each index as name#number(fields), with a trailing "!" when the index is not complete.
QString Describe(const TBTRVIndexes& indexes)
{
    QStringList parts;
    for (const auto& index : indexes)
        parts << QStringLiteral("%1#%2(%3)%4")
                     .arg(index->Name())
                     .arg(index->Number())
                     .arg(index->Fields(), index->Complete() ? QString() : QStringLiteral("!"));
    return parts.join(u' ');
}

} // namespace

TEST(BtrvIndexDefs, BuildIndexDefsFromStat)
{
    struct Case {
        const char* name;
        QByteArray stat;
        QString fields;
        QString indexes;
    };
    // Each case gives the fields and indexes BuildIndexDefs must derive from the Stat bytes alone.
    // Bytes no key covers become filler fields named by their offset. In LongGapInPieces, the 598
    // bytes after the 2-byte key are split into pieces of 255, 255 and 88, which ends at 600.
    const Case cases[] = {
        {"OneKeyInTheMiddle", Stat(20, 1, {{5, 4, 0x0100, 1, 0}}),
         "Field0:btVarChar:3@0 Field4:btInteger:4@4 Field8:btString:12@8", "0#0(Field4)"},
        {"TwoSegments", Stat(12, 1, {{1, 2, 0x0110, 1, 0}, {3, 10, 0x0140, 0, 0}}),
         "Field0:btSmallInt:2@0 Field2:btString:10@2", "0#0(Field0;Field2)"},
        {"TwoKeysOneFiller", Stat(9, 2, {{1, 4, 0x0100, 14, 0}, {6, 4, 0x0100, 2, 1}}),
         "Field0:btCardinal:4@0 Field4:btString:1@4 Field5:btSingle:4@5", "0#0(Field0) 1#1(Field5)"},
        {"LongGapInPieces", Stat(600, 1, {{1, 2, 0x0100, 1, 0}}),
         "Field0:btSmallInt:2@0 Field2:btString:255@2 Field257:btString:255@257 Field512:btString:88@512",
         "0#0(Field0)"},
        {"TypesByLength", Stat(15, 1, {{1, 8, 0x0110, 14, 0}, {9, 1, 0x0110, 7, 0}, {10, 2, 0x0110, 15, 0},
                                       {12, 3, 0x0100, 1, 0}}),
         "Field0:btInt64:8@0 Field8:btSmallBool:1@8 Field9:btAutoIncSmall:2@9 Field11:btString:3@11 "
         "Field14:btString:1@14",
         "0#0(Field0;Field8;Field9;Field11)"},
    };
    // Both lists start empty in every case, so BuildIndexDefs derives the field list as well as
    // the indexes.
    for (const Case& c : cases) {
        TBTRVFields fields;
        TBTRVIndexes indexes;
        BuildIndexDefs(c.stat, fields, indexes);
        EXPECT_EQ(Describe(fields), c.fields) << c.name;
        EXPECT_EQ(Describe(indexes), c.indexes) << c.name;
    }
}

TEST(BtrvIndexDefs, SegmentsFollowFieldsAndIndexesStayUsableOnlyWhenWhole)
{
    TBTRVFields fields;
    fields.AddField("ID", btInteger);
    fields.AddField("Name", btZString, 10).SetTrueNull(true);
    fields.AddField("Code", btString, 6);
    // Name is TrueNull, so a null byte precedes it and shifts Name and Code by one.
    fields.ComputeOffsets(); // ID@0, null byte @4, Name@5, Code@15
    TBTRVIndexes indexes;
    // Key 0: ID and Name (whose key part starts at its null byte); key 1 starts
    // inside Code, so the index stays, marked as not usable for keys.
    BuildIndexDefs(Stat(21, 2, {{1, 4, 0x0110, 1, 0}, {5, 11, 0x0100, 11, 0}, {17, 2, 0x0100, 0, 1}}), fields,
                   indexes);
    EXPECT_EQ(Describe(indexes), "0#0(ID;Name) 1#1()!");
    EXPECT_EQ(fields.Count(), 3) << "an existing field list is kept";
    // Index 1 has no fields, so asking for its key fields raises, while the whole index 0 yields
    // both of its fields.
    EXPECT_THROW(IndexKeyFields(indexes[1], fields), EBTRVException);
    EXPECT_EQ(IndexKeyFields(indexes[0], fields).size(), 2u);
}

TEST(BtrvIndexDefs, NamesSurviveRebuildingAndFlagsAreMasked)
{
    TBTRVFields fields;
    // The callback supplies the table name that appears in FindIndex's error message.
    TBTRVIndexes indexes([] { return QStringLiteral("file.btr"); });
    const QByteArray stat = Stat(8, 2, {{1, 4, 0x0100, 1, 0}, {5, 4, 0x0100, 1, 1}});
    BuildIndexDefs(stat, fields, indexes);
    indexes.SetNameOfNumber(1, "ByName");
    EXPECT_EQ(indexes[1].Name(), "ByName");
    // Rebuilding from the same Stat, even twice, keeps the name set for number 1 instead of
    // falling back to the number.
    for (int reopen = 0; reopen < 2; ++reopen) {
        BuildIndexDefs(stat, fields, indexes);
        EXPECT_EQ(Describe(indexes), "0#0(Field0) ByName#1(Field4)") << reopen;
    }
    // A number with no name maps to itself as text, and FindIndex ignores case ("byname" finds
    // "ByName").
    EXPECT_EQ(indexes.NameOfNumber(7), "7");
    EXPECT_EQ(&indexes.FindIndex("byname"), &indexes[1]);
    try {
        indexes.FindIndex("Nope");
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Can't find index with name Nope on table file.btr");
    }

    TBTRVIndex& index = indexes[0];
    // Only Duplicates and BNullAnySegment survive at index level; Descending and CaseInsensitive
    // are dropped. A new segment then carries the index flags plus its own Descending.
    index.SetIndexFlags(Duplicates | Descending | CaseInsensitive | BNullAnySegment);
    EXPECT_EQ(index.IndexFlags(), unsigned(Duplicates | BNullAnySegment));
    TBTRVSegment& segment = index.AddSegment();
    segment.SetFlags(Descending);
    EXPECT_EQ(segment.Flags(), unsigned(Duplicates | Descending | BNullAnySegment));

    // Renaming to a name another index already has raises and leaves the old name in place.
    try {
        indexes[1].SetName("0");
        ADD_FAILURE() << "duplicate name taken";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Index with name 0 already exists.");
    }
    EXPECT_EQ(indexes[1].Name(), "ByName");
    EXPECT_THROW(indexes.AddIndexSegment("X", 3, 0, 0, QString(), 0), Exception);

    TBTRVIndexes copy;
    // Assign carries over both the index definitions and the number-to-name map.
    copy.Assign(indexes);
    EXPECT_EQ(Describe(copy), Describe(indexes));
    EXPECT_EQ(copy.NameOfNumber(1), "ByName");
}
