// A patcher page: d88pick's page with a patch inside, which then offers its
// players one task, their image patched, and is what a translation ships to
// them as one file. The patch goes in a block of its own just before the
// page's end, outside the scripts that the page's policy names by their
// hashes, so that the page runs as it was built:
//
//   <script type="application/json" id="d88-patch" data-name="p.json"
//    data-encoding="base64" data-title="..." data-page-sha256="..."
//    data-patch-sha256="...">BASE64 OF THE PATCH</script>
//
// with the page's SHA-256 (the page as it was built, without the block) and
// the patch's, which the page shows, and the title where one is given.
#ifndef D88PICK_PUT_PATCHER_PAGE_H
#define D88PICK_PUT_PATCHER_PAGE_H

#include <cstddef>
#include <cstdint>
#include <string>

// The longest page that is read: the built page is well under 1 MiB.
constexpr int64_t kLongestPage = int64_t{64} << 20;

// Whether page is d88pick's built page, with no patch inside yet.
enum class PageCheck { kPage, kNotThePage, kCarriesAPatch };
PageCheck CheckPage(const uint8_t* page, size_t length);

struct PatcherPage {
  std::string bytes;       // the page with the patch inside
  std::string pageSha256;  // lowercase hex
  std::string patchSha256;
};

// The SHA-256 of bytes as lowercase hex, from the system's library, which
// the command that makes patcher pages links (the page has a digest of its
// own); false when it cannot be made.
using HexSha256 = bool (*)(const uint8_t* bytes, size_t length, std::string& hex);

// The patcher page of page (which CheckPage takes) and the patch's bytes,
// the patch named patchName and the page titled title (nullptr for none).
// False when the page has no end or a digest could not be made.
bool MakePatcherPage(const uint8_t* page, size_t pageLength, const char* patchName,
                     const uint8_t* patch, size_t patchLength, const char* title, HexSha256 sha256,
                     PatcherPage& made);

#endif  // D88PICK_PUT_PATCHER_PAGE_H
