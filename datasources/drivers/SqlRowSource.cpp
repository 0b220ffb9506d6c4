#include "SqlRowSource.h"

namespace vornal {

TParams ToParams(const TVornalParams& params)
{
    TParams result;
    for (const TVornalParam& p : params)
        if (!result.FindParam(p.Name))
            result.Add(p.Name).SetValue(p.Value);
    return result;
}

} // namespace vornal
