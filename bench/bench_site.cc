// The bench site: a large site written the same way for the same
// arguments; see bench_site.h.
#include "bench/bench_site.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <sstream>
#include <vector>

namespace hlc::bench {
namespace {

namespace fs = std::filesystem;

// Shape of the site besides the pages. Page links pick among these.
constexpr int kImageFolders = 100;      // img/000 ... img/099
constexpr int kImagesPerFolder = 20;    // 000.gif ... 019.gif in each
constexpr int kTopPictures = 500;       // pic0000.gif ... in the folder itself
constexpr int kLinkedTopPictures = 400; // the rest are orphans
constexpr int kSongs = 50;              // song000.mw ...
// At most kSongs, or pages would link to songs that are not written. Songs 40 to 49 are written
// but never linked, so ten stay unreferenced.
constexpr int kLinkedSongs = 40;
constexpr int kSubFolders = 20;         // sub/00/index.html ...
constexpr int kArchives = 30;           // files/00.lzh ...
constexpr int kSwapPictures = 10;       // img/on/00.gif, img/off/00.gif ...
constexpr int kBackgrounds = 8;         // img/bg/00.gif ...
constexpr int kStyleSheets = 4;         // css/site0.css ...
// At least 2, since StyleSheet() also puts pieces 0 and 1 in its url() rules.
constexpr int kSheetPieces = 12;        // "&" pieces per style sheet
// Bytes() writes this many headings, and PageLink() and Anchor() draw their targets from the same
// range. It must stay below 9, because Anchor() uses sec9 as a name that no heading has.
constexpr int kSections = 5;            // <a name="sec1"> ... per page

// A real 1x1 GIF; every picture of the site is this one.
constexpr unsigned char kTinyGif[] = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF,
    0xFF, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00,
    0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};

// splitmix64: fixed across compilers and libraries, unlike the distributions of <random>.
class Random {
 public:
  // The sequence follows from the seed alone, so one draw more or fewer in a page changes the
  // draws after it in that page.
  explicit Random(uint64_t seed) : state_(seed) {}
  // Adds a fixed odd step to the state and mixes a copy of it; the state itself stays a plain
  // counter. The arithmetic relies on unsigned 64-bit wrap-around.
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1. n must be above 0, as the remainder divides by it.
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
  // N comes from the array's type, so a longer or shorter word list changes what the same draw
  // picks: 19 gives entry 3 of eight particles, but would give entry 1 of nine.
  template <typename T, size_t N>
  const T& Pick(const T (&items)[N]) { return items[Below(static_cast<int>(N))]; }

