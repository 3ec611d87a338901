#pragma once
#include <cstdint>
#include <string>

namespace qpos::service {

// Seconds since the epoch, UTC.
std::int64_t unix_seconds();
// A UTC RFC 3339 text with milliseconds and "+00:00", for example
// "2026-01-31T15:04:05.123+00:00"; text comparison orders such texts by time.
std::string rfc3339_now();
std::string rfc3339_from_seconds(std::int64_t seconds);

}  // namespace qpos::service
