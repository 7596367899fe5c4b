/*
 * Reads the front of a .npy file and gives the element type, the grid's size and the offset of the
 * data, or the reason for refusing it. The mark, version and length are checked first, then a
 * small reader walks the dict and hands each entry to a callback that keeps the three keys needed.
 * The dtype string is split into byte order, letter and size. The shape comes last, and there the
 * order matters: its sides are bounded before they are narrowed to int and multiplied into a byte
 * count.
 */
#include "npy_header.h"

#include <bit>
#include <vector>

namespace {

// Also keeps the byte count small: 32767 * 32767 elements of 8 bytes are 8589410312 bytes, far
// within 64 bits.
constexpr int kLargestSide = 32767;

// The header's dict, as far as a .npy file needs: string keys, and values
// that are strings, booleans, tuples of integers, or anything else (a list
// of fields, say), kept only as its text.
struct Value {
  enum Kind { kString, kBool, kTuple, kOther };
  Kind kind = kOther;
  std::string text;             // the string, or the value's text as written
  bool flag = false;            // a boolean's value
  std::vector<uint64_t> items;  // a tuple's integers, saturating
  bool all_integers = true;     // every item of a tuple is an integer
};

// A cursor, i_, over the dict's text. Each method moves it past what it took. The eat methods
// leave it in place on a mismatch, so the next alternative can be tried from the same spot; other
// failures may leave it further on, and end the whole read.
class DictReader {
 public:
  explicit DictReader(std::string_view text) : text_(text) {}

  // Reads the whole dict, calling take(key, value) for each entry.
  template <class Take>
  bool read(Take take, std::string* err) {
    blanks();
    if (!eat('{')) return fail("it does not begin with '{'", err);
    for (;;) {
      blanks();
      // Takes both an empty dict and the end after a trailing comma, since a comma below comes
      // back here. Text after the closing brace, such as the padding, is not looked at.
      if (eat('}')) break;
      std::string key;
      if (!string(&key)) return fail("a key is not a quoted string", err);
      blanks();
      if (!eat(':')) return fail("no ':' after the key '" + key + "'", err);
      blanks();
      Value value;
      if (!this->value(&value)) return fail("the value of '" + key + "' can not be read", err);
      // A key that comes twice is handed over twice; it is for the callback to say which one
      // counts.
      take(key, value);
      blanks();
      if (eat(',')) continue;
      blanks();
      if (eat('}')) break;
      return fail("no ',' or '}' after the value of '" + key + "'", err);
    }
    return true;
  }