 private:
  uint64_t state_;
};

// Code page 932 bytes of every non-ASCII character the filler text uses.
struct Cp932Char {
  char32_t code;
  const char* bytes;
};
// Sorted by code, because ToCp932() searches it by halves; a new row must go in its place. A
// second byte can equal an ASCII character: that of ソ, 能 and 表 is 0x5C, the backslash.
constexpr Cp932Char kCp932[] = {
  {0x3000, "\x81\x40"},  // 　
  {0x3001, "\x81\x41"},  // 、
  {0x3002, "\x81\x42"},  // 。
  {0x300C, "\x81\x75"},  // 「
  {0x300D, "\x81\x76"},  // 」
  {0x3044, "\x82\xA2"},  // い
  {0x304A, "\x82\xA8"},  // お
  {0x304B, "\x82\xA9"},  // か
  {0x304C, "\x82\xAA"},  // が
  {0x304D, "\x82\xAB"},  // き
  {0x3057, "\x82\xB5"},  // し
  {0x3059, "\x82\xB7"},  // す
  {0x305F, "\x82\xBD"},  // た
  {0x3063, "\x82\xC1"},  // っ
  {0x3067, "\x82\xC5"},  // で
  {0x3068, "\x82\xC6"},  // と
  {0x306B, "\x82\xC9"},  // に
  {0x306E, "\x82\xCC"},  // の
  {0x306F, "\x82\xCD"},  // は
  {0x3073, "\x82\xD1"},  // び
  {0x3079, "\x82\xD7"},  // べ
  {0x307E, "\x82\xDC"},  // ま
  {0x307F, "\x82\xDD"},  // み
  {0x3082, "\x82\xE0"},  // も
  {0x308A, "\x82\xE8"},  // り
  {0x308C, "\x82\xEA"},  // れ
  {0x3092, "\x82\xF0"},  // を
  {0x30AD, "\x83\x4C"},  // キ
  {0x30B1, "\x83\x50"},  // ケ
  {0x30B8, "\x83\x57"},  // ジ
  {0x30BD, "\x83\x5C"},  // ソ
  {0x30C8, "\x83\x67"},  // ト
  {0x30D5, "\x83\x74"},  // フ
  {0x30DA, "\x83\x79"},  // ペ
  {0x30DB, "\x83\x7A"},  // ホ
  {0x30E0, "\x83\x80"},  // ム
  {0x30FB, "\x81\x45"},  // ・
  {0x30FC, "\x81\x5B"},  // ー
  {0x4ECA, "\x8D\xA1"},  // 今
  {0x4F11, "\x8B\x78"},  // 休
  {0x4F5C, "\x8D\xEC"},  // 作
  {0x516C, "\x8C\xF6"},  // 公
  {0x5199, "\x8E\xCA"},  // 写
  {0x529B, "\x97\xCD"},  // 力
  {0x53CB, "\x97\x46"},  // 友
  {0x5712, "\x89\x80"},  // 園
  {0x5915, "\x97\x5B"},  // 夕
  {0x5929, "\x93\x56"},  // 天
  {0x5B50, "\x8E\x71"},  // 子
  {0x5BD2, "\x8A\xA6"},  // 寒
  {0x5BDD, "\x90\x51"},  // 寝
  {0x5C11, "\x8F\xAD"},  // 少
  {0x5C4B, "\x89\xAE"},  // 屋
  {0x5C71, "\x8E\x52"},  // 山
  {0x5DDD, "\x90\xEC"},  // 川
  {0x5EAD, "\x92\xEB"},  // 庭
  {0x63B2, "\x8C\x66"},  // 掲
  {0x64AE, "\x8E\x42"},  // 撮
  {0x6563, "\x8E\x55"},  // 散
  {0x6599, "\x97\xBF"},  // 料
  {0x65B0, "\x90\x56"},  // 新
  {0x65B9, "\x95\xFB"},  // 方
  {0x65E5, "\x93\xFA"},  // 日
  {0x661F, "\x90\xAF"},  // 星
  {0x6620, "\x89\x66"},  // 映
  {0x6628, "\x8D\xF0"},  // 昨
  {0x663C, "\x92\x8B"},  // 昼
  {0x6691, "\x8F\x8B"},  // 暑
  {0x66F2, "\x8B\xC8"},  // 曲
  {0x66F4, "\x8D\x58"},  // 更
  {0x66F8, "\x8F\x91"},  // 書
  {0x6708, "\x8C\x8E"},  // 月
  {0x671D, "\x92\xA9"},  // 朝
  {0x672B, "\x96\x96"},  // 末
  {0x672C, "\x96\x7B"},  // 本
  {0x673A, "\x8A\xF7"},  // 机
  {0x677F, "\x94\xC2"},  // 板
  {0x685C, "\x8D\xF7"},  // 桜
  {0x697D, "\x8A\x79"},  // 楽
  {0x6B69, "\x95\xE0"},  // 歩
  {0x6C17, "\x8B\x43"},  // 気
  {0x6D77, "\x8A\x43"},  // 海
  {0x7269, "\x95\xA8"},  // 物
  {0x732B, "\x94\x4C"},  // 猫
  {0x7406, "\x97\x9D"},  // 理
  {0x753B, "\x89\xE6"},  // 画
  {0x75B2, "\x94\xE6"},  // 疲
  {0x771F, "\x90\x5E"},  // 真
  {0x793A, "\x8E\xA6"},  // 示
  {0x7A7A, "\x8B\xF3"},  // 空
  {0x7A93, "\x91\x8B"},  // 窓
  {0x80FD, "\x94\x5C"},  // 能
  {0x81EA, "\x8E\xA9"},  // 自
  {0x82B1, "\x89\xD4"},  // 花
  {0x8336, "\x92\x83"},  // 茶
  {0x884C, "\x8D\x73"},  // 行
  {0x8868, "\x95\x5C"},  // 表
  {0x898B, "\x8C\xA9"},  // 見
  {0x8A18, "\x8B\x4C"},  // 記
  {0x8CB7, "\x94\x83"},  // 買
  {0x8ECA, "\x8E\xD4"},  // 車
  {0x8EE2, "\x93\x5D"},  // 転
  {0x8FBA, "\x95\xD3"},  // 辺
  {0x9031, "\x8F\x54"},  // 週
  {0x904A, "\x97\x56"},  // 遊
  {0x9054, "\x92\x42"},  // 達
  {0x90E8, "\x95\x94"},  // 部
  {0x96F2, "\x89\x5F"},  // 雲
  {0x96FB, "\x93\x64"},  // 電
  {0x97F3, "\x89\xB9"},  // 音
  {0x98DF, "\x90\x48"},  // 食
  {0x99C5, "\x89\x77"},  // 駅
  {0xFF08, "\x81\x69"},  // （
  {0xFF09, "\x81\x6A"},  // ）
  {0xFF79, "\xB9"},  // ｹ
  {0xFF90, "\xD0"},  // ﾐ
};

// Converts character by character and leaves ASCII as it is, so the sizes of converted pieces add
// up to the size of the converted whole; Bytes() counts on that. The input must be complete,
// well-formed UTF-8, because the first byte alone decides how many bytes are read.
std::string ToCp932(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // The mask keeps the first byte's share of the code: for three bytes 0x3F >> 2 is 0x0F. 今 is
    // E4 BB 8A, which builds up as 4, 0x13B and 0x4ECA, and the table turns that into 8D A1.
    int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    char32_t code = c & (0x3F >> (length - 1));
    for (int k = 1; k < length; ++k) code = (code << 6) | (utf8[i + k] & 0x3F);
    i += length;
    auto found = std::lower_bound(std::begin(kCp932), std::end(kCp932), code,
                                  [](const Cp932Char& entry, char32_t value) { return entry.code < value; });
    // The search gives the first row not below the code, so a character without a row lands on a
    // later row or on the end. The program then stops with status 2; a word added to the lists
    // below needs rows for its new characters.
    if (found == std::end(kCp932) || found->code != code) {
      std::fprintf(stderr, "make_bench_site: no code page 932 form for U+%04X\n", static_cast<unsigned>(code));
      std::exit(2);
    }
    out += found->bytes;
  }
  return out;
}

