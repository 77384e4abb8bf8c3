// SHA-256 through the system's own library: nettle on Linux, BCrypt on
// Windows. Nothing above host/ sees either; d88info links this for --hash,
// d88put for the digests a patcher page names.
#ifndef D88PICK_HOST_DIGEST_H
#define D88PICK_HOST_DIGEST_H

#include <cstddef>
#include <cstdint>
#include <memory>

constexpr size_t kSha256Size = 32;

struct Sha256State;

// The digest of bytes given a piece at a time, from construction to Finish.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Add(const uint8_t* bytes, size_t length);
  // The digest of every byte added since construction or the last Finish,
  // after which it starts again; false when the system's library could not
  // make it.
  bool Finish(uint8_t (&digest)[kSha256Size]);

 private:
  std::unique_ptr<Sha256State> state;
};

#endif  // D88PICK_HOST_DIGEST_H
