#include "platform/sim/SimDataProtection.h"

namespace quorvel::sim {

namespace {

constexpr std::string_view kMagic = "sim-dpapi";

// Bytes that are not the secret as it stands, turned back by the same call.
std::string Scramble(std::string_view bytes, const std::string& user) {
  std::string out(bytes);
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char>(out[i] ^ static_cast<char>(0x5A + user[i % user.size()] + i));
  return out;
}

}  // namespace

void SimDataProtection::SetUser(std::string user) {
  std::lock_guard lock(mutex_);
  user_ = user.empty() ? std::string("?") : std::move(user);
}

void SimDataProtection::Refuse(bool refuse) {
  std::lock_guard lock(mutex_);
  refuse_ = refuse;
}

int SimDataProtection::Protected() {
  std::lock_guard lock(mutex_);
  return protected_;
}

// magic, the user, a zero, the scrambled secret.
std::optional<std::string> SimDataProtection::Protect(std::string_view secret) {
  std::lock_guard lock(mutex_);
  if (refuse_) return std::nullopt;
  ++protected_;
  return std::string(kMagic) + user_ + '\0' + Scramble(secret, user_);
}

std::optional<std::string> SimDataProtection::Unprotect(std::string_view wrapped) {
  std::lock_guard lock(mutex_);
  const std::string owner = std::string(kMagic) + user_ + '\0';
  if (!wrapped.starts_with(owner)) return std::nullopt;
  return Scramble(wrapped.substr(owner.size()), user_);
}

std::optional<std::string> SimDataProtection::RandomBytes(std::size_t count) {
  std::lock_guard lock(mutex_);
  if (refuse_) return std::nullopt;
  std::string out(count, '\0');
  for (char& c : out) {
    // xorshift32: varied bytes, the same sequence in every run.
    counter_ ^= counter_ << 13;
    counter_ ^= counter_ >> 17;
    counter_ ^= counter_ << 5;
    c = static_cast<char>(counter_ & 0xFF);
  }
  return out;
}

}  // namespace quorvel::sim
