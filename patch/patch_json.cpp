// The JSON form of a patch: written by hand, one run to a line, so that a
// change to a patch reads well in a diff; read by a reader of this one
// schema, which holds no more than a Patch does and recurses nowhere.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "patch/patch.h"

namespace {

// --- Writing ---

class Writer {
 public:
  // The sink is held by reference, so it has to outlive the writer.
  explicit Writer(const PatchSink& sink) : sink_(sink) {}

  bool Put(const char* text) { return Put(text, std::strlen(text)); }
  bool Put(const char* bytes, size_t length) {
    // A failed write sticks: the && stops further calls to the sink, so the Put functions below
    // can ignore each result and WritePatchJson asks ok() once at the end.
    ok_ = ok_ && sink_.write(sink_.context, bytes, length);
    return ok_;
  }
  // The result has to fit 128 bytes with its terminator, and nothing is put when it does not. That
  // is why only short fixed text and numbers come through here, while names and paths go through
  // PutString.
  template <typename... Values>
  bool Format(const char* format, Values... values) {
    char text[128];
    const int length = std::snprintf(text, sizeof text, format, values...);
    return length >= 0 && static_cast<size_t>(length) < sizeof text &&
           Put(text, static_cast<size_t>(length));
  }
  bool Hex(const uint8_t* bytes, int32_t count) {
    static constexpr char kDigits[] = "0123456789abcdef";
    char pair[2];
    for (int32_t k = 0; k < count; ++k) {
      // The high half comes first: the byte 0x4F gives "4f".
      pair[0] = kDigits[bytes[k] >> 4];
      pair[1] = kDigits[bytes[k] & 0xF];
      if (!Put(pair, 2)) return false;
    }
    return true;
  }
  bool ok() const { return ok_; }

