// The data set's default blob streams over a field's value.
#include "MemDataSet.h"
#include <gtest/gtest.h>

namespace vornal {
namespace {

// Each test starts from an open in-memory set holding one record: an integer, a memo text with a
// non-ASCII letter and a two-byte binary value.
class BlobStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ds.AddField("ID", ftInteger);
        ds.AddField("Notes", ftMemo);
        ds.AddField("Pic", ftBlob);
        ds.Open();
        // fromLatin1 with an explicit length keeps the leading zero byte, where a plain C string
        // would end.
        ds.AppendRecord({Variant(1), Variant(QStringLiteral("caf\u00E9")), Variant(QString::fromLatin1("\x00\xFF", 2))});
    }
    TMemDataSet ds;
};

TEST_F(BlobStreamTest, ReadsTheValueAsBytes)
{
    auto notes = ds.CreateBlobStream(ds.FieldByName("Notes"), bmRead);
    EXPECT_EQ(notes->ReadAll(), QByteArray("caf\xE9")) << "texts in the process code page";
    auto pic = ds.CreateBlobStream(ds.FieldByName("Pic"), bmRead);
    EXPECT_EQ(pic->Bytes(), QByteArray("\x00\xFF", 2)) << "binary values a byte per character";
    char two[2];
    pic->SetPosition(1);
    // With the position at 1 only one byte remains, so Read returns 1 although two were asked for.
    EXPECT_EQ(pic->Read(two, 2), 1);
    EXPECT_EQ(two[0], '\xFF');
}

TEST_F(BlobStreamTest, WritesStoreOnCommitOrDestruction)
{
    ds.Edit();
    {
        auto writer = ds.CreateBlobStream(ds.FieldByName("Pic"), bmWrite);
        EXPECT_EQ(writer->Size(), 0);
        writer->Write(QByteArray("\x01\x80", 2));
        // The writer buffers its bytes, so the field keeps its old value until Commit.
        EXPECT_EQ(ds.FieldByName("Pic").AsString(), QString::fromLatin1("\x00\xFF", 2)) << "not yet committed";
        writer->Commit();
        EXPECT_EQ(ds.FieldByName("Pic").AsString(), QString::fromLatin1("\x01\x80", 2));
        auto appender = ds.CreateBlobStream(ds.FieldByName("Notes"), bmReadWrite);
        // Moving to Size before writing appends instead of overwriting from position 0.
        appender->SetPosition(appender->Size());
        appender->Write(QByteArray("s"));
    }
    // The appender was never committed explicitly; leaving the scope stored its bytes.
    EXPECT_EQ(ds.FieldByName("Notes").AsString(), QStringLiteral("caf\u00E9s"));
    {
        // A stream opened for writing that writes nothing leaves the value as it was.
        auto untouched = ds.CreateBlobStream(ds.FieldByName("Notes"), bmReadWrite);
    }
    EXPECT_TRUE(ds.Modified());
    ds.Post();
    EXPECT_EQ(ds.FieldByName("Notes").AsString(), QStringLiteral("caf\u00E9s"));

    // outside an edit the commit fails; a destructor hands the failure on
    std::vector<QString> handled;
    // The handler collects the error the destructor reports instead of throwing; it is reset to
    // empty after the scope.
    SetDataSetExceptionHandler([&](const Exception& e) { handled.push_back(e.message()); });
    {
        auto late = ds.CreateBlobStream(ds.FieldByName("Notes"), bmWrite);
        late->Write(QByteArray("x"));
        EXPECT_THROW(late->Commit(), EDatabaseError);
    }
    SetDataSetExceptionHandler({});
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_TRUE(handled[0].endsWith("Dataset not in edit mode.")) << handled[0].toStdString();
    // Neither the failed Commit nor the destructor changed the stored value.
    EXPECT_EQ(ds.FieldByName("Notes").AsString(), QStringLiteral("caf\u00E9s"));
}

} // namespace
} // namespace vornal