 private:
  bool fail(const std::string& what, std::string* err) {
    *err = "the header is not a dict literal that can be read: " + what;
    return false;
  }
  bool at_end() const { return i_ >= text_.size(); }
  void blanks() {
    while (!at_end() && (text_[i_] == ' ' || text_[i_] == '\t' || text_[i_] == '\n' ||
                         text_[i_] == '\r'))
      ++i_;
  }
  bool eat(char c) {
    if (at_end() || text_[i_] != c) return false;
    ++i_;
    return true;
  }
  bool eat(std::string_view word) {
    // i_ never passes the end of the text, so substr gives at worst an empty view, which matches
    // no word, and does not throw.
    if (text_.substr(i_, word.size()) != word) return false;
    i_ += word.size();
    return true;
  }
  bool string(std::string* out) {
    // Nothing is consumed when no quote stands here, which lets value() go on to the other kinds.
    if (at_end() || (text_[i_] != '\'' && text_[i_] != '"')) return false;
    const char quote = text_[i_++];
    out->clear();
    while (!at_end() && text_[i_] != quote) {
      // A backslash is dropped and the character after it taken as it is, so an escaped quote does
      // not end the string. Escapes are not translated: \n gives the letter n.
      if (text_[i_] == '\\' && i_ + 1 < text_.size()) ++i_;
      out->push_back(text_[i_++]);
    }
    // Fails when the text ran out before the closing quote.
    return eat(quote);
  }
  bool integer(uint64_t* out) {
    size_t start = i_;
    uint64_t v = 0;
    while (!at_end() && text_[i_] >= '0' && text_[i_] <= '9') {
      const uint64_t digit = static_cast<uint64_t>(text_[i_++] - '0');
      // Tests before multiplying, so v can not wrap. With v at 1844674407370955161, a digit 5
      // still gives exactly UINT64_MAX, while a digit 6 lowers the limit to 1844674407370955160
      // and saturates. Once there, v stays there whatever digits follow.
      v = v > (UINT64_MAX - digit) / 10 ? UINT64_MAX : v * 10 + digit;
    }
    if (i_ == start) return false;
    eat('L');  // as Python 2 wrote its long integers
    *out = v;
    return true;
  }
  // A value of any other kind, skipped over brackets and strings.
  bool other(Value* value) {
    size_t start = i_;
    int depth = 0;
    while (!at_end()) {
      char c = text_[i_];
      if (c == '\'' || c == '"') {
        std::string ignored;
        // A quoted string is passed over whole, so that brackets and commas within it are not
        // counted.
        if (!string(&ignored)) return false;
        continue;
      }
      if (c == '(' || c == '[' || c == '{') ++depth;
      if (c == ')' || c == ']' || c == '}') {
        // A closing bracket at depth 0 belongs to whatever encloses this value, as does a comma at
        // depth 0 below: both are left for the caller to eat.
        if (depth == 0) break;
        --depth;
      }
      if (c == ',' && depth == 0) break;
      ++i_;
    }
    // Refuses a bracket left open at the end of the text, and a value with nothing in it.
    if (depth != 0 || i_ == start) return false;
    value->kind = Value::kOther;
    value->text = std::string(text_.substr(start, i_ - start));
    while (!value->text.empty() && value->text.back() == ' ') value->text.pop_back();
    return true;
  }
  bool value(Value* value) {
    const size_t start = i_;
    // An unterminated string fails here with the cursor at the end of the text; the later attempts
    // then find nothing, and other() refuses the empty value.
    if (string(&value->text)) {
      value->kind = Value::kString;
      return true;
    }
    if (eat("True") || eat("False")) {
      value->kind = Value::kBool;
      value->flag = text_[start] == 'T';
      return true;
    }
    if (eat('(')) {
      value->kind = Value::kTuple;
      for (;;) {
        blanks();
        // Ends the empty tuple "()" as well as one with a trailing comma, "(6,)".
        if (eat(')')) break;
        uint64_t item = 0;
        if (integer(&item)) {
          value->items.push_back(item);
        } else {
          // Reading goes on past an item that is not an integer, so that the message refusing the
          // shape can quote the whole tuple.
          value->all_integers = false;
          Value ignored;
          if (!other(&ignored)) return false;
        }
        blanks();
        if (eat(',')) continue;
        blanks();
        if (!eat(')')) return false;
        break;
      }
      value->text = std::string(text_.substr(start, i_ - start));
      return true;
    }
    return other(value);
  }

  std::string_view text_;
  size_t i_ = 0;
};

// Writes the shape from the numbers read, not from the header's text: (2L, 3L) comes out as (2,
// 3), and a single dimension keeps Python's comma, (6,).
std::string shape_text(const std::vector<uint64_t>& dims) {
  std::string text = "(";
  for (size_t i = 0; i < dims.size(); ++i) {
    if (i) text += ", ";
    text += std::to_string(dims[i]);
  }
  if (dims.size() == 1) text += ",";
  return text + ")";
}

uint32_t little_endian(std::string_view bytes) {
  uint32_t v = 0;
  // Goes from the last byte to the first, so the first ends up lowest: the bytes 0x76 0x00 give
  // 118.
  for (size_t i = bytes.size(); i-- > 0;) v = v << 8 | static_cast<unsigned char>(bytes[i]);
  return v;
}

}  // namespace

