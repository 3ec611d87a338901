#pragma once
// Creating a business needs no session, so attempts are counted per client
// address and for the whole service over a sliding hour; past either limit
// the caller waits. Each admitted attempt counts, refused bodies included:
// an attacker gains nothing by sending bad ones.
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace qpos::service::setup {

inline constexpr int kAttemptsPerAddress = 10;
inline constexpr int kAttemptsInTotal = 60;
inline constexpr std::int64_t kWindowSeconds = 3600;
inline constexpr const char* kTooManySetups =
    "Demasiados intentos de crear un negocio. Espera unos minutos e intenta de nuevo.";

class SetupThrottle {
 public:
  // 0 when the attempt may go on (and is counted); otherwise the seconds to
  // wait before the next one.
  std::int64_t admit(const std::string& address, std::int64_t now);

 private:
  void forget_before(std::int64_t since);

  std::mutex mutex_;
  std::deque<std::int64_t> all_;
  std::map<std::string, std::deque<std::int64_t>> by_address_;
};

}  // namespace qpos::service::setup
