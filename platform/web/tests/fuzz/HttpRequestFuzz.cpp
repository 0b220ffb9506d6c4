// Feeds raw bytes to the HTTP request parser under small limits; a request
// either parses, is refused with a status, or waits for more bytes.
#include "HttpMessage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vornal::web::HttpLimits limits;
    limits.maxHeaderBytes = 2048;
    limits.maxUriLength = 512;
    limits.maxBodyBytes = 1024;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const vornal::web::HttpParseResult result = vornal::web::parseHttpRequest(bytes, limits);
    if (result.request) {
        if (result.consumed > size || result.request->body.size() > limits.maxBodyBytes ||
            result.request->target.size() > limits.maxUriLength)
            std::abort();
        (void)result.request->form();
    } else if (result.refusal && (result.refusal < 400 || result.refusal > 505)) {
        std::abort();
    }
    return 0;
}