// UTF-8 and Shift_JIS pages share the Japanese lists. The half-width ﾐｹ takes six bytes in UTF-8
// but two in code page 932.
constexpr const char* kNouns[] = {
    "今日", "昨日", "週末", "夕方", "朝", "猫", "子猫", "写真", "日記", "散歩", "公園", "天気",
    "桜", "電車", "駅", "友達", "料理", "昼寝", "窓辺", "庭", "花", "音楽", "曲", "新しい曲",
    "ソフト", "表示", "能力", "本", "映画", "海", "山", "川", "空", "雲", "星", "月", "部屋",
    "机", "お茶", "ケーキ", "自転車", "買い物", "ﾐｹ", "ホームページ", "掲示板", "更新"};
constexpr const char* kParticles[] = {"は", "が", "を", "に", "で", "と", "の", "も"};
constexpr const char* kVerbs[] = {"行きました", "見ました", "作りました", "撮りました", "書きました",
                                  "食べました", "休みました", "遊びました", "楽しかったです",
                                  "寒かったです", "暑かったです", "きれいでした", "少し疲れました"};
// The words are lower-case ASCII, because Sentence() makes the first letter a capital by its
// distance from 'a'. A repeated word is drawn more often: "the" stands here three times.
constexpr const char* kEnglish[] = {
    "today", "the", "cat", "slept", "by", "the", "window", "and", "we", "took", "a", "photo",
    "of", "the", "garden", "after", "rain", "my", "new", "song", "is", "almost", "ready",
    "weekend", "walk", "park", "cherry", "trees", "were", "lovely", "train", "station",
    "friends", "came", "over", "for", "tea", "cake", "bicycle", "shopping", "page", "updated"};

