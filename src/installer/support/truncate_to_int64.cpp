/*
 * Truncates a double toward zero, pinning out-of-range values to the int64 ends.
 */
#include "installer/support/truncate_to_int64.h"

std::int64_t TruncateToInt64(double value) {
  if (value >= 9223372036854775808.0) return INT64_MAX;
  if (value <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<std::int64_t>(value);
}