 private:
  const PatchSink& sink_;
  bool ok_ = true;
};

// The length of the UTF-8 sequence at text (at most left bytes), or 0 when
// none starts there: no overlong form, no surrogate, nothing past U+10FFFF.
size_t Utf8Length(const uint8_t* text, size_t left) {
  // Reads text[0] without looking at left, so the caller has to have at least one byte there.
  const uint8_t lead = text[0];
  if (lead < 0x80) return 1;
  // The sequence's length, the least value it may spell, and its lead's bits.
  struct Form {
    uint8_t first;
    uint8_t last;
    size_t length;
    uint32_t low;
    uint32_t bits;
  };
  // C0 and C1 are left out as leads because they could only begin overlong forms, and F5 and up
  // because they would pass U+10FFFF. Continuation bytes, 80 to BF, match no row either and so
  // start no sequence.
  static constexpr Form kForms[] = {
      {0xC2, 0xDF, 2, 0x80, 0x1F}, {0xE0, 0xEF, 3, 0x800, 0x0F}, {0xF0, 0xF4, 4, 0x10000, 0x07}};
  const Form* form = std::find_if(std::begin(kForms), std::end(kForms), [lead](const Form& f) {
    return lead >= f.first && lead <= f.last;
  });
  if (form == std::end(kForms)) return 0;
  const size_t length = form->length;
  const uint32_t low = form->low;
  uint32_t value = lead & form->bits;
  // Checked before the loop, so a sequence cut off by the end of the text is refused without
  // reading past it.
  if (length > left) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((text[k] & 0xC0) != 0x80) return 0;
    // Each continuation byte adds its low six bits. E2 82 AC starts as 2, becomes 0x82 and then
    // 0x20AC, which is the euro sign.
    value = (value << 6) | (text[k] & 0x3FU);
  }
  // The ranges of leads alone let some bad forms through: E0 80 80 spells 0, below its row's
  // 0x800; ED A0 80 spells the surrogate 0xD800; F4 90 80 80 spells 0x110000.
  if (value < low || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  return length;
}

// text as a JSON string: quotes, backslashes and control characters
// escaped, and each byte that starts no UTF-8 sequence given as U+FFFD.
bool PutString(Writer& out, const char* text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  // The text ends at its first zero byte, so no U+0000 is ever written, which ReadEscape would
  // refuse.
  const size_t length = std::strlen(text);
  out.Put("\"");
  for (size_t k = 0; k < length;) {
    const uint8_t byte = bytes[k];
    if (byte == '"' || byte == '\\') {
      const char escaped[2] = {'\\', static_cast<char>(byte)};
      out.Put(escaped, 2);
      ++k;
    } else if (byte < 0x20) {
      out.Format("\\u%04x", byte);
      ++k;
    } else {
      // Only one byte is passed over when no sequence starts here, so that a good character right
      // after a broken one is kept. A lone E2 82 at the end becomes two U+FFFD. Such bytes do not
      // come back as they were when the document is read.
      const size_t sequence = Utf8Length(bytes + k, length - k);
      if (sequence == 0) {
        out.Put("\\ufffd");
        ++k;
      } else {
        out.Put(text + k, sequence);
        k += sequence;
      }
    }
  }
  return out.Put("\"");
}

void PutDisk(Writer& out, const PatchDisk& disk, bool last) {
  out.Format("      {\"index\": %d, \"kind\": ", static_cast<int>(disk.index));
  PutString(out, disk.kind);
  out.Put(", \"name_hex\": \"");
  // The name goes out as hex because its bytes need not be UTF-8; PutString would replace those
  // that are not and lose them.
  out.Hex(disk.name, disk.nameLength);
  // The last item takes no comma: JSON allows none there, and the reader refuses one.
  out.Put(last ? "\"}\n" : "\"},\n");
}

void PutContext(Writer& out, const PatchContext& context) {
  out.Put("  \"image\": {\n    \"path\": ");
  PutString(out, context.image);
  out.Format(",\n    \"size\": %lld,\n    \"disks\": [", static_cast<long long>(context.size));
  // An empty list stays on one line as [], so the line end after the bracket and the indent before
  // the closing one are both left out.
  if (context.diskCount > 0) out.Put("\n");
  for (int32_t d = 0; d < context.diskCount; ++d) {
    PutDisk(out, context.disks[d], d + 1 == context.diskCount);
  }
  out.Put(context.diskCount > 0 ? "    ]\n  },\n" : "]\n  },\n");
}

void PutFile(Writer& out, const PatchFile& file, bool last) {
  out.Put("    {\n      \"name\": ");
  PutString(out, file.name);
  out.Format(",\n      \"disk\": %d,\n      \"length\": %d,\n      \"runs\": [",
             static_cast<int>(file.disk), static_cast<int>(file.length));
  if (file.runCount > 0) out.Put("\n");
  for (int32_t r = 0; r < file.runCount; ++r) {
    const PatchRun& run = file.runs[r];
    // At least four digits, more when the offset needs them: 0x2a is written as 002a.
    // ReadHexNumber takes either, up to eight digits.
    out.Format("        {\"offset\": \"%04x\", \"from\": \"", static_cast<unsigned>(run.offset));
    // from and to are laid out like the file itself, so a run's bytes start at its own offset in
    // both arrays, not at the arrays' start.
    out.Hex(file.from + run.offset, run.length);
    out.Put("\", \"to\": \"");
    out.Hex(file.to + run.offset, run.length);
    out.Put(r + 1 == file.runCount ? "\"}\n" : "\"},\n");
  }
  out.Put(file.runCount > 0 ? "      ]\n" : "]\n");
  out.Put(last ? "    }\n" : "    },\n");
}

// --- Reading ---

// Where the reader is in the text, and the first error it met.
class Reader {
 public:
  Reader(const char* text, size_t length, PatchReadError& error)
      : text_(text), length_(length), error_(error) {}

  // A place in the text, to tell an error found only after what starts there.
  struct Mark {
    // Both are counted in bytes from the start of the text; the column is their difference plus
    // one.
    size_t position;
    size_t lineStart;
    int32_t line;
  };
  // The place as it stands, with no white space passed over, for errors in the middle of a token.
  Mark Here() const { return {position_, lineStart_, line_}; }
  // Where the next token starts, past any white space.
  Mark Next() {
    SkipSpace();
    return Here();
  }

