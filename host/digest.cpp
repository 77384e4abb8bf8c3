#include "host/digest.h"

#if defined(_WIN32)

#include <windows.h>
// windows.h first: bcrypt.h takes its types from it.
#include <bcrypt.h>

// A hash object of BCrypt's own (the system keeps its memory), made anew
// after each Finish; a failure to make one makes every Finish fail.
struct Sha256State {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool failed = false;

  void Start() {
    hash = nullptr;
    failed = !BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
  }
};

Sha256::Sha256() : state(new Sha256State) {
  if (!BCRYPT_SUCCESS(
          BCryptOpenAlgorithmProvider(&state->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
    state->algorithm = nullptr;
    state->failed = true;
    return;
  }
  state->Start();
}

Sha256::~Sha256() {
  if (state->hash != nullptr) BCryptDestroyHash(state->hash);
  if (state->algorithm != nullptr) BCryptCloseAlgorithmProvider(state->algorithm, 0);
}

void Sha256::Add(const uint8_t* bytes, size_t length) {
  // BCrypt takes at most a ULONG's worth at a call.
  constexpr size_t kMostAtOnce = size_t{1} << 30;
  while (!state->failed && length > 0) {
    const size_t piece = length < kMostAtOnce ? length : kMostAtOnce;
    state->failed = !BCRYPT_SUCCESS(
        BCryptHashData(state->hash, const_cast<PUCHAR>(bytes), static_cast<ULONG>(piece), 0));
    bytes += piece;
    length -= piece;
  }
}

bool Sha256::Finish(uint8_t (&digest)[kSha256Size]) {
  const bool made =
      !state->failed && BCRYPT_SUCCESS(BCryptFinishHash(state->hash, digest, kSha256Size, 0));
  if (state->hash != nullptr) BCryptDestroyHash(state->hash);
  if (state->algorithm != nullptr) state->Start();
  return made;
}

#else

#include <nettle/sha2.h>

// The other system's state above is never built beside this one.
// cppcheck-suppress ctuOneDefinitionRuleViolation
struct Sha256State {
  sha256_ctx context;
};

Sha256::Sha256() : state(new Sha256State) { sha256_init(&state->context); }

Sha256::~Sha256() = default;

void Sha256::Add(const uint8_t* bytes, size_t length) {
  sha256_update(&state->context, length, bytes);
}

// nettle's digest starts the context again.
bool Sha256::Finish(uint8_t (&digest)[kSha256Size]) {
  sha256_digest(&state->context, kSha256Size, digest);
  return true;
}

#endif
