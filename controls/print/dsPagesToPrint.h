#pragma once
// Page-range texts such as "1,5,6,9-11" and the plan of a printout: which
// pages go to the printer in which order, and where a new sheet side starts.
#include <QString>
#include <vector>

namespace vornal {

class TPagesToPrint {
public:
    struct TRange {
        int First;
        int Last; // below First: the range prints nothing
    };

    // Blanks are ignored; raises the invalid-integer error for an empty or
    // non-numeric side of a range.
    explicit TPagesToPrint(const QString& Text);

    const std::vector<TRange>& Ranges() const { return ranges_; }

private:
    std::vector<TRange> ranges_;
};

enum class TPrintAction {
    Emit,  // draw the page on the current sheet side
    Break, // the printer starts a new sheet side
    Sent,  // the page (with its back side) is done
};

struct TPrintStep {
    TPrintAction Action;
    int Page;
    bool operator==(const TPrintStep&) const = default;
};

struct TPrintJobOptions {
    int Copies = 1;
    bool Collate = false;
    bool Duplex = false;
};

// Copies as whole sets (collated) or each page repeated; with duplex and
// several copies every copy starts on a new sheet. Nothing breaks after the
// last page of the job.
std::vector<TPrintStep> PlanPrintJob(const std::vector<TPagesToPrint::TRange>& Ranges,
                                     const TPrintJobOptions& Options);

} // namespace vornal
