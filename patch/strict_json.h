// The lexer under the patch reader: JSON text read strictly, a token at a
// time, with the line and column of the first error. It keeps no tree and
// recurses nowhere; each value goes straight into the caller's bounded
// storage, so a hostile text can neither nest it deep nor make it allocate.
#ifndef D88PICK_PATCH_STRICT_JSON_H
#define D88PICK_PATCH_STRICT_JSON_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "patch/patch.h"

namespace strict_json {

// The length of the UTF-8 sequence at text (at most left bytes), or 0 when
// none starts there: no overlong form, no surrogate, nothing past U+10FFFF.
size_t Utf8Length(const uint8_t* text, size_t left);

// Where the reader is in the text, and the first error it met.
class Reader {
 public:
  Reader(const char* text, size_t length, PatchReadError& error)
      : text_(text), length_(length), error_(error) {}

  // A place in the text, to tell an error found only after what starts there.
  struct Mark {
    size_t position;
    size_t lineStart;
    int32_t line;
  };
  Mark Here() const { return {position_, lineStart_, line_}; }
  // Where the next token starts, past any white space.
  Mark Next() {
    SkipSpace();
    return Here();
  }

  bool Fail(const char* what) { return FailAt(Here(), what); }
  bool FailAt(const Mark& mark, const char* what) {
    if (failed_) return false;
    failed_ = true;
    error_.line = mark.line;
    error_.column = static_cast<int32_t>(mark.position - mark.lineStart + 1);
    error_.what = what;
    return false;
  }
  bool failed() const { return failed_; }
  bool AtEnd() const { return position_ >= length_; }
  char Peek() const { return AtEnd() ? '\0' : text_[position_]; }
  void Advance() {
    if (text_[position_] == '\n') {
      ++line_;
      lineStart_ = position_ + 1;
    }
    ++position_;
  }
  void SkipSpace() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) {
      Advance();
    }
  }
  // The character c, after any white space.
  bool Expect(char c, const char* what) {
    SkipSpace();
    if (AtEnd() || Peek() != c) return Fail(what);
    Advance();
    return true;
  }
  bool Take(char c) {
    SkipSpace();
    if (AtEnd() || Peek() != c) return false;
    Advance();
    return true;
  }
  const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(text_ + position_); }
  size_t Left() const { return length_ - position_; }

 private:
  const char* text_;
  size_t length_;
  PatchReadError& error_;
  size_t position_ = 0;
  size_t lineStart_ = 0;
  int32_t line_ = 1;
  bool failed_ = false;
};

// A JSON string into out (room bytes with its terminator), in UTF-8.
bool ReadString(Reader& in, char* out, size_t room);

// A string of hex digits, two to a byte, into bytes (room of them).
bool ReadHex(Reader& in, uint8_t* bytes, int32_t room, int32_t& count);

// A string of one to eight hex digits, as a number no larger than most.
bool ReadHexNumber(Reader& in, int64_t most, int64_t& value);

// A whole number, no sign, fraction or exponent, no larger than most.
bool ReadNumber(Reader& in, int64_t most, int64_t& value);

// The members of one object: Next reads the next key (false at the end of
// the object, or on an error) against the known keys, each at most once;
// Complete says whether all were there.
template <size_t kCount>
class Members {
 public:
  Members(Reader& in, const char* const (&keys)[kCount]) : in_(in), keys_(keys) {}

  bool Begin() {
    start_ = in_.Next();
    return in_.Expect('{', "expected an object");
  }
  // Where the object starts, for what is wrong with it as a whole.
  const Reader::Mark& Start() const { return start_; }

  // The index of the next key, or -1 at the end or on an error.
  int Next() {
    if (in_.failed()) return -1;
    if (in_.Take('}')) return -1;
    if (!first_ && !in_.Expect(',', "expected , or }")) return -1;
    first_ = false;
    char key[32];
    key_ = in_.Next();
    if (!ReadString(in_, key, sizeof key)) return -1;
    for (size_t k = 0; k < kCount; ++k) {
      if (std::strcmp(key, keys_[k]) != 0) continue;
      if ((seen_ >> k) & 1U) return Fail("a key is there twice");
      seen_ |= 1U << k;
      return in_.Expect(':', "expected :") ? static_cast<int>(k) : -1;
    }
    return Fail("an unknown key");
  }

  bool Complete() {
    if (in_.failed()) return false;
    return seen_ == (1U << kCount) - 1 || in_.FailAt(start_, "a key is missing");
  }

 private:
  int Fail(const char* what) {
    in_.FailAt(key_, what);
    return -1;
  }

  Reader& in_;
  const char* const (&keys_)[kCount];
  Reader::Mark start_{};
  Reader::Mark key_{};
  uint32_t seen_ = 0;
  bool first_ = true;
};

// The items of one array: Next is true before each item.
class Items {
 public:
  explicit Items(Reader& in) : in_(in) {}
  bool Begin() { return in_.Expect('[', "expected an array"); }
  bool Next() {
    if (in_.failed()) return false;
    if (first_ && in_.Take(']')) return false;
    if (!first_) {
      if (in_.Take(']')) return false;
      if (!in_.Expect(',', "expected , or ]")) return false;
    }
    first_ = false;
    return true;
  }

 private:
  Reader& in_;
  bool first_ = true;
};

}  // namespace strict_json

#endif  // D88PICK_PATCH_STRICT_JSON_H