  bool Fail(const char* what) { return FailAt(Here(), what); }
  bool FailAt(const Mark& mark, const char* what) {
    // The first error is the one kept. Callers up the line may fail again as they unwind, and that
    // must not hide the place where the trouble began. The false returned here lets a caller fail
    // and return in one statement.
    if (failed_) return false;
    failed_ = true;
    error_.line = mark.line;
    error_.column = static_cast<int32_t>(mark.position - mark.lineStart + 1);
    // what is kept as a pointer, so it has to be a string that outlives the reader; the callers
    // here pass literals.
    error_.what = what;
    return false;
  }
  bool failed() const { return failed_; }
  bool AtEnd() const { return position_ >= length_; }
  // A zero byte in the text looks the same as the end here, so code that has to tell them apart
  // asks AtEnd.
  char Peek() const { return AtEnd() ? '\0' : text_[position_]; }
  // Must not be called at the end, since it reads the byte it passes. Only '\n' starts a new line,
  // so a "\r\n" counts once. Every move goes through here to keep line and column right.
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
  // Like Expect, but a different character is no error: this is for asking whether an object or
  // array ends here. White space is passed over even when the answer is no.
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

int32_t HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Four hex digits of a \u escape.
bool ReadEscapeUnit(Reader& in, uint32_t& unit) {
  unit = 0;
  for (int k = 0; k < 4; ++k) {
    // The end is tested first and given as -1, so a text cut off inside the escape fails just as a
    // wrong digit does.
    const int32_t digit = in.AtEnd() ? -1 : HexValue(in.Peek());
    if (digit < 0) return in.Fail("a \\u escape needs four hex digits");
    unit = (unit << 4) | static_cast<uint32_t>(digit);
    in.Advance();
  }
  return true;
}

// A \u escape (the backslash and u read), a surrogate pair as one: its
// code point.
bool ReadUnicodeEscape(Reader& in, uint32_t& value) {
  if (!ReadEscapeUnit(in, value)) return false;
  if (value >= 0xDC00 && value <= 0xDFFF) return in.Fail("a low surrogate stands alone");
  // Anything outside the surrogates is a whole code point already; from here on value is a high
  // surrogate that needs its other half.
  if (value < 0xD800 || value > 0xDBFF) return true;
  // Two bytes have to be left, so that the Peek after the backslash is still inside the text.
  if (in.Left() < 2 || in.Peek() != '\\') return in.Fail("a high surrogate stands alone");
  in.Advance();
  if (in.Peek() != 'u') return in.Fail("a high surrogate stands alone");
  in.Advance();
  uint32_t low = 0;
  if (!ReadEscapeUnit(in, low)) return false;
  if (low < 0xDC00 || low > 0xDFFF) return in.Fail("a high surrogate stands alone");
  value = 0x10000 + ((value - 0xD800) << 10) + (low - 0xDC00);
  return true;
}

// Appends bytes to out, which holds used of room: false when they do not fit.
bool Append(char* out, size_t room, size_t& used, const char* bytes, size_t count) {
  // Equality is refused too, to keep a byte for the terminator: a room of 8 takes 7 bytes. As used
  // therefore stays below room, the subtraction cannot wrap. Nothing is written when the bytes do
  // not fit, so a character is never cut in half.
  if (count >= room - used) return false;
  std::memcpy(out + used, bytes, count);
  used += count;
  out[used] = '\0';
  return true;
}

// Surrogates are not checked for here; ReadUnicodeEscape has already joined or refused them.
size_t EncodeUtf8(uint32_t value, char (&bytes)[4]) {
  if (value < 0x80) {
    bytes[0] = static_cast<char>(value);
    return 1;
  }
  if (value < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (value >> 6));
    bytes[1] = static_cast<char>(0x80 | (value & 0x3F));
    return 2;
  }
  if (value < 0x10000) {
    // The opposite of the decoding in Utf8Length: 0x20AC splits into 2, 2 and 0x2C, giving E2 82
    // AC.
    bytes[0] = static_cast<char>(0xE0 | (value >> 12));
    bytes[1] = static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (value & 0x3F));
    return 3;
  }
  bytes[0] = static_cast<char>(0xF0 | (value >> 18));
  bytes[1] = static_cast<char>(0x80 | ((value >> 12) & 0x3F));
  bytes[2] = static_cast<char>(0x80 | ((value >> 6) & 0x3F));
  bytes[3] = static_cast<char>(0x80 | (value & 0x3F));
  return 4;
}

