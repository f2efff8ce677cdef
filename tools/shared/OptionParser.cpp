/*
 * Converts an option's value to an int32_t, raising TUsageError for text that is no number or is
 * out of range.
 */
#include "OptionParser.h"

#include <charconv>

namespace Tessera::Tool {

int32_t RequireInRange(const std::string& option, const std::string& value, const char* what, int32_t minimum,
                       int32_t maximum, const char* unit) {
    int32_t number = 0;
    const char* first = value.data();
    const char* last = first + value.size();
    if (first != last && *first == '+') ++first;
    const auto [end, error] = std::from_chars(first, last, number);
    // An empty value or a lone "+" leaves first == last, and "12x" leaves end before last. An
    // overflow such as 99999999999 is still a number, so it goes on to the message that names the
    // range.
    if (first == last || end != last || (error != std::errc() && error != std::errc::result_out_of_range))
        throw TUsageError("invalid number '" + value + "' for " + option);
    if (error == std::errc::result_out_of_range || number < minimum || number > maximum)
        throw TUsageError("invalid " + std::string(what) + " '" + value + "' for " + option + " (" +
                          std::to_string(minimum) + " to " + std::to_string(maximum) + unit + ")");
    return number;
}

} // namespace Tessera::Tool