// Splits a dtype such as ">i8" into an optional order mark, a one-letter code and a size in
// decimal digits. *type is written only on success.
bool parse_npy_descr(std::string_view descr, NpyType* type, std::string* err) {
  // Appended in order, not put in front of a temporary, which GCC 12 at -O3
  // takes for an overlapping copy (-Wrestrict).
  const std::string quoted = std::string("'").append(descr).append("'");
  std::string_view rest = descr;
  char order = '|';
  if (!rest.empty() && (rest[0] == '<' || rest[0] == '>' || rest[0] == '|' || rest[0] == '=')) {
    order = rest[0];
    rest.remove_prefix(1);
  }
  if (rest.empty()) {
    *err = "the dtype " + quoted + " names no type";
    return false;
  }
  const char code = rest[0];
  std::string_view digits = rest.substr(1);
  int size = 0;
  bool plain_size = !digits.empty() && digits.size() <= 2;
  // A size of more than two digits is no type of ours, and is not counted.
  for (char c : digits) {
    // Anything but digits spoils the size but is not refused yet: "<M8[ns]" must get as far as the
    // switch below to be named as dates and times.
    if (c < '0' || c > '9') plain_size = false;
    else if (plain_size) size = size * 10 + (c - '0');
  }
  const char* what = nullptr;
  switch (code) {
    case 'c': what = "complex numbers"; break;
    case 'O': what = "Python objects"; break;
    case 'S': case 'a': case 'U': what = "strings"; break;
    case 'V': what = "raw or structured records"; break;
    case 'M': what = "dates and times"; break;
    case 'm': what = "time spans"; break;
    default: break;
  }
  // Comes before the size is judged, so that "|O", which has no size, is refused for what it
  // holds.
  if (what) {
    *err = "the dtype " + quoted + " holds " + what + ", not numbers";
    return false;
  }
  NpyType t;
  bool known = plain_size;
  if (code == 'b' || code == '?') {
    t.kind = NpyType::kBool;
    known = known && size == 1;
  } else if (code == 'i' || code == 'u') {
    t.kind = code == 'i' ? NpyType::kSigned : NpyType::kUnsigned;
    known = known && (size == 1 || size == 2 || size == 4 || size == 8);
  } else if (code == 'f') {
    t.kind = NpyType::kFloat;
    // Sizes such as the 16 of "<f16" get a reason of their own; other sizes that do not fit fall
    // through to the general refusal.
    if (plain_size && size > 8) {
      *err = "the dtype " + quoted + " is a long double, which is not read";
      return false;
    }
    known = known && (size == 2 || size == 4 || size == 8);
  } else {
    known = false;
  }
  if (!known) {
    *err = "the dtype " + quoted + " is not one that is read";
    return false;
  }
  t.size = static_cast<uint8_t>(size);
  // '|' (no order) and '=' mean this machine's order, as numpy takes them.
  const bool little = std::endian::native == std::endian::little;
  // Swaps only where the stated order is the opposite of this machine's: on a little-endian one
  // "<i4" is read as it is and ">i4" is swapped. One-byte types never swap, whatever their mark.
  t.swap = size > 1 && ((order == '<' && !little) || (order == '>' && little));
  *type = t;
  return true;
}