// One escape after its backslash, appended to out.
bool ReadEscape(Reader& in, char* out, size_t room, size_t& used) {
  if (in.AtEnd()) return in.Fail("the text ends inside a string");
  const char c = in.Peek();
  in.Advance();
  char bytes[4] = {};
  size_t count = 1;
  switch (c) {
    case '"':
    case '\\':
    case '/': bytes[0] = c; break;
    case 'b': bytes[0] = '\b'; break;
    case 'f': bytes[0] = '\f'; break;
    case 'n': bytes[0] = '\n'; break;
    case 'r': bytes[0] = '\r'; break;
    case 't': bytes[0] = '\t'; break;
    case 'u': {
      uint32_t value = 0;
      if (!ReadUnicodeEscape(in, value)) return false;
      // The result is a string ended by a zero byte, so a U+0000 inside it would silently cut it
      // short.
      if (value == 0) return in.Fail("a string holds U+0000");
      count = EncodeUtf8(value, bytes);
      break;
    }
    default: return in.Fail("an unknown escape");
  }
  return Append(out, room, used, bytes, count) || in.Fail("a string is too long");
}

// A JSON string into out (room bytes with its terminator), in UTF-8.
bool ReadString(Reader& in, char* out, size_t room) {
  if (!in.Expect('"', "expected a string")) return false;
  size_t used = 0;
  out[0] = '\0';
  while (true) {
    if (in.AtEnd()) return in.Fail("the text ends inside a string");
    const uint8_t byte = *in.Bytes();
    if (byte == '"') {
      in.Advance();
      return true;
    }
    if (byte < 0x20) return in.Fail("a control character inside a string");
    if (byte == '\\') {
      in.Advance();
      if (!ReadEscape(in, out, room, used)) return false;
      continue;
    }
    const size_t sequence = Utf8Length(in.Bytes(), in.Left());
    if (sequence == 0) return in.Fail("a string is not UTF-8");
    if (!Append(out, room, used, reinterpret_cast<const char*>(in.Bytes()), sequence)) {
      return in.Fail("a string is too long");
    }
    // One step for each byte, as Advance knows nothing of characters. Columns therefore count
    // bytes.
    for (size_t k = 0; k < sequence; ++k) in.Advance();
  }
}

// A string of hex digits, two to a byte, into bytes (room of them).
bool ReadHex(Reader& in, uint8_t* bytes, int32_t room, int32_t& count) {
  if (!in.Expect('"', "expected a string of hex digits")) return false;
  count = 0;
  while (!in.AtEnd() && in.Peek() != '"') {
    // Kept so that an odd digit or a byte too many is told at the start of its pair. In "abc" the
    // error points at the c.
    const Reader::Mark pair = in.Here();
    const int32_t high = HexValue(in.Peek());
    if (high < 0) return in.Fail("expected a hex digit");
    in.Advance();
    const int32_t low = in.AtEnd() ? -1 : HexValue(in.Peek());
    if (low < 0 && (in.AtEnd() || in.Peek() == '"')) {
      return in.FailAt(pair, "hex digits come two to a byte");
    }
    if (low < 0) return in.Fail("expected a hex digit");
    // Tested before the store, so bytes is never written past room. An empty string is taken and
    // leaves count at 0; ReadRun refuses that for runs, while a disk may have an empty name.
    if (count >= room) return in.FailAt(pair, "too many bytes");
    bytes[count++] = static_cast<uint8_t>(high * 16 + low);
    in.Advance();
  }
  // The loop stops at the quote or at the end of the text, and this tells the two apart.
  return in.Expect('"', "the text ends inside a string");
}

// A string of one to eight hex digits, as a number no larger than most.
bool ReadHexNumber(Reader& in, int64_t most, int64_t& value) {
  const Reader::Mark start = in.Next();
  if (!in.Expect('"', "expected a string of hex digits")) return false;
  value = 0;
  int digits = 0;
  while (!in.AtEnd() && in.Peek() != '"') {
    const int32_t digit = HexValue(in.Peek());
    if (digit < 0) return in.Fail("expected a hex digit");
    // Eight digits stay below 2^32, so value cannot overflow before it is compared with most.
    if (++digits > 8) return in.Fail("too many hex digits");
    value = value * 16 + digit;
    in.Advance();
  }
  if (digits == 0) return in.Fail("expected a hex digit");
  if (value > most) return in.FailAt(start, "an offset past its file");
  return in.Expect('"', "the text ends inside a string");
}

