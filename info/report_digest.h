// How d88info's report takes the SHA-256 of the bytes it hashes: through a
// digest that the command gives it, from the system's library
// (host/digest.h), so that the report links none of its own, and the page,
// which asks for no hash, none at all.
#ifndef D88PICK_INFO_REPORT_DIGEST_H
#define D88PICK_INFO_REPORT_DIGEST_H

#include <cstddef>
#include <cstdint>

constexpr size_t kDigestSize = 32;

class ReportDigest {
 public:
  virtual void Add(const uint8_t* bytes, size_t length) = 0;
  // The digest of the bytes added since the last Finish; false when none
  // could be made.
  virtual bool Finish(uint8_t (&digest)[kDigestSize]) = 0;

 protected:
  ~ReportDigest() = default;
};

#endif  // D88PICK_INFO_REPORT_DIGEST_H
