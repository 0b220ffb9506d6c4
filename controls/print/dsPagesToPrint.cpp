/*
 * Parses page-range texts into First/Last pairs and turns ranges plus copy options into a flat
 * list of steps. PlanPrintJob builds the steps in one of three orders: collated sets, uncollated
 * single-sided copies, or duplex sheets per copy. It then drops every Break after the last Emit.
 */
#include "dsPagesToPrint.h"

#include "Exception.h"
#include "Format.h"

#include <algorithm>
#include <climits>

namespace vornal {

namespace {

int rangePageNumber(const QString& text)
{
    // Values outside the int range raise the invalid-integer error instead of being truncated.
    const qint64 value = StrToInt(text);
    if (value < INT_MIN || value > INT_MAX)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return int(value);
}

TPagesToPrint::TRange rangeFromPart(const QString& part)
{
    // Only the first dash splits, so "-3" gives an empty first side and "3-" an empty last side.
    const qsizetype dash = part.indexOf(u'-');
    if (dash < 0) {
        const int page = rangePageNumber(part);
        return {page, page};
    }
    return {rangePageNumber(part.left(dash)), rangePageNumber(part.mid(dash + 1))};
}

} // namespace

TPagesToPrint::TPagesToPrint(const QString& Text)
{
    // Spaces are removed throughout, so "1, 5 - 7" parses as "1,5-7"; trimmed removes other
    // whitespace only at the ends.
    QString rest = Text.trimmed();
    rest.remove(u' ');
    for (;;) {
        const qsizetype comma = rest.indexOf(u',');
        if (comma < 0)
            break;
        // An empty part from a leading or doubled comma still reaches rangeFromPart and raises;
        // only a trailing comma leaves rest empty, and it is accepted.
        ranges_.push_back(rangeFromPart(rest.left(comma)));
        rest.remove(0, comma + 1);
    }
    if (!rest.isEmpty())
        ranges_.push_back(rangeFromPart(rest));
}

std::vector<TPrintStep> PlanPrintJob(const std::vector<TPagesToPrint::TRange>& Ranges,
                                     const TPrintJobOptions& Options)
{
    std::vector<TPrintStep> plan;
    const auto emitPage = [&](int page) { plan.push_back({TPrintAction::Emit, page}); };
    const auto breakSide = [&] { plan.push_back({TPrintAction::Break, 0}); };
    const auto sent = [&](int page) { plan.push_back({TPrintAction::Sent, page}); };
    // Copies below 1 are treated as one copy.
    const int copies = std::max(Options.Copies, 1);
    // A single duplex copy needs no separation between copies, so it is planned like single-sided
    // printing.
    const bool sheetsPerCopy = Options.Duplex && copies > 1;

    if (Options.Collate) {
        for (int copy = 1; copy <= copies; ++copy) {
            for (const auto& range : Ranges) {
                for (int p = range.First; p <= range.Last; ++p) {
                    emitPage(p);
                    breakSide();
                    // Parity is that of the page number. For range 1-3, page 3 gets a second
                    // Break, which leaves its back side blank before the next copy.
                    if (sheetsPerCopy && p % 2 == 1 && p == range.Last)
                        breakSide(); // blank back side: the next copy starts on a new sheet
                    sent(p);
                }
            }
        }
    } else if (!sheetsPerCopy) {
        for (const auto& range : Ranges) {
            for (int p = range.First; p <= range.Last; ++p) {
                for (int copy = 1; copy <= copies; ++copy) {
                    emitPage(p);
                    breakSide();
                    sent(p);
                }
            }
        }
    } else {
        // Front and back side of each sheet, counted from the range's first page.
        for (const auto& range : Ranges) {
            // Range 1-3 with 2 copies gives E1 B E2 B S1 twice, then E3 B B S3 twice; each sheet
            // ends with Sent of its front page.
            for (int p = range.First; p <= range.Last; p += 2) {
                for (int copy = 1; copy <= copies; ++copy) {
                    emitPage(p);
                    breakSide();
                    if (p < range.Last) {
                        emitPage(p + 1);
                        breakSide();
                    } else {
                        breakSide(); // blank back side
                    }
                    sent(p);
                }
            }
        }
    }

    // Nothing breaks after the last page of the job.
    std::size_t lastEmit = 0;
    // Every Break follows an Emit, so a plan without any Emit is empty and the default of 0 does
    // no harm.
    for (std::size_t i = 0; i < plan.size(); ++i)
        if (plan[i].Action == TPrintAction::Emit)
            lastEmit = i;
    std::vector<TPrintStep> trimmed;
    trimmed.reserve(plan.size());
    // Only Breaks are dropped, and Sent steps stay, so a final E3 B B S3 becomes E3 S3.
    for (std::size_t i = 0; i < plan.size(); ++i)
        if (i <= lastEmit || plan[i].Action != TPrintAction::Break)
            trimmed.push_back(plan[i]);
    return trimmed;
}

} // namespace vornal