// A whole number, no sign, fraction or exponent, no larger than most.
bool ReadNumber(Reader& in, int64_t most, int64_t& value) {
  const Reader::Mark start = in.Next();
  if (in.AtEnd() || in.Peek() < '0' || in.Peek() > '9') return in.Fail("expected a whole number");
  value = 0;
  const bool leadingZero = in.Peek() == '0';
  int digits = 0;
  while (!in.AtEnd() && in.Peek() >= '0' && in.Peek() <= '9') {
    // Sixteen digits stay far below the limit of an int64_t, so the sum cannot overflow, yet they
    // are enough for 2^53 = 9007199254740992, the largest bound asked for here.
    if (++digits > 16) return in.FailAt(start, "a number too large");
    value = value * 10 + (in.Peek() - '0');
    in.Advance();
  }
  // JSON has no leading zeros: 0 is taken, 007 is not.
  if (leadingZero && digits > 1) return in.FailAt(start, "a number with a leading zero");
  if (!in.AtEnd() && (in.Peek() == '.' || in.Peek() == 'e' || in.Peek() == 'E')) {
    return in.Fail("expected a whole number");
  }
  if (value > most) return in.FailAt(start, "a number too large");
  return true;
}

// The members of one object: Next reads the next key (false at the end of
// the object, or on an error) against the known keys, each at most once;
// Complete says whether all were there.
template <size_t kCount>
class Members {
 public:
  // The keys are held by reference, and a key's place in the array is the number Next returns for
  // it, so the order of a caller's kKeys and its tests on key have to change together.
  Members(Reader& in, const char* const (&keys)[kCount]) : in_(in), keys_(keys) {}

  bool Begin() {
    start_ = in_.Next();
    return in_.Expect('{', "expected an object");
  }
  // Where the object starts, for what is wrong with it as a whole.
  const Reader::Mark& Start() const { return start_; }

  // The index of the next key, or -1 at the end or on an error.
  int Next() {
    // This is what lets the loops of the callers ignore whether a value was read: after any error
    // the next call ends the loop, and Complete then gives false.
    if (in_.failed()) return -1;
    if (in_.Take('}')) return -1;
    // After a comma a key has to follow, so a trailing comma before } fails as a missing string.
    if (!first_ && !in_.Expect(',', "expected , or }")) return -1;
    first_ = false;
    // A key that does not fit with its terminator is refused as too long, before it is compared
    // with the known ones.
    char key[32];
    key_ = in_.Next();
    if (!ReadString(in_, key, sizeof key)) return -1;
    for (size_t k = 0; k < kCount; ++k) {
      if (std::strcmp(key, keys_[k]) != 0) continue;
      // Bit k of seen_ stands for keys_[k]. Refusing a second one also means that each value is
      // read at most once, so the lists below start from their reset counts.
      if ((seen_ >> k) & 1U) return Fail("a key is there twice");
      seen_ |= 1U << k;
      return in_.Expect(':', "expected :") ? static_cast<int>(k) : -1;
    }
    return Fail("an unknown key");
  }

