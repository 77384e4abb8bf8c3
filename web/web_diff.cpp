// d88diff on the page: two images in the in-memory file system compared as
// the command compares them, its text view and standard error as the
// transcript, its JSON document, and the patch that --patch writes, kept
// in memory.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/text_format.h"
#include "diff/diff_checks.h"
#include "diff/diff_patch.h"
#include "diff/diff_views.h"
#include "diff/image_diff.h"
#include "host/path_text.h"
#include "host/paths.h"
#include "image/file_io.h"
#include "patch/patch.h"
#include "web/web_engine.h"

namespace {

// B's reader, beside the page's own for A, and each one's window for the
// sectors, as the command has them.
D88Image imageB;
DiffWorkspace work;
constexpr int32_t kReadWindowSize = 256 << 10;
uint8_t windowA[kReadWindowSize];
uint8_t windowB[kReadWindowSize];

// d88diff's statuses, which are cmp's.
constexpr int kSame = 0;
constexpr int kDiffers = 1;
constexpr int kTrouble = 2;

std::string json;
std::string patchText;

bool Opened(D88Image& reader, const char* path, const char* name) {
  if (reader.Open(path)) return true;
  transcript.Say(true, Format("d88diff: cannot open %s: %s", ShownPath(name),
                              SystemReason(reader.GetSystemError())));
  return false;
}

bool Comparable(const ImageSurvey& survey, const char* name) {
  const std::string refusal = RefusalLine(survey, ShownPath(name));
  if (!refusal.empty()) transcript.Say(true, refusal);
  return refusal.empty();
}

bool SaidAll(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) transcript.Say(true, line);
  return lines.empty();
}

// The patch of A's files into B's, said as d88diff --patch says it, PATCH
// called patchName; false, said, when it cannot be made.
bool SayDiffPatch(const char* nameA, const char* patchName) {
  const MakeOutcome made = MakeDiffPatch(work, nameA, image.GetFileSize());
  if (made.result != MakeResult::kMade) {
    transcript.Say(true, OnlyInBLine(ShownPath(patchName), made.name));
    return false;
  }
  StringPatchSink sink;
  WritePatchJson(*work.patch, sink.Sink());
  patchText = std::move(sink.text);
  transcript.Say(false, PatchWrittenLine(*work.patch, ShownPath(patchName)));
  return true;
}

int Compare(const char* pathA, const char* pathB, const char* nameA, const char* nameB,
            const char* patchName) {
  if (!Opened(image, pathA, nameA) || !Opened(imageB, pathB, nameB)) return kTrouble;
  const ImageSurvey surveyA = SurveyImage(image, work.loop, work.filesOfA);
  const ImageSurvey surveyB = SurveyImage(imageB, work.loop, work.filesOfB);
  const bool comparableA = Comparable(surveyA, nameA);
  const bool comparableB = Comparable(surveyB, nameB);
  if (!comparableA || !comparableB) return kTrouble;
  DiffChoices choices;
  choices.sectorWindowA = windowA;
  choices.sectorWindowB = windowB;
  choices.sectorWindowSize = kReadWindowSize;
  DiffText text("UTF-8");
  const ImageDiff diff = CompareImages(image, imageB, work, choices, surveyA, surveyB, text);
  transcript.SayLines(false, text.Text(diff));
  StringSink document;
  PrintDiffJson(image, imageB, work, choices, {nameA, nameB, &surveyA, &surveyB}, document);
  json = std::move(document.text);
  int status = diff.SameContent() ? kSame : kDiffers;
  const bool readA = SaidAll(NotReadLines(image, surveyA, ShownPath(nameA)));
  const bool readB = SaidAll(NotReadLines(imageB, surveyB, ShownPath(nameB)));
  const bool whole = SaidAll(InPartLines(diff));
  if (!readA || !readB || !whole) {
    status = kTrouble;
    if (*patchName != '\0') {
      transcript.Say(
          true, Format("d88diff: %s not written: %s", ShownPath(patchName),
                       whole ? "an image was not read in full" : "not every record was compared"));
    }
  } else if (*patchName != '\0' && !SayDiffPatch(nameA, patchName)) {
    status = kTrouble;
  }
  return status;
}

}  // namespace

extern "C" {

// d88diff A B on the images at pathA and pathB, called nameA and nameB in
// its lines and its document; with --patch PATCH, called patchName, unless
// that is empty: returns its exit status. Its lines go to the transcript.
EMSCRIPTEN_KEEPALIVE int d88web_diff(const char* pathA, const char* pathB, const char* nameA,
                                     const char* nameB, const char* patchName) {
  transcript.Clear();
  json.clear();
  patchText.clear();
  const int status = Compare(pathA, pathB, nameA, nameB, patchName);
  image.Close();
  imageB.Close();
  return status;
}

// d88diff --json's document of the last comparison, empty where it made none;
// and the patch it made, empty where it made none.
EMSCRIPTEN_KEEPALIVE const char* d88web_diff_json() { return json.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* d88web_diff_patch() { return patchText.c_str(); }

}  // extern "C"
