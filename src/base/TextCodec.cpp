/*
 * Converts text between CP949 and UTF-8 with iconv. Both public functions run one shared loop over
 * a descriptor that each thread opens on its first call and then keeps. If the descriptor cannot
 * be opened, the text comes back unconverted.
 */
#include "base/TextCodec.h"

#include <cerrno>
#include <iconv.h>
#include <memory>

namespace {

struct TIconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using TIconv = std::unique_ptr<void, TIconvCloser>;

TIconv Open(const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    // iconv_open signals failure with -1, not null; returning null lets callers test the pointer
    // and keeps the deleter from closing -1.
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return nullptr;
    }
    return TIconv(cd);
}

std::string Convert(iconv_t cd, std::string_view text, std::string_view replacement,
                    size_t badSpan) {
    std::string out;
    out.reserve(text.size() * 2);
    // The descriptor is reused from call to call, so its conversion state is reset before each
    // text.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char buffer[256];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, outPtr);
        // E2BIG only says that the 256-byte buffer is full: its content is already appended and
        // the next pass goes on.
        if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
            // An invalid or truncated sequence: replace it and go on after it.
            out.append(replacement);
            const size_t skip = std::min(inLeft, badSpan);
            in += skip;
            inLeft -= skip;
        }
    }
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, outPtr);
    return out;
}

} // namespace

std::string Cp949ToUtf8(std::string_view text) {
    thread_local TIconv cd = Open("UTF-8", "CP949");
    if (!cd) {
        return std::string(text);
    }
    return Convert(static_cast<iconv_t>(cd.get()), text, "\xEF\xBF\xBD", 1);
}

std::string Utf8ToCp949(std::string_view text) {
    thread_local TIconv cd = Open("CP949", "UTF-8");
    if (!cd) {
        return std::string(text);
    }
    return Convert(static_cast<iconv_t>(cd.get()), text, "?", 1);
}
