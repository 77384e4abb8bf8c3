// d88info's two views of an image: the file as a whole, every indexed disk's
// header, a map of the sectors its tracks hold and why they read as they do,
// and what d88pick makes of each disk and of the whole image, from the disk
// loop d88pick runs.
#ifndef D88PICK_INFO_REPORT_VIEWS_H
#define D88PICK_INFO_REPORT_VIEWS_H

#include <cstdio>
#include <string>

#include "core/text_sink.h"
#include "info/report_digest.h"

class D88Image;
struct DiskLoop;

struct ViewOptions {
  const char* path = "";  // the image's, as the command line gives it
  // Every map row, rather than runs of clean rows in one line each.
  bool everyRow = false;
  // The charset that disk names are spelt in (NameSpeller), or nullptr for
  // ASCII with escapes.
  const char* charset = nullptr;
  // Hashes the image, each disk and each file through this, for a sha256
  // line under each; nullptr for none.
  ReportDigest* digest = nullptr;
};

// Writes the report for every disk of an open image to out, as text in the
// charset of options: the file's lines first, then its disks.
void PrintImageReport(D88Image& image, DiskLoop& loop, const ViewOptions& options, TextSink& out);

struct JsonOptions {
  // The document on one line, as one of JSON Lines, rather than indented.
  bool oneLine = false;
  // Hashes each disk and file through this, for their sha256 keys; nullptr
  // for none (and no such keys).
  ReportDigest* digest = nullptr;
};

// Writes the same report to out as one JSON document, in UTF-8, as it goes: a
// disk's header and each of its tracks as soon as they are known, so that
// what it holds at once is one disk's record, whatever the image. False when
// a disk name could not be decoded because the system has no converter for
// Shift_JIS (its name is null then, as for bytes that do not decode).
bool PrintImageJson(D88Image& image, DiskLoop& loop, const char* path, TextSink& out,
                    const JsonOptions& options = {});

// Writes one line for the image into out, its columns parted by tabs, as
// SummaryHeader names them: the path (as SpellPath spells it), the distinct
// disks, their kinds, the files d88pick leaves, the sectors of their runs
// that the dump marks, d88pick's status, and the codes of the report's
// notes; given a digest, the SHA-256 of the whole image, of each distinct
// disk and of each file left too.
void PrintImageSummary(D88Image& image, DiskLoop& loop, const char* path, TextSink& out,
                       ReportDigest* digest = nullptr);

// The summary's line for an image that cannot be opened: the status
// d88pick gives it, and the code cannot-open.
std::string UnopenedSummary(const char* path, bool hashed);

// The line of JSON Lines for an image that cannot be opened: its path and
// an error, {"code": "cannot-open", "text": the system's reason}.
std::string UnopenedJsonLine(const char* path, const char* reason);

// The summary's first line, which names its columns.
std::string SummaryHeader(bool hashed);

// The words of the views (report_words.h) as one JSON object, for the page:
// "cells" (letter, code, and the meaning in "en" and "ja", in the legend's
// order) and "words" (key, "en" and "ja" of each text, in the table's order;
// a note's key, its code, may come more than once).
std::string WordsJson();

#endif  // D88PICK_INFO_REPORT_VIEWS_H