// A number wider than the width is left whole: at width 3, 7 gives 007 and 1234 stays 1234.
std::string Padded(int number, int width) {
  std::string digits = std::to_string(number);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

// Links and written files both take their names from these helpers, so the two agree. Page 42 is
// p00042.html.
std::string PageName(int index) { return "p" + Padded(index, 5) + ".html"; }
std::string ImageName(int folder, int image) { return "img/" + Padded(folder, 3) + "/" + Padded(image, 3) + ".gif"; }
std::string TopPictureName(int index) { return "pic" + Padded(index, 4) + ".gif"; }
std::string SongName(int index) { return "song" + Padded(index, 3) + ".mw"; }
std::string SheetPieceName(int sheet, int piece) {
  return "img/css/s" + std::to_string(sheet) + "_" + Padded(piece, 2) + ".gif";
}

// The values serve as numbers: PageWriter casts index % 3 to a kind, and WriteBenchSite() uses the
// kind as an index into kinds[3]. A new kind means changing both, and the summary text.
enum class PageKind { kUtf8, kShiftJis, kAscii };

class PageWriter {
 public:
  // The seed depends on the index alone, so no page's draws depend on the pages written before it.
  // The page count still shapes the result, since link targets are drawn below it. Index 7 gives 7
  // % 3 = 1, a Shift_JIS page.
  PageWriter(int index, int page_count, int page_bytes)
      : index_(index), page_count_(page_count), kind_(static_cast<PageKind>(index % 3)),
        random_(0x5EED0000ull + static_cast<uint64_t>(index)) {
    // Sizes vary a little around the wanted size, as real pages do.
    target_bytes_ = page_bytes * (90 + random_.Below(21)) / 100;
  }

  // The page's bytes in its own character code.
  std::string Bytes() {
    // Head, links and tail come first, because their sizes must be known before the filler can be
    // shared out. They draw from one generator, so changing their order changes the page.
    std::string head = Head();
    std::vector<std::string> links = BodyLinks();
    std::string tail = "<hr>\n<address>" + Word() + "</address>\n</body>\n</html>\n";
    int fixed = Size(head) + Size(tail);
    for (const std::string& link : links) fixed += Size(link);
    // Zero when the fixed parts already reach the target. Each gap still gets a paragraph of at
    // least one sentence, so a small target gives a page larger than asked for.
    int filler_left = std::max(0, target_bytes_ - fixed);

    std::string body;
    int section = 0;
    for (size_t i = 0; i < links.size(); ++i) {
      // Spreads the headings evenly: with 49 links, i * 5 / 49 first becomes 0, 1, 2, 3 and 4 at
      // links 0, 10, 20, 30 and 40, which start sec1 to sec5. As the test is for equality, fewer
      // links than sections would leave some headings out.
      if (i * kSections / links.size() == static_cast<size_t>(section)) {
        ++section;
        std::string heading = "<h2><a name=\"sec" + std::to_string(section) + "\">" + Word() + "</a></h2>\n";
        body += heading;
        filler_left -= Size(heading);
      }
      // Dividing what is left by the gaps still to come takes one paragraph's excess back from the
      // later ones: 600 bytes over two gaps asks for 300, and a paragraph of 340 leaves 260 for
      // the last.
      int gaps_left = static_cast<int>(links.size() - i);
      std::string paragraph = Paragraph(filler_left / gaps_left);
      filler_left -= Size(paragraph);
      body += paragraph;
      body += links[i];
    }
    std::string page = head + body + tail;
    // The page is built in UTF-8 and converted once, whole. An ASCII page needs no conversion, as
    // its words, names and markup are all ASCII.
    return kind_ == PageKind::kShiftJis ? ToCp932(page) : page;
  }

  PageKind kind() const { return kind_; }

 private:
  // Counts bytes as they will be in the finished page: 猫 is 3 on a UTF-8 page and 2 on a Shift_JIS
  // page.
  int Size(const std::string& utf8) const {
    return static_cast<int>(kind_ == PageKind::kShiftJis ? ToCp932(utf8).size() : utf8.size());
  }

  std::string Word() {
    return kind_ == PageKind::kAscii ? std::string(random_.Pick(kEnglish)) : std::string(random_.Pick(kNouns));
  }

  std::string Sentence() {
    if (kind_ == PageKind::kAscii) {
      std::string sentence;
      // Below(8) gives 0 to 7, so a sentence has 6 to 13 words.
      int words = 6 + random_.Below(8);
      for (int w = 0; w < words; ++w) sentence += std::string(w ? " " : "") + random_.Pick(kEnglish);
      sentence[0] = static_cast<char>(sentence[0] - 'a' + 'A');
      return sentence + ". ";
    }
    // Two pairs of noun and particle, then a verb. About one sentence in three gets the comma, and
    // about one in four a quoted noun with its own particle.
    std::string sentence = std::string(random_.Pick(kNouns)) + random_.Pick(kParticles);
    if (random_.Below(3) == 0) sentence += "、";
    sentence += std::string(random_.Pick(kNouns)) + random_.Pick(kParticles);
    if (random_.Below(4) == 0) sentence += "「" + std::string(random_.Pick(kNouns)) + "」" + random_.Pick(kParticles);
    return sentence + random_.Pick(kVerbs) + "。";
  }

  std::string Paragraph(int bytes) {
    std::string text = "<p>";
    int size = Size(text);
    // Runs at least once, so a request of zero or less still gives one sentence. The 5 is the
    // length of the closing tag and its newline: for 200 bytes, sentences stop once size reaches
    // 195. Line breaks are left out of size, but Bytes() subtracts the paragraph's full size
    // afterwards.
    do {
      std::string sentence = Sentence();
      size += Size(sentence);
      text += sentence;
      if (random_.Below(8) == 0) text += "<br>\n";
    } while (size < bytes - 5);
    return text + "</p>\n";
  }

  std::string Head() {
    std::string head = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html>\n<head>\n";
    switch (kind_) {
      case PageKind::kUtf8:
        // UTF-8 pages have indexes divisible by 3, so they alternate between the two forms of
        // declaration: page 0 has the long one, page 3 the short one.
        head += index_ % 2 ? "<meta charset=\"UTF-8\">\n"
                           : "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\n";
        break;
      case PageKind::kShiftJis:
        head += "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\n";
        break;
      // These pages declare no charset, which leaves it to the reader to settle the code.
      case PageKind::kAscii:
        break;
    }
    head += "<title>" + Word() + " " + std::to_string(index_) + "</title>\n";
    head += "<link rel=\"stylesheet\" type=\"text/css\" href=\"css/site" + std::to_string(index_ % kStyleSheets) +
            ".css\">\n";
    // Comes on top of the page's numbered sheet: page 5 links css/site1.css and css/extra.css.
    if (index_ % 5 == 0) head += "<link rel=\"stylesheet\" type=\"text/css\" href=\"css/extra.css\">\n";
    // A sheet that is gone: reported as missing, the run goes on.
    if (index_ % 250 == 7) head += "<link rel=\"stylesheet\" type=\"text/css\" href=\"css/old.css\">\n";
    // menu.js defines the swap() that the mouse handlers written by Swap() call.
    head += "<script type=\"text/javascript\" src=\"js/menu.js\"></script>\n</head>\n";
    head += "<body background=\"img/bg/" + Padded(random_.Below(kBackgrounds), 2) + ".gif\">\n";
    // The "top" anchor is the target of the "#top" link that BodyLinks() puts on each page.
    head += "<a name=\"top\"></a>\n<h1>" + Word() + "</h1>\n";
    return head;
  }

  std::string PageLink() {
    // The bounds below are running totals in percent: 80 plain links, 6 to a section, 5 to a
    // sub-folder, 3 with "./", and twice 3 that lead to no written file. A roll of 85 gives a
    // section link. The target can be the page itself.
    int roll = random_.Below(100);
    int other = random_.Below(page_count_);
    std::string target;
    if (roll < 80) target = PageName(other);
    else if (roll < 86) target = PageName(other) + "#sec" + std::to_string(1 + random_.Below(kSections));
    else if (roll < 91) target = "sub/" + Padded(random_.Below(kSubFolders), 2) + "/index.html";
    else if (roll < 94) target = "./" + PageName(other);
    else if (roll < 97) target = "../" + PageName(other);  // one level too high: missing
    else target = "gone" + Padded(other, 5) + ".html";     // missing
    return "<a href=\"" + target + "\">" + Word() + "</a>\n";
  }

  std::string Picture() {
    // 65 percent come from the numbered folders, 23 from the top pictures, and twice 6 name no
    // written file. pic0400.gif and above are never drawn and so stay unreferenced.
    int roll = random_.Below(100);
    std::string target;
    if (roll < 65) target = ImageName(random_.Below(kImageFolders), random_.Below(kImagesPerFolder));
    else if (roll < 88) target = TopPictureName(random_.Below(kLinkedTopPictures));
    else if (roll < 94) target = "img/" + Padded(random_.Below(kImageFolders), 3) + "/" +
                                 Padded(random_.Below(kImagesPerFolder), 3) + ".png";  // missing
    else target = "IMG/" + Padded(random_.Below(kImageFolders), 3) + "/" +
                  Padded(random_.Below(kImagesPerFolder), 3) + ".gif";  // missing: case counts
    return "<img src=\"" + target + "\" width=\"160\" height=\"120\" alt=\"\">\n";
  }

  std::string Swap() {
    // One number serves both folders, so the two pictures belong together. The img/on pictures are
    // named only inside the onmouseover text; a check that reads just src and href does not find
    // them.
    std::string number = Padded(random_.Below(kSwapPictures), 2);
    return "<a href=\"" + PageName(random_.Below(page_count_)) + "\"><img src=\"img/off/" + number +
           ".gif\" alt=\"\" onmouseover=\"swap(this,'img/on/" + number + ".gif')\" onmouseout=\"swap(this,'img/off/" +
           number + ".gif')\"></a>\n";
  }

  std::string Anchor() {
    // About one link in 40 names sec9, which no page has, so it finds no anchor.
    std::string name = random_.Below(40) == 0 ? "sec9" : "sec" + std::to_string(1 + random_.Below(kSections));
    return "<a href=\"#" + name + "\">" + Word() + "</a>\n";
  }

  std::vector<std::string> BodyLinks() {
    // Comes to 17 + 18 + 4 + 4 + 2 + 2 + 1 + 1 = 49 pieces on each page. The shuffle at the end
    // starts from size() - 1 and so needs a list that is not empty; each step swaps with a place
    // from 0 to i, i included.
    std::vector<std::string> links;
    for (int i = 0; i < 17; ++i) links.push_back(PageLink());
    for (int i = 0; i < 18; ++i) links.push_back(Picture());
    for (int i = 0; i < 4; ++i) links.push_back(Swap());
    for (int i = 0; i < 4; ++i) links.push_back(Anchor());
    for (int i = 0; i < 2; ++i)
      links.push_back("<table><tr><td background=\"img/bg/" + Padded(random_.Below(kBackgrounds), 2) +
                      ".gif\">" + Word() + "</td></tr></table>\n");
    for (int i = 0; i < 2; ++i)
      links.push_back("<a href=\"" + SongName(random_.Below(kLinkedSongs)) + "\">" + Word() + "</a>\n");
    links.push_back("<a href=\"files/" + Padded(random_.Below(kArchives), 2) + ".lzh\">" + Word() + "</a>\n");
    links.push_back("<a href=\"#top\">" + Word() + "</a>\n");
    // Fisher-Yates with our own generator keeps the order the same everywhere.
    for (size_t i = links.size() - 1; i > 0; --i) std::swap(links[i], links[random_.Below(static_cast<int>(i + 1))]);
    return links;
  }

  int index_;
  int page_count_;
  PageKind kind_;
  Random random_;
  // Measured in the page's own character code, 90 to 110 percent of the wanted size: 20000 with a
  // draw of 5 gives 20000 * 95 / 100 = 19000.
  int target_bytes_;
};

class SiteWriter {
 public:
  explicit SiteWriter(fs::path folder) : folder_(std::move(folder)) {}

  // Makes missing folders and replaces a file of the same name, but leaves other files in the
  // folder alone. Binary mode keeps Shift_JIS bytes and line ends as given on Windows too.
  void Write(const std::string& name, std::string_view bytes) {
    fs::path path = folder_ / fs::path(name);
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open shows here as well, since the stream keeps its failed state through the write.
    if (!out) {
      std::cerr << "make_bench_site: cannot write " << path << "\n";
      std::exit(2);
    }
    // Counts writes, so a name written twice counts twice.
    ++files_;
  }

  void Picture(const std::string& name) {
    // The length is passed along because the picture contains zero bytes, where a C string would
    // end.
    Write(name, std::string_view(reinterpret_cast<const char*>(kTinyGif), sizeof kTinyGif));
  }

  int files() const { return files_; }

 private:
  fs::path folder_;
  int files_ = 0;
};

std::string StyleSheet(int sheet) {
  // The first line lists the sheet's pictures for the link check, one "&" piece each.
  std::string pieces = "/* ";
  for (int piece = 0; piece < kSheetPieces; ++piece) {
    std::string name = SheetPieceName(sheet, piece);
    // True once, for sheet 3, piece 11. WriteBenchSite() still writes s3_11.gif, so this gives one
    // missing picture and one unreferenced one.
    if (sheet == kStyleSheets - 1 && piece == kSheetPieces - 1) name = "img/css/retired.gif";  // missing
    pieces += "&" + name + "#";
  }
  // The closing "&" follows the last "#", as in css/extra.css. The Japanese comment stays UTF-8
  // whichever kind of page links the sheet.
  pieces += "& */\n/* 共通スタイル " + std::to_string(sheet) + " */\n";
  return pieces + "body { background: #fffaf0 url(" + SheetPieceName(sheet, 0) +
         "); color: #333333; }\nh1 { border-bottom: 4px solid #cc9966; }\nh2 { background: url(" +
         SheetPieceName(sheet, 1) + ") no-repeat; padding-left: 20px; }\na:hover { color: #e6963c; }\n";
}

}  // namespace

