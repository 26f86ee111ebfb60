// measure_result_lists: reads the JSON that `htmllinkcheck-cli --json` printed
// and tells how large its result lists are, as the runner holds them: UTF-16
// texts, each in its own string object.
//
//   measure_result_lists FILE.json
//
// Prints one line per list ("name entries code-units"), then
// "total entries code-units bytes held-bytes" and "error none" or
// "error <message>": bytes counts 32 per entry and 2 per code unit, held
// bytes what the strings take with their heap blocks.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What one list entry costs besides its characters: the string object itself
// (libstdc++'s std::u16string is 32 bytes).
constexpr uint64_t kEntryOverhead = 32;

// What a list really holds for an entry of `units` code units: the string
// object, and for a text too long for the object itself (more than 7 units
// in libstdc++) the block that glibc's malloc gives for its units and the
// closing NUL (an 8-byte header, 16-byte steps, 32 bytes at least).
uint64_t HeldBytes(uint64_t units) {
  constexpr uint64_t kUnitsInTheObject = 7;
  if (units <= kUnitsInTheObject) return kEntryOverhead;
  const uint64_t block = ((units + 1) * 2 + 8 + 15) / 16 * 16;
  return kEntryOverhead + (block < 32 ? 32 : block);
}

class JsonReader {
 public:
  explicit JsonReader(std::string text) : text_(std::move(text)) {}

  struct List {
    std::string name;
    uint64_t entries = 0;
    uint64_t units = 0;
    uint64_t held = 0;  // bytes, as HeldBytes counts them
  };

  // Reads the one top-level object; false when the text is not what the runner prints.
  bool Read(std::vector<List>& lists, std::string& error) {
    Blank();
    if (!Take('{')) return false;
    Blank();
    if (Take('}')) return true;
    do {
      Blank();
      std::string key;
      uint64_t units = 0;
      if (!String(&key, units)) return false;
      Blank();
      if (!Take(':')) return false;
      Blank();
      if (Peek() == '[') {
        List list{key};
        ++at_;
        Blank();
        if (!Take(']')) {
          do {
            Blank();
            uint64_t entry_units = 0;
            if (!String(nullptr, entry_units)) return false;
            ++list.entries;
            list.units += entry_units;
            list.held += HeldBytes(entry_units);
            Blank();
          } while (Take(','));
          if (!Take(']')) return false;
        }
        lists.push_back(list);
      } else if (Peek() == '"') {
        std::string value;
        if (!String(&value, units)) return false;
        if (key == "error") error = value;
      } else {
        while (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '}') ++at_;
      }
      Blank();
    } while (Take(','));
    return Take('}');
  }

 private:
  char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  bool Take(char c) {
    if (Peek() != c) return false;
    ++at_;
    return true;
  }
  void Blank() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t'))
      ++at_;
  }

  // Counts UTF-16 code units: a 4-byte UTF-8 sequence is a surrogate pair, each \u escape one unit.
  bool String(std::string* value, uint64_t& units) {
    if (!Take('"')) return false;
    while (at_ < text_.size()) {
      unsigned char c = static_cast<unsigned char>(text_[at_]);
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c == '\\') {
        if (at_ + 1 >= text_.size()) return false;
        char escape = text_[at_ + 1];
        if (value) value->append(text_, at_, escape == 'u' ? 6 : 2);
        at_ += escape == 'u' ? 6 : 2;
        ++units;
        continue;
      }
      int length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      if (value) value->append(text_, at_, length);
      at_ += length;
      units += length == 4 ? 2 : 1;
    }
    return false;
  }

  std::string text_;
  size_t at_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: measure_result_lists FILE.json\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.eof() && !in) {
    std::cerr << "measure_result_lists: cannot read " << argv[1] << "\n";
    return 2;
  }
  std::vector<JsonReader::List> lists;
  std::string error;
  if (!JsonReader(text).Read(lists, error)) {
    std::cerr << "measure_result_lists: " << argv[1] << " is not the runner's JSON\n";
    return 2;
  }
  uint64_t entries = 0;
  uint64_t units = 0;
  uint64_t held = 0;
  for (const auto& list : lists) {
    std::cout << list.name << " " << list.entries << " " << list.units << "\n";
    entries += list.entries;
    units += list.units;
    held += list.held;
  }
  std::cout << "total " << entries << " " << units << " " << entries * kEntryOverhead + units * 2
            << " " << held << "\n";
  std::cout << "error " << (error.empty() ? "none" : error) << "\n";
  return 0;
}