// Each check makes the reads after it possible, so their order matters. *header is assigned only
// when all have passed.
bool parse_npy_header(std::string_view file, NpyHeader* header, std::string* err) {
  using namespace std::string_view_literals;
  if (file.substr(0, 6) != "\x93NUMPY"sv) {
    *err = "the file does not begin with NumPy's mark (\\x93NUMPY)";
    return false;
  }
  // Ten bytes are the mark, two of version and the two-byte length of version 1.0, so file[6] and
  // file[7] exist from here on.
  if (file.size() < 10) {
    *err = "the file ends within its header";
    return false;
  }
  const int major = static_cast<unsigned char>(file[6]);
  const int minor = static_cast<unsigned char>(file[7]);
  if (major < 1 || major > 3 || minor != 0) {
    *err = "format version " + std::to_string(major) + "." + std::to_string(minor) +
           " is not one that is read (1.0, 2.0, 3.0)";
    return false;
  }
  // Versions 2.0 and 3.0 widen the length to four bytes, which needs the size checked again.
  const size_t length_bytes = major == 1 ? 2 : 4;
  if (file.size() < 8 + length_bytes) {
    *err = "the file ends within its header";
    return false;
  }
  const size_t length = little_endian(file.substr(8, length_bytes));
  const size_t start = 8 + length_bytes;
  // Subtracts instead of adding start to a length taken from the file, a sum that could wrap where
  // size_t has 32 bits. The check above keeps the difference from going below zero.
  if (file.size() - start < length) {
    *err = "the header says it is " + std::to_string(length) + " bytes, but the file holds " +
           std::to_string(file.size() - start) + " after its start";
    return false;
  }

  // Flags apart from the values, because a Value looks the same whether its key was missing or
  // held an empty text. Keys other than these three are ignored, and of a repeated key the last
  // counts.
  bool have_descr = false, have_order = false, have_shape = false;
  Value descr, order, shape;
  DictReader reader(file.substr(start, length));
  if (!reader.read(
          [&](const std::string& key, const Value& value) {
            if (key == "descr") have_descr = true, descr = value;
            if (key == "fortran_order") have_order = true, order = value;
            if (key == "shape") have_shape = true, shape = value;
          },
          err))
    return false;
  for (auto [have, key] : {std::pair{have_descr, "descr"}, std::pair{have_order, "fortran_order"},
                           std::pair{have_shape, "shape"}})
    if (!have) {
      *err = std::string("the header gives no '") + key + "'";
      return false;
    }
  // A structured dtype is written as a list of fields, which the reader keeps as text. Only its
  // first 57 characters are quoted when it is longer than 60.
  if (descr.kind != Value::kString) {
    std::string text = descr.text.size() > 60 ? descr.text.substr(0, 57) + "..." : descr.text;
    *err = "the dtype " + text + " is a structured one, not plain numbers";
    return false;
  }
  NpyHeader h;
  if (!parse_npy_descr(descr.text, &h.type, err)) return false;
  h.descr = descr.text;
  if (order.kind != Value::kBool) {
    *err = "'fortran_order' is " + order.text + ", not True or False";
    return false;
  }
  h.fortran_order = order.flag;
  if (shape.kind != Value::kTuple || !shape.all_integers) {
    *err = "the shape " + shape.text + " is not a tuple of whole numbers";
    return false;
  }

  std::vector<uint64_t> dims = shape.items;
  const std::string text = shape_text(dims);
  // Only the first or last dimension may go, and the first is preferred: (1, 2, 3) and (2, 3, 1)
  // both become 2 x 3, and (1, 5, 1) becomes 5 x 1.
  if (dims.size() == 3 && (dims[0] == 1 || dims[2] == 1)) {
    // One plane: dropping a dimension of size 1 leaves the elements where
    // they are, in either order.
    dims.erase(dims.begin() + (dims[0] == 1 ? 0 : 2));
  }
  if (dims.size() != 2) {
    *err = "the shape " + text + " is " + std::to_string(shape.items.size()) +
           "-D; a grid is a 2-D array (or 3-D with a first or last dimension of 1)";
    return false;
  }
  if (dims[0] == 0 || dims[1] == 0) {
    *err = "the shape " + text + " holds no values";
    return false;
  }
  // Must come before the casts to int below. A dimension too long for 64 bits was saturated, not
  // wrapped, so it is caught here too.
  for (auto [size, what] : {std::pair{dims[0], "rows"}, std::pair{dims[1], "columns"}})
    if (size > kLargestSide) {
      *err = "the shape " + text + " has " + std::to_string(size) + " " + what +
             ", more than the " + std::to_string(kLargestSide) + " a grid may have";
      return false;
    }
  h.rows = static_cast<int>(dims[0]);
  h.columns = static_cast<int>(dims[1]);
  h.data_offset = start + length;
  const size_t needed = dims[0] * dims[1] * h.type.size;
  const size_t held = file.size() - h.data_offset;
  // Only too few bytes are refused; what follows the data is left alone.
  if (held < needed) {
    *err = "the file is cut short: its data are " + std::to_string(held) +
           " bytes, but the shape " + text + " of '" + h.descr + "' needs " +
           std::to_string(needed);
    return false;
  }
  *header = std::move(h);
  return true;
}
