#include "modules/setup/setup_throttle.h"

#include <algorithm>

namespace qpos::service::setup {

void SetupThrottle::forget_before(std::int64_t since) {
  while (!all_.empty() && all_.front() <= since) all_.pop_front();
  for (auto it = by_address_.begin(); it != by_address_.end();) {
    auto& times = it->second;
    while (!times.empty() && times.front() <= since) times.pop_front();
    it = times.empty() ? by_address_.erase(it) : std::next(it);
  }
}

std::int64_t SetupThrottle::admit(const std::string& address, std::int64_t now) {
  std::lock_guard lock(mutex_);
  forget_before(now - kWindowSeconds);
  auto& mine = by_address_[address];
  std::int64_t wait = 0;
  if (static_cast<int>(mine.size()) >= kAttemptsPerAddress) wait = mine.front() + kWindowSeconds - now;
  if (static_cast<int>(all_.size()) >= kAttemptsInTotal)
    wait = std::max(wait, all_.front() + kWindowSeconds - now);
  if (wait > 0) {
    if (mine.empty()) by_address_.erase(address);
    return wait;
  }
  mine.push_back(now);
  all_.push_back(now);
  return 0;
}

}  // namespace qpos::service::setup
