#pragma once
// libsodium behind the store's few needs: Argon2id verifiers, SHA-256 and
// random identifiers.

#include <string>
#include <string_view>

#include "qpos/result.h"

namespace qpos::offline_store {

// Initialises libsodium once per process; false when it cannot start.
bool crypto_ready();

// SHA-256 of the bytes, as 64 lower-case hexadecimal characters.
std::string sha256_hex(std::string_view bytes);

// A random version 4 UUID, lower case, 8-4-4-4-12.
std::string random_uuid_v4();

// Argon2id (v=19, m=19456 KiB, t=2, p=1, 16-byte random salt, 32-byte hash)
// as a PHC string, or the hash routine's message.
Result<std::string> derive_unlock_hash(std::string_view secret);

// The parts of a PHC string of the Argon2 family.
struct PhcVerifier {
  std::string algorithm;  // "argon2id", "argon2i" or "argon2d"
  unsigned version = 0x10;
  unsigned long long memory_kib = 0;
  unsigned long long passes = 0;
  unsigned long long lanes = 0;
};

// Reads `$argon2id$v=19$m=…,t=…,p=…$salt$hash`; false when it is not one.
bool parse_phc(std::string_view text, PhcVerifier& out);

// True when the secret matches the verifier, using the algorithm, version,
// parameters and salt that the string records.
bool verify_unlock_hash(const std::string& verifier, std::string_view secret);

}  // namespace qpos::offline_store
