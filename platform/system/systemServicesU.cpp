/*
 * Implements readGrowingText, which calls read with ever larger buffers until the answer comes
 * back shorter than the buffer offered.
 */
#include "platform/system/systemServicesU.h"

#include <algorithm>

namespace tolvirak {

std::u16string readGrowingText(const std::function<std::size_t(char16_t*, std::size_t)>& read,
                               const std::string& what, std::size_t initialCapacity,
                               std::size_t maximumCapacity) {
    std::size_t capacity = std::max<std::size_t>(initialCapacity, 1);
    while (capacity <= maximumCapacity) {
        std::u16string buffer(capacity, u'\0');
        const std::size_t length = read(buffer.data(), capacity);
        if (length == 0) throw EsystemError("The system did not give " + what);
        if (length < capacity) {
            buffer.resize(length);
            return buffer;
        }
        // Truncated: the answer is the capacity itself, or the capacity needed.
        capacity = std::max(length + 1, capacity * 2);
    }
    throw EsystemError("The system gave " + what + " longer than " +
                       std::to_string(maximumCapacity) + " characters");
}

} // namespace tolvirak