// pages must be at least 1, because the names of the .bak files are found by a remainder of it. A
// write error ends the program instead of returning.
std::string WriteBenchSite(const std::filesystem::path& folder, int pages, int page_bytes) {
  uint64_t page_total = 0;
  size_t largest = 0;
  int kinds[3] = {0, 0, 0};
  SiteWriter site(folder);
  for (int index = 0; index < pages; ++index) {
    PageWriter writer(index, pages, page_bytes);
    std::string bytes = writer.Bytes();
    site.Write(PageName(index), bytes);
    page_total += bytes.size();
    largest = std::max(largest, bytes.size());
    // The kinds take turns by index, so 1000 pages give 334, 333 and 333.
    ++kinds[static_cast<int>(writer.kind())];
  }

  for (int f = 0; f < kImageFolders; ++f)
    for (int i = 0; i < kImagesPerFolder; ++i) site.Picture(ImageName(f, i));
  for (int i = 0; i < kTopPictures; ++i) site.Picture(TopPictureName(i));
  for (int i = 0; i < kSwapPictures; ++i) {
    site.Picture("img/on/" + Padded(i, 2) + ".gif");
    site.Picture("img/off/" + Padded(i, 2) + ".gif");
  }
  for (int i = 0; i < kBackgrounds; ++i) site.Picture("img/bg/" + Padded(i, 2) + ".gif");
  for (int s = 0; s < kStyleSheets; ++s) {
    site.Write("css/site" + std::to_string(s) + ".css", StyleSheet(s));
    for (int p = 0; p < kSheetPieces; ++p) site.Picture(SheetPieceName(s, p));
  }
  site.Write("css/extra.css", "/* &img/css/extra_a.gif#&img/css/extra_b.gif#& */\n.note { color: #996633; }\n");
  site.Picture("img/css/extra_a.gif");
  site.Picture("img/css/extra_b.gif");
  site.Write("js/menu.js", "function swap(img, name) {\n  img.src = name;\n}\n");
  for (int i = 0; i < kSubFolders; ++i) {
    std::string sub = "sub/" + Padded(i, 2) + "/";
    // The picture's path is relative to the sub-folder, so each of these pages uses the photo.gif
    // beside it. They count among the files but not among the summary's pages.
    site.Write(sub + "index.html", "<html><head><title>sub</title></head><body><img src=\"photo.gif\"></body></html>\n");
    site.Picture(sub + "photo.gif");
  }
  for (int i = 0; i < kArchives; ++i) site.Write("files/" + Padded(i, 2) + ".lzh", "LZH archive stand-in\n");
  for (int i = 0; i < kSongs; ++i) site.Write(SongName(i), "MW1\r\ntempo=" + std::to_string(80 + i) + "\r\n");
  // Left-overs of editing, for the unreferenced listing.
  for (int i = 0; i < 20; ++i) site.Write(PageName(i * 97 % pages) + ".bak", "old copy\n");
  for (int i = 0; i < 5; ++i) site.Write("backup" + Padded(i, 2) + ".$$$", "temporary\n");
  site.Write("readme.txt", "Site generated by make_bench_site.\n");

  std::ostringstream summary;
  // The file count is pages + 2730, so 1000 pages give 3730. The byte figures cover only the
  // numbered pages, each in its own character code.
  summary << "pages " << pages << " (UTF-8 " << kinds[0] << ", Shift_JIS " << kinds[1] << ", ASCII " << kinds[2]
          << "), files " << site.files() << ", page bytes " << page_total << ", largest page " << largest;
  return summary.str();
}

}  // namespace hlc::bench