  // Has to be asked after the loop, since the -1 of Next may mean either the end or an error.
  bool Complete() {
    if (in_.failed()) return false;
    // With three keys the full set is (1U << 3) - 1 = 7, one bit for each. seen_ has 32 bits, so
    // kCount has to stay below 32.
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
    // Only an array without items may close right away. After a comma Next gives true without
    // looking further, and the reader of the item then refuses a ] there.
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

bool ReadDisk(Reader& in, PatchDisk& disk) {
  static const char* const kKeys[] = {"index", "kind", "name_hex"};
  Members<3> members(in, kKeys);
  if (!members.Begin()) return false;
  int64_t value = 0;
  for (int key = members.Next(); key >= 0; key = members.Next()) {
    if (key == 0 && ReadNumber(in, kMaxDisks - 1, value)) disk.index = static_cast<int32_t>(value);
    if (key == 1) ReadString(in, disk.kind, sizeof disk.kind);
    if (key == 2) ReadHex(in, disk.name, kPatchDiskNameBytes, disk.nameLength);
  }
  return members.Complete();
}

bool ReadContext(Reader& in, PatchContext& context) {
  static const char* const kKeys[] = {"path", "size", "disks"};
  Members<3> members(in, kKeys);
  if (!members.Begin()) return false;
  for (int key = members.Next(); key >= 0; key = members.Next()) {
    if (key == 0) ReadString(in, context.image, sizeof context.image);
    if (key == 1) ReadNumber(in, int64_t{1} << 53, context.size);
    if (key != 2) continue;
    Items disks(in);
    if (!disks.Begin()) return false;
    while (disks.Next()) {
      // Checked before the slot is touched, which keeps the index below kMaxDisks.
      if (context.diskCount >= kMaxDisks) return in.Fail("too many disks");
      // The patch may hold an earlier document, so the slot is cleared before it is filled.
      context.disks[context.diskCount] = PatchDisk();
      if (!ReadDisk(in, context.disks[context.diskCount++])) return false;
    }
  }
  return members.Complete();
}

// One run, its bytes put where they lie in file; the bounds against the
// file's length are checked once the whole file is read.
bool ReadRun(Reader& in, PatchFile& file, PatchRun& run) {
  static const char* const kKeys[] = {"offset", "from", "to"};
  Members<3> members(in, kKeys);
  if (!members.Begin()) return false;
  int64_t offset = 0;
  // Keys may come in any order, so the offset may not be known yet when the bytes are read. They
  // wait here until the whole object is in and its bounds are checked.
  uint8_t from[kLongestFileLength];
  uint8_t to[kLongestFileLength];
  int32_t fromCount = 0;
  int32_t toCount = 0;
  for (int key = members.Next(); key >= 0; key = members.Next()) {
    if (key == 0) ReadHexNumber(in, kLongestFileLength - 1, offset);
    if (key == 1) ReadHex(in, from, kLongestFileLength, fromCount);
    if (key == 2) ReadHex(in, to, kLongestFileLength, toCount);
  }
  if (!members.Complete()) return false;
  const Reader::Mark& start = members.Start();
  if (fromCount == 0) return in.FailAt(start, "a run changes no byte");
  if (fromCount != toCount) return in.FailAt(start, "a run's from and to differ in length");
  // offset is at most kLongestFileLength - 1, so the difference is at least 1. Written as a
  // subtraction and tested before the copies, this keeps both of them inside from and to of the
  // file.
  if (fromCount > kLongestFileLength - offset)
    return in.FailAt(start, "a run reaches past its file");
  run.offset = static_cast<int32_t>(offset);
  run.length = fromCount;
  std::memcpy(file.from + offset, from, static_cast<size_t>(fromCount));
  std::memcpy(file.to + offset, to, static_cast<size_t>(fromCount));
  return true;
}

bool ReadRuns(Reader& in, PatchFile& file) {
  Items runs(in);
  if (!runs.Begin()) return false;
  int32_t end = 0;
  while (runs.Next()) {
    // Runs never overlap and each holds a byte: no more than the file's bytes.
    if (file.runCount >= kLongestFileLength) return in.Fail("too many runs");
    PatchRun& run = file.runs[file.runCount];
    const Reader::Mark start = in.Next();
    if (!ReadRun(in, file, run)) return false;
    // A run may start exactly where the last one ended. After 4 bytes at 0x10, end is 0x14: an
    // offset of 0x14 is taken and 0x13 refused. This one test keeps the runs both in order and
    // apart.
    if (run.offset < end) return in.FailAt(start, "a run starts before the one before it ends");
    end = run.offset + run.length;
    // Counted only once the run has passed every test, so a refused run is never among the counted
    // ones.
    ++file.runCount;
  }
  return !in.failed();
}

bool ReadFile(Reader& in, Patch& patch, PatchFile& file) {
  static const char* const kKeys[] = {"name", "disk", "length", "runs"};
  Members<4> members(in, kKeys);
  if (!members.Begin()) return false;
  int64_t value = 0;
  for (int key = members.Next(); key >= 0; key = members.Next()) {
    // The value's own start, so that a name that reads well but is not accepted is told there and
    // not after it.
    const Reader::Mark start = in.Next();
    if (key == 0 && ReadString(in, file.name, sizeof file.name)) {
      if (PatchFileLength(file.name) == 0) return in.FailAt(start, "not a name of d88pick's files");
      // The file being read is not counted in patch.fileCount yet, so the search sees only those
      // before it and cannot find this one itself.
      if (FindPatchFile(patch, file.name) >= 0) return in.FailAt(start, "a file is there twice");
    }
    if (key == 1 && ReadNumber(in, kMaxDisks - 1, value)) file.disk = static_cast<int32_t>(value);
    if (key == 2 && ReadNumber(in, kLongestFileLength, value)) {
      file.length = static_cast<int32_t>(value);
    }
    if (key == 3) ReadRuns(in, file);
  }
  if (!members.Complete()) return false;
  if (file.length == 0) return in.FailAt(members.Start(), "a file of no bytes");
  // Done after the loop because "runs" may come before "length". ReadRun has only held the runs to
  // the longest file; here they are held to this one. For a length of 100, a run at 98 may have 2
  // bytes but not 3.
  for (int32_t r = 0; r < file.runCount; ++r) {
    if (file.runs[r].length > file.length - file.runs[r].offset) {
      return in.FailAt(members.Start(), "a run reaches past its file's length");
    }
  }
  return true;
}

// The slot may hold a file of an earlier read. from, to and the old runs are left as they are,
// since they mean something only within the runs that runCount counts.
void ResetFile(PatchFile& file) {
  std::memset(file.name, 0, sizeof file.name);
  file.disk = -1;
  file.length = 0;
  file.runCount = 0;
}

bool ReadFiles(Reader& in, Patch& patch) {
  Items files(in);
  if (!files.Begin()) return false;
  while (files.Next()) {
    if (patch.fileCount >= kPatchFileCount) return in.Fail("too many files");
    PatchFile& file = patch.files[patch.fileCount];
    ResetFile(file);
    if (!ReadFile(in, patch, file)) return false;
    // Raised only after the whole file is read, which the search for a name already there in
    // ReadFile relies on.
    ++patch.fileCount;
  }
  return !in.failed();
}

bool ReadDocument(Reader& in, Patch& patch) {
  static const char* const kKeys[] = {"schema", "image", "files"};
  Members<3> members(in, kKeys);
  if (!members.Begin()) return false;
  int64_t schema = 0;
  for (int key = members.Next(); key >= 0; key = members.Next()) {
    const Reader::Mark value = in.Next();
    // Returns at once, so that a document of another schema is refused for that and not for some
    // key unknown here, as long as its schema comes first, where WritePatchJson puts it.
    if (key == 0 && ReadNumber(in, 1000, schema) && schema != kPatchSchema) {
      return in.FailAt(value, "another schema than 1");
    }
    if (key == 1) ReadContext(in, patch.context);
    if (key == 2) ReadFiles(in, patch);
  }
  if (!members.Complete()) return false;
  // White space may follow, such as the line end that the writer closes with; anything else is
  // refused.
  in.SkipSpace();
  return in.AtEnd() || in.Fail("text after the document");
}

}  // namespace

bool WritePatchJson(const Patch& patch, const PatchSink& sink) {
  Writer out(sink);
  out.Format("{\n  \"schema\": %d,\n", static_cast<int>(kPatchSchema));
  PutContext(out, patch.context);
  out.Put("  \"files\": [");
  if (patch.fileCount > 0) out.Put("\n");
  for (int32_t i = 0; i < patch.fileCount; ++i) {
    PutFile(out, patch.files[i], i + 1 == patch.fileCount);
  }
  out.Put(patch.fileCount > 0 ? "  ]\n}\n" : "]\n}\n");
  // When the sink fails midway, it has already taken the part before, so on false the output is to
  // be thrown away.
  return out.ok();
}

bool ReadPatchJson(const char* text, size_t length, Patch& patch, PatchReadError& error) {
  error = PatchReadError();
  // Only the counts and the plain values are reset here, as the slots are cleared one by one when
  // they are filled. ReadContext and ReadFiles count up from these zeros, so this has to come
  // before the reading.
  patch.fileCount = 0;
  patch.context.diskCount = 0;
  patch.context.image[0] = '\0';
  patch.context.size = 0;
  if (length > kLongestPatchJson) {
    error.what = "longer than any patch";
    return false;
  }
  Reader in(text, length, error);
  if (ReadDocument(in, patch)) return true;
  // Files read before the error were counted already; with the count back at 0, no half-read patch
  // can be applied by mistake.
  patch.fileCount = 0;
  return false;
}
