/*
 * Cuts a TrueType font down to chosen glyphs and returns it as a new font program. SubsetTrueType
 * fetches the tables, CutOutlines rebuilds glyf and loca, head is patched to match, and
 * AssembleFont writes the directory and the table bodies. Dropped glyphs keep a loca entry of zero
 * length, so hmtx and maxp can be copied as they are. The number helpers work big-endian and check
 * no bounds: whoever calls them must have checked the size.
 */
#include "output/TrueTypeSubset.h"

#include <map>
#include <vector>

namespace ravelo {
namespace {

std::uint32_t ReadU16(const std::string& data, std::size_t at) {
  return (static_cast<std::uint8_t>(data[at]) << 8) | static_cast<std::uint8_t>(data[at + 1]);
}

std::uint32_t ReadU32(const std::string& data, std::size_t at) {
  return (ReadU16(data, at) << 16) | ReadU16(data, at + 2);
}

void PutU16(std::string& data, std::size_t at, std::uint32_t value) {
  data[at] = static_cast<char>(value >> 8);
  data[at + 1] = static_cast<char>(value);
}

void AppendU16(std::string& data, std::uint32_t value) {
  data.append(2, '\0');
  PutU16(data, data.size() - 2, value);
}

void AppendU32(std::string& data, std::uint32_t value) {
  AppendU16(data, value >> 16);
  AppendU16(data, value & 0xFFFF);
}

// Adds the data up as 32-bit words, wrapping on overflow. Zero padding completes the last word, so
// 5 bytes count as two words.
std::uint32_t Checksum(const std::string& data) {
  std::string padded = data;
  padded.append((4 - padded.size() % 4) % 4, '\0');
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < padded.size(); i += 4) sum += ReadU32(padded, i);
  return sum;
}

// The glyphs a composite glyph is built of.
std::vector<std::uint16_t> Components(const std::string& glyph) {
  std::vector<std::uint16_t> parts;
  // A negative contour count marks a composite glyph. Simple and empty glyphs give no parts.
  if (glyph.size() < 10 || static_cast<std::int16_t>(ReadU16(glyph, 0)) >= 0) return parts;
  constexpr std::uint32_t kWords = 0x1, kScale = 0x8, kMore = 0x20, kXYScale = 0x40, kTwoByTwo = 0x80;
  for (std::size_t at = 10; at + 4 <= glyph.size();) {
    const std::uint32_t flags = ReadU16(glyph, at);
    parts.push_back(static_cast<std::uint16_t>(ReadU16(glyph, at + 2)));
    // A record is flags and glyph number, two arguments, then an optional transform: flags 0x21
    // without a scale make it 8 bytes long.
    at += 4 + ((flags & kWords) ? 4 : 2);
    at += (flags & kScale) ? 2 : (flags & kXYScale) ? 4 : (flags & kTwoByTwo) ? 8 : 0;
    if (!(flags & kMore)) break;
  }
  return parts;
}

// The glyph outlines and their offsets (long format) with only the kept glyphs' outlines.
struct Outlines {
  std::string Glyf, Loca;
};

bool CutOutlines(const std::string& glyf, const std::string& loca, bool longOffsets, std::uint32_t glyphCount,
                 std::set<std::uint16_t> keep, Outlines& out) {
  // loca has one entry more than there are glyphs, giving the last glyph an end: 100 glyphs need
  // 202 bytes in the short format.
  if (loca.size() < (glyphCount + 1) * (longOffsets ? 4u : 2u)) return false;
  std::vector<std::uint32_t> offsets(glyphCount + 1);
  for (std::uint32_t i = 0; i <= glyphCount; ++i)
    offsets[i] = longOffsets ? ReadU32(loca, i * 4) : ReadU16(loca, i * 2) * 2;
  // Offsets that run backwards or past the end of glyf give an empty outline and do not fail the
  // font.
  const auto outline = [&](std::uint32_t g) {
    if (offsets[g] > offsets[g + 1] || offsets[g + 1] > glyf.size()) return std::string();
    return glyf.substr(offsets[g], offsets[g + 1] - offsets[g]);
  };
  keep.insert(0);
  std::vector<std::uint16_t> pending(keep.begin(), keep.end());
  // Follows composites to any depth. A part is queued only when keep did not hold it yet, so
  // glyphs that refer to each other cannot loop forever.
  while (!pending.empty()) {
    const std::uint16_t g = pending.back();
    pending.pop_back();
    if (g >= glyphCount) continue;
    for (const std::uint16_t part : Components(outline(g)))
      if (keep.insert(part).second) pending.push_back(part);
  }
  // A dropped glyph gets the same offset as its successor, which means no outline.
  for (std::uint32_t g = 0; g < glyphCount; ++g) {
    AppendU32(out.Loca, static_cast<std::uint32_t>(out.Glyf.size()));
    if (!keep.count(static_cast<std::uint16_t>(g))) continue;
    out.Glyf += outline(g);
    out.Glyf.append((4 - out.Glyf.size() % 4) % 4, '\0');
  }
  AppendU32(out.Loca, static_cast<std::uint32_t>(out.Glyf.size()));
  return true;
}

std::string AssembleFont(const std::map<std::string, std::string>& tables) {
  const auto count = static_cast<std::uint32_t>(tables.size());
  // The search fields need the largest power of two not above count: 9 tables give power 8 and log
  // 3, so 128, 3 and 16 are written.
  std::uint32_t power = 1, log = 0;
  while (power * 2 <= count) power *= 2, ++log;
  std::string font;
  AppendU32(font, 0x00010000);
  AppendU16(font, count);
  AppendU16(font, power * 16);
  AppendU16(font, log);
  AppendU16(font, count * 16 - power * 16);
  std::string body;
  const std::size_t start = 12 + 16 * tables.size();
  // The map yields the tags in sorted order, as the directory requires. Lengths are recorded
  // without the padding.
  for (const auto& [tag, data] : tables) {
    font += tag;
    AppendU32(font, Checksum(data));
    AppendU32(font, static_cast<std::uint32_t>(start + body.size()));
    AppendU32(font, static_cast<std::uint32_t>(data.size()));
    body += data;
    body.append((4 - body.size() % 4) % 4, '\0');
  }
  return font + body;
}

}  // namespace

std::string SubsetTrueType(const TTrueTypeTable& table, std::set<std::uint16_t> glyphs) {
  std::map<std::string, std::string> tables;
  for (const char* tag : {"head", "hhea", "maxp", "hmtx", "loca", "glyf", "cvt ", "fpgm", "prep"})
    if (std::string data = table(tag); !data.empty()) tables[tag] = std::move(data);
  for (const char* tag : {"head", "hhea", "maxp", "hmtx", "loca", "glyf"})
    if (!tables.count(tag)) return {};
  std::string& head = tables["head"];
  if (head.size() < 54 || tables["maxp"].size() < 6) return {};
  Outlines outlines;
  if (!CutOutlines(tables["glyf"], tables["loca"], ReadU16(head, 50) == 1, ReadU16(tables["maxp"], 4),
                   std::move(glyphs), outlines))
    return {};
  tables["glyf"] = std::move(outlines.Glyf);
  tables["loca"] = std::move(outlines.Loca);
  PutU16(head, 8, 0);  // checkSumAdjustment, which readers do not check
  PutU16(head, 10, 0);
  // CutOutlines writes long offsets whatever the source font used, so head must say so.
  PutU16(head, 50, 1);
  return AssembleFont(tables);
}

}  // namespace ravelo
