#include "put/patcher_page.h"

#include <cstring>
#include <string_view>

namespace {

// The tags that mark the built page (its WebAssembly's block) and a page
// that carries a patch; and where the patch's block goes: before the last
// end of the body.
constexpr char kPageMark[] = "id=\"d88-wasm\"";
constexpr char kPatchMark[] = "id=\"d88-patch\"";
constexpr char kBodyEnd[] = "</body>";
constexpr char kScriptStart[] = "<script";
constexpr char kScriptEnd[] = "</script>";

std::string_view Text(const uint8_t* bytes, size_t length) {
  return {reinterpret_cast<const char*>(bytes), length};
}

// The page's script tags, each tested for a mark: a script's text is passed
// over whole (the page's scripts never hold the end of a script), so that a
// mark that the text of a script mentions is no tag.
struct ScriptTags {
  bool wasm = false;
  bool patch = false;
};
ScriptTags FindScriptTags(std::string_view page) {
  ScriptTags tags;
  size_t at = 0;
  while ((at = page.find(kScriptStart, at)) != std::string_view::npos) {
    const size_t tagEnd = page.find('>', at);
    if (tagEnd == std::string_view::npos) break;
    const std::string_view tag = page.substr(at, tagEnd - at);
    tags.wasm = tags.wasm || tag.find(kPageMark) != std::string_view::npos;
    tags.patch = tags.patch || tag.find(kPatchMark) != std::string_view::npos;
    at = page.find(kScriptEnd, tagEnd);
    if (at == std::string_view::npos) break;
  }
  return tags;
}

std::string Base64(const uint8_t* bytes, size_t length) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve((length + 2) / 3 * 4);
  for (size_t at = 0; at < length; at += 3) {
    const size_t left = length - at;
    uint32_t group = static_cast<uint32_t>(bytes[at]) << 16;
    if (left > 1) group |= static_cast<uint32_t>(bytes[at + 1]) << 8;
    if (left > 2) group |= bytes[at + 2];
    text += kDigits[(group >> 18) & 63];
    text += kDigits[(group >> 12) & 63];
    text += left > 1 ? kDigits[(group >> 6) & 63] : '=';
    text += left > 2 ? kDigits[group & 63] : '=';
  }
  return text;
}

// Text as an attribute's value holds it.
std::string Escaped(const char* text) {
  std::string escaped;
  for (const char* at = text; *at != '\0'; ++at) {
    switch (*at) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      default: escaped += *at; break;
    }
  }
  return escaped;
}

}  // namespace

PageCheck CheckPage(const uint8_t* page, size_t length) {
  const std::string_view text = Text(page, length);
  const ScriptTags tags = FindScriptTags(text);
  if (!tags.wasm || text.rfind(kBodyEnd) == std::string_view::npos) return PageCheck::kNotThePage;
  return tags.patch ? PageCheck::kCarriesAPatch : PageCheck::kPage;
}

bool MakePatcherPage(const uint8_t* page, size_t pageLength, const char* patchName,
                     const uint8_t* patch, size_t patchLength, const char* title, HexSha256 sha256,
                     PatcherPage& made) {
  if (!sha256(page, pageLength, made.pageSha256) || !sha256(patch, patchLength, made.patchSha256)) {
    return false;
  }
  std::string block = "<script type=\"application/json\" " + std::string(kPatchMark) +
                      " data-name=\"" + Escaped(patchName) + "\" data-encoding=\"base64\"";
  if (title != nullptr) block += " data-title=\"" + Escaped(title) + "\"";
  block += " data-page-sha256=\"" + made.pageSha256 + "\" data-patch-sha256=\"" + made.patchSha256 +
           "\">" + Base64(patch, patchLength) + "</script>\n";
  const size_t end = Text(page, pageLength).rfind(kBodyEnd);
  if (end == std::string_view::npos) return false;
  made.bytes.assign(reinterpret_cast<const char*>(page), end);
  made.bytes += block;
  made.bytes.append(reinterpret_cast<const char*>(page) + end, pageLength - end);
  return true;
}
