// Compiles arbitrary text as a record filter and evaluates it over a small
// data set with a field of every kind a filter compares; only the data set's
// own exceptions may come out.
#include "DateTime.h"
#include "MemDataSet.h"
#include "dsDBFilter.h"

#include <cstddef>
#include <cstdint>

namespace {

std::unique_ptr<vornal::TMemDataSet> MakeData()
{
    using namespace vornal;
    auto ds = std::make_unique<TMemDataSet>();
    TFieldDefs& defs = ds->FieldDefs();
    defs.Add("ID", ftInteger);
    defs.Add("Name", ftString, 20);
    defs.Add("Price", ftFloat);
    defs.Add("Born", ftDate);
    defs.Add("Active", ftBoolean);
    defs.Add("Cost", ftCurrency);
    ds->Open();
    ds->AppendRecord({Variant(1), Variant("Ann"), Variant(9.5), Variant::fromDateTime(EncodeDate(2020, 1, 15)),
                      Variant(true), Variant(3.25)});
    ds->AppendRecord({Variant(2), Variant("O'Brien*"), Variant::null(), Variant::null(), Variant(false), Variant(0.0)});
    ds->AppendRecord({Variant(3), Variant::null(), Variant(-1e300), Variant::fromDateTime(EncodeDate(1, 1, 1)),
                      Variant::null(), Variant(-7.5)});
    return ds;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const auto ds = [] {
        vornal::InstallDBFilter();
        return MakeData();
    }();
    ds->SetFiltered(false);
    try {
        ds->SetFilter(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
        ds->SetFiltered(true);
        for (ds->First(); !ds->Eof(); ds->Next())
            ds->FieldByName("ID").AsInteger();
    } catch (const vornal::Exception&) {
    }
    return 0;
}
