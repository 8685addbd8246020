// The short way through ConvertField for the common plain decimal number.
#pragma once

#include <cstdint>

#include "console_in/numeric_conversion.h"

namespace kestrel {

// Converts a field that is a plain decimal number: an optional sign, digits with an optional
// point, an optional exponent letter with a sign and one to four digits, no blank inside and no
// type suffix. Gives the same result as the full reading, or returns false (any other text, a
// value outside the Single's reach, or one so near the midpoint of two Doubles that only the
// full Extended computation can tell which way it rounds).
bool ConvertPlainDecimal(const uint8_t* line, int position, ConversionResult& result);

}  // namespace kestrel
