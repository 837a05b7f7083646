/*
 * Turns each frame of input into a small difference from the frame before, writes those in
 * checksummed blocks, and plays them back. When recording, InputRecorder captures a frame,
 * RecordWriter::Add encodes it into the open block, and CloseBlock and Finish put blocks and
 * trailer on disk. When replaying, RecordReader::Parse checks the whole recording first, then Next
 * yields the frames that ReplayBackend gives to the input system. Writer and reader each keep a
 * previous frame and a name list that must change in step, so frames decode only in order from the
 * first.
 */
#include "engine/input/record.hpp"

#include <spdlog/spdlog.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "engine/input/names.hpp"

namespace eng::input {

namespace {

// Eight bytes a text tool or a truncated download would mangle first: CR LF and ^Z.
constexpr char kMagic[8] = {'S', 'L', 'R', 'E', 'C', '\r', '\n', '\x1a'};
constexpr size_t kMaxFileBytes = size_t(1) << 30;
constexpr uint32_t kMaxHeaderBytes = 16u << 20;
// Holds for the trailer as well as for blocks of frames, since both are read by the same loop in
// Parse.
constexpr uint32_t kMaxBlockBytes = 16u << 20;
constexpr size_t kMaxNames = 4096;
constexpr size_t kMaxNameBytes = 256;
constexpr uint64_t kMaxListed = 1024;
constexpr uint64_t kMaxText = 64u << 10;
constexpr uint64_t kMaxFrames = 1000000000;
constexpr char kBlockTag = 'B', kEndTag = 'E';

// Bits of the byte that opens each frame: a set bit means that section follows, in the order
// listed here. A frame equal to the one before, with no events or text, is the single byte 0. All
// eight bits are taken.
enum Part : uint8_t {
  kDt = 1,
  kButtons = 2,
  kAxes = 4,
  kKeys = 8,
  kPads = 16,
  kPointers = 32,
  kText = 64,
  kMisc = 128
};

// Floats are compared and stored by their bits, not their values, so a replay gets exactly what
// was recorded: -0.0 counts as different from 0.0, and a NaN as equal to itself.
uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
float FromBits(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// ---- writing -----------------------------------------------------------------------------

void PutU8(std::string& out, uint8_t v) {
  out.push_back(static_cast<char>(v));
}
void PutU32(std::string& out, uint32_t v) {
  // Lowest byte first whatever the host's own order, to match In::U32.
  for (int i = 0; i < 4; ++i) PutU8(out, uint8_t(v >> (8 * i)));
}
void PutU64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) PutU8(out, uint8_t(v >> (8 * i)));
}
// Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes AC 02 in
// hex, and anything below 128 takes one byte.
void PutVar(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    PutU8(out, uint8_t(v | 0x80));
    v >>= 7;
  }
  PutU8(out, uint8_t(v));
}
void PutInt(std::string& out, int64_t v) {  // zigzag: small negatives stay short
  // 0, -1, 1, -2 become 0, 1, 2, 3. Without the folding, -1 would be a huge unsigned number and
  // take ten bytes.
  PutVar(out, (uint64_t(v) << 1) ^ uint64_t(v >> 63));
}
void PutF32(std::string& out, float f) {
  PutU32(out, Bits(f));
}
void PutBytes(std::string& out, const std::string& s) {
  PutVar(out, s.size());
  out += s;
}

// A record: tag, length, payload, CRC of the payload.
std::string Framed(char tag, const std::string& payload) {
  std::string out;
  PutU8(out, uint8_t(tag));
  PutU32(out, uint32_t(payload.size()));
  out += payload;
  PutU32(out, Crc32(payload.data(), payload.size()));
  return out;
}

bool SameAxis(const std::array<float, 2>& a, const std::array<float, 2>& b) {
  return Bits(a[0]) == Bits(b[0]) && Bits(a[1]) == Bits(b[1]);
}

bool SameTouch(const Touch& a, const Touch& b) {
  auto same = [](vec2 x, vec2 y) { return Bits(x.x) == Bits(y.x) && Bits(x.y) == Bits(y.y); };
  return a.fingerId == b.fingerId && a.phase == b.phase && same(a.position, b.position) &&
         same(a.deltaPosition, b.deltaPosition) && same(a.startPosition, b.startPosition);
}

// Compares position by position, so the same touches in another order count as a change.
bool SamePointers(const std::vector<Touch>& a, const std::vector<Touch>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!SameTouch(a[i], b[i])) return false;
  return true;
}

bool SameMisc(const InputFrame& a, const InputFrame& b) {
  return a.mouse == b.mouse && Bits(a.mousePosition.x) == Bits(b.mousePosition.x) &&
         Bits(a.mousePosition.y) == Bits(b.mousePosition.y) && a.flags == b.flags &&
         a.screenWidth == b.screenWidth && a.screenHeight == b.screenHeight &&
         Bits(a.screenDpi) == Bits(b.screenDpi);
}

// The entries of `now` that differ from `before`; a name gone is written as its zero.
template <class V, class Same>
std::vector<std::pair<std::string, V>> Changes(const std::map<std::string, V>& before,
                                               const std::map<std::string, V>& now, Same same) {
  std::vector<std::pair<std::string, V>> out;
  for (const auto& [k, v] : now) {
    auto it = before.find(k);
    if (it == before.end() || !same(it->second, v)) out.emplace_back(k, v);
  }
  // The zero tells the reader to erase the name, which keeps "absent" and "zero" the same thing on
  // both sides.
  for (const auto& [k, v] : before)
    if (!now.count(k)) out.emplace_back(k, V{});
  return out;
}

// ---- reading -----------------------------------------------------------------------------

struct Damaged : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A read cursor over bytes [at, end) of a string it only refers to, so that string has to outlive
// it. Each read checks the space left first and throws Damaged when it is short.
struct In {
  const std::string& b;
  size_t at, end;
  void Need(size_t n, const char* what) const {
    // Written as a subtraction because `at + n` could wrap for a huge n; `at` never passes `end`,
    // so the difference cannot.
    if (end - at < n) throw Damaged(std::string("cut off inside ") + what);
  }
  uint8_t U8(const char* what) {
    Need(1, what);
    return uint8_t(b[at++]);
  }
  uint32_t U32(const char* what) {
    Need(4, what);
    uint32_t v = 0;
    // The inner cast matters where char is signed: without it a byte such as 0xFF would widen to
    // all ones and spoil the bytes above it.
    for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(b[at++])) << (8 * i);
    return v;
  }
  uint64_t U64(const char* what) {
    Need(8, what);
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= uint64_t(uint8_t(b[at++])) << (8 * i);
    return v;
  }
  uint64_t Var(const char* what) {
    uint64_t v = 0;
    // Shifts run from 0 to 63, ten bytes at most, which is enough for 64 bits; a tenth byte that
    // still announces another is refused.
    for (int shift = 0; shift < 64; shift += 7) {
      uint8_t c = U8(what);
      v |= uint64_t(c & 0x7f) << shift;
      if (!(c & 0x80)) return v;
    }
    throw Damaged(std::string("an overlong number in ") + what);
  }
  // Checks the count before anyone loops or allocates by it, so a damaged number cannot ask for
  // billions of entries.
  uint64_t Count(uint64_t max, const char* what) {
    uint64_t n = Var(what);
    if (n > max) throw Damaged(std::string("too many entries in ") + what);
    return n;
  }
  int64_t Int(const char* what) {
    uint64_t z = Var(what);
    // Undoes PutInt: 3 gives 1 ^ -1, which is -2, and 4 gives 2 ^ 0, which is 2.
    return int64_t(z >> 1) ^ -int64_t(z & 1);
  }
  float F32(const char* what) { return FromBits(U32(what)); }
  vec2 Vec2(const char* what) {  // x before y: arguments of one call have no order
    const float x = F32(what);
    return vec2(x, F32(what));
  }
  std::string Bytes(uint64_t max, const char* what) {
    uint64_t n = Count(max, what);
    Need(n, what);
    std::string s = b.substr(at, n);
    at += n;
    return s;
  }
};

// Mirrors the `name` lambda in RecordWriter::Add. An index below the list's size is a known name;
// one equal to the size introduces a new name whose text follows; a larger one is damage. The
// first name is thus 0 plus its text, and later just 0.
std::string NameAt(In& in, std::vector<std::string>& names) {
  uint64_t i = in.Var("a name");
  if (i < names.size()) return names[i];
  if (i != names.size() || names.size() >= kMaxNames)
    throw Damaged("a name that was never written");
  names.push_back(in.Bytes(kMaxNameBytes, "a name"));
  return names.back();
}

void ReadChanges(In& in, std::map<std::string, uint8_t>& into, std::vector<std::string>& names,
                 const char* what) {
  uint64_t n = in.Count(kMaxNames, what);
  for (uint64_t i = 0; i < n; ++i) {
    std::string name = NameAt(in, names);
    uint8_t v = in.U8(what);
    // The three state bits (held, down, up) add up to 7 at most.
    if (v > 7) throw Damaged(std::string("bad state bits in ") + what);
    if (v)
      into[name] = v;
    else
      into.erase(name);
  }
}

// One frame over `state` (the frame before it).
void DecodeFrame(In& in, InputFrame& state, std::vector<std::string>& names) {
  // Events and text belong to one frame, so they go even when their sections are absent;
  // everything else in `state` carries over until a section changes it.
  state.pointerEvents.clear();
  state.text.clear();
  const uint8_t parts = in.U8("a frame");
  if (parts & kDt) {
    state.dt = in.F32("a frame time");
    // Rejects NaN, infinity and negative times before they can reach the game's clock.
    if (!std::isfinite(state.dt) || state.dt < 0) throw Damaged("a frame time that is not a time");
  }
  if (parts & kButtons) ReadChanges(in, state.buttons, names, "the buttons");
  if (parts & kAxes) {
    uint64_t n = in.Count(kMaxNames, "the axes");
    for (uint64_t i = 0; i < n; ++i) {
      std::string name = NameAt(in, names);
      std::array<float, 2> v{in.F32("an axis"), in.F32("an axis")};  // braces read in order
      // Tests bits as Capture does, so an axis at -0.0 stays in the map instead of being taken for
      // a removal.
      if (Bits(v[0]) == 0 && Bits(v[1]) == 0)
        state.axes.erase(name);
      else
        state.axes[name] = v;
    }
  }
  if (parts & kKeys) ReadChanges(in, state.keys, names, "the keys");
  if (parts & kPads) ReadChanges(in, state.pads, names, "the controller");
  if (parts & kPointers) {
    // One part bit covers two lists, the events and then the pointers, so both counts are present
    // even if one is 0. The pointers are a full list that replaces the old one, not a set of
    // changes.
    uint64_t n = in.Count(kMaxListed, "the pointer events");
    for (uint64_t i = 0; i < n; ++i) {
      PointerEvent e;
      uint8_t k = in.U8("a pointer event");
      // Checked before the cast, so no value outside the enum gets into a frame.
      if (k > uint8_t(PointerEvent::Kind::Cancel)) throw Damaged("a pointer event of no kind");
      e.kind = PointerEvent::Kind(k);
      e.id = int(in.Int("a pointer event"));
      e.position = in.Vec2("a pointer event");
      state.pointerEvents.push_back(e);
    }
    n = in.Count(kMaxListed, "the pointers");
    state.pointers.clear();
    for (uint64_t i = 0; i < n; ++i) {
      Touch t;
      t.fingerId = int(in.Int("a pointer"));
      t.position = in.Vec2("a pointer");
      t.deltaPosition = in.Vec2("a pointer");
      t.startPosition = in.Vec2("a pointer");
      uint8_t ph = in.U8("a pointer");
      if (ph > uint8_t(TouchPhase::Canceled)) throw Damaged("a pointer of no phase");
      t.phase = TouchPhase(ph);
      state.pointers.push_back(t);
    }
  }
  if (parts & kText) state.text = in.Bytes(kMaxText, "the text");
  if (parts & kMisc) {
    for (auto& m : state.mouse) {
      m = in.U8("the mouse");
      if (m > 7) throw Damaged("bad state bits in the mouse");
    }
    state.mousePosition = in.Vec2("the mouse");
    state.flags = in.U8("the flags");
    state.screenWidth = int(in.Count(1 << 20, "the screen"));
    state.screenHeight = int(in.Count(1 << 20, "the screen"));
    state.screenDpi = in.F32("the screen");
  }
}

}  // namespace

uint32_t Crc32(const void* data, size_t n, uint32_t crc) {
  // Entry i is byte i put through eight shift-and-xor steps. The table is built once, on the first
  // call, and then only read.
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  // Undoes the inversion at the end of the earlier call, so data fed in pieces gives the same
  // result as in one go; the default 0 starts afresh.
  crc = ~crc;
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xff] ^ (crc >> 8);
  return ~crc;
}

// ---- the frame ---------------------------------------------------------------------------

bool InputFrame::Button(const std::string& name, uint8_t bit) const {
  auto it = buttons.find(name);
  // `bit` is a mask: with several bits given, one of them being set is enough.
  return it != buttons.end() && (it->second & bit);
}
float InputFrame::Axis(const std::string& name, bool raw) const {
  auto it = axes.find(name);
  // Index 0 is the GetAxis value and index 1 the GetAxisRaw value, in the order Capture stores
  // them.
  return it == axes.end() ? 0.0f : it->second[raw ? 1 : 0];
}
bool InputFrame::Key(const std::string& key, uint8_t bit) const {
  auto it = keys.find(key);
  return it != keys.end() && (it->second & bit);
}
bool InputFrame::Pad(const std::string& part) const {
  return pads.count(part) != 0;
}

// Leaves out names whose state is zero, so the maps hold just what is active and a release shows
// up in Changes as a name that has gone.
InputFrame InputFrame::Capture(const InputSystem& in, float dt) {
  InputFrame f;
  f.dt = dt;
  for (const std::string& n : in.buttonNames()) {
    // The bits combine: a button that reports both held and down is stored as 1 | 2 = 3.
    uint8_t v = (in.GetButton(n) ? kHeld : 0) | (in.GetButtonDown(n) ? kDown : 0) |
                (in.GetButtonUp(n) ? kUp : 0);
    if (v) f.buttons[n] = v;
  }
  for (const std::string& n : in.axisNames()) {
    std::array<float, 2> v{in.GetAxis(n), in.GetAxisRaw(n)};
    if (Bits(v[0]) || Bits(v[1])) f.axes[n] = v;
  }
  for (const std::string& k : in.keyNames()) {
    uint8_t v =
        (in.GetKey(k) ? kHeld : 0) | (in.GetKeyDown(k) ? kDown : 0) | (in.GetKeyUp(k) ? kUp : 0);
    if (v) f.keys[k] = v;
  }
  // Controller parts carry the held bit only; Pad asks merely whether the name is present.
  for (const std::string& p : in.controllerPartsHeld()) f.pads[p] = kHeld;
  for (int b = 0; b < 3; ++b)
    f.mouse[b] =
        uint8_t((in.GetMouseButton(b) ? kHeld : 0) | (in.GetMouseButtonDown(b) ? kDown : 0) |
                (in.GetMouseButtonUp(b) ? kUp : 0));
  f.mousePosition = in.mousePosition();
  f.pointerEvents = in.pointerEvents();
  f.pointers = in.pointers();
  f.text = in.inputString();
  f.flags = uint8_t((in.anyKey() ? kAnyKey : 0) | (in.anyKeyDown() ? kAnyKeyDown : 0) |
                    (in.paused() ? kPaused : 0) | (in.focused() ? kFocused : 0));
  f.screenWidth = in.screenWidth();
  f.screenHeight = in.screenHeight();
  f.screenDpi = in.screenDpi();
  return f;
}

// ---- writer ------------------------------------------------------------------------------

RecordWriter::~RecordWriter() {
  // Reached with a file still open when Finish did not run. Such a recording has no trailer, and
  // the reader refuses it as cut off.
  if (file_) std::fclose(file_);
}

bool RecordWriter::Open(const std::string& path, const nlohmann::json& header, std::string& error) {
  path_ = path;
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return error = path + ": " + std::strerror(errno), false;
  std::string out(kMagic, sizeof kMagic);
  PutU32(out, kRecordVersion);
  // The `replace` handler puts U+FFFD in place of invalid UTF-8, where the default would throw,
  // for instance on an odd path in the header.
  std::string text = header.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  PutU32(out, uint32_t(text.size()));
  out += text;
  PutU32(out, Crc32(text.data(), text.size()));
  // A short write is only remembered here: Open still returns true and Finish reports the failure.
  failed_ = std::fwrite(out.data(), 1, out.size(), file_) != out.size();
  return true;
}

// Encodes the frame as its differences from `previous_`. The sections go to `body` first because
// the part byte that precedes them is known only once all have been tried.
void RecordWriter::Add(const InputFrame& f) {
  const InputFrame& p = previous_;
  std::string body;
  uint8_t parts = 0;
  // A new name gets the current size of `names_` as its number and its text is written right
  // after, which is the case NameAt recognises as "index equals size". The numbering lasts for the
  // whole recording, not for one block.
  auto name = [&](const std::string& n) {
    auto [it, added] = names_.emplace(n, uint32_t(names_.size()));
    PutVar(body, it->second);
    if (added) PutBytes(body, n);
  };
  if (Bits(f.dt) != Bits(p.dt)) {
    parts |= kDt;
    PutF32(body, f.dt);
  }
  auto sameBits = [](uint8_t a, uint8_t b) { return a == b; };
  auto bitsPart = [&](Part part, const std::map<std::string, uint8_t>& before,
                      const std::map<std::string, uint8_t>& now) {
    auto changes = Changes(before, now, sameBits);
    if (changes.empty()) return;
    parts |= part;
    PutVar(body, changes.size());
    for (const auto& [n, v] : changes) {
      name(n);
      PutU8(body, v);
    }
  };
  // The sections must be written in the order DecodeFrame reads them: the bytes carry no labels,
  // and new names are numbered as they are met.
  bitsPart(kButtons, p.buttons, f.buttons);
  if (auto changes = Changes(p.axes, f.axes, SameAxis); !changes.empty()) {
    parts |= kAxes;
    PutVar(body, changes.size());
    for (const auto& [n, v] : changes) {
      name(n);
      PutF32(body, v[0]);
      PutF32(body, v[1]);
    }
  }
  bitsPart(kKeys, p.keys, f.keys);
  bitsPart(kPads, p.pads, f.pads);
  // Events force the section even when the pointers stand still; with no events and unchanged
  // pointers, nothing is written.
  if (!f.pointerEvents.empty() || !SamePointers(p.pointers, f.pointers)) {
    parts |= kPointers;
    PutVar(body, f.pointerEvents.size());
    for (const PointerEvent& e : f.pointerEvents) {
      PutU8(body, uint8_t(e.kind));
      PutInt(body, e.id);
      PutF32(body, e.position.x);
      PutF32(body, e.position.y);
    }
    PutVar(body, f.pointers.size());
    for (const Touch& t : f.pointers) {
      PutInt(body, t.fingerId);
      for (vec2 v : {t.position, t.deltaPosition, t.startPosition}) {
        PutF32(body, v.x);
        PutF32(body, v.y);
      }
      PutU8(body, uint8_t(t.phase));
    }
  }
  if (!f.text.empty()) {
    parts |= kText;
    PutBytes(body, f.text);
  }
  // Written whole as soon as one of its fields differs, unlike the maps, which list single
  // changes.
  if (!SameMisc(p, f)) {
    parts |= kMisc;
    for (uint8_t m : f.mouse) PutU8(body, m);
    PutF32(body, f.mousePosition.x);
    PutF32(body, f.mousePosition.y);
    PutU8(body, f.flags);
    // A negative size cast to unsigned would be enormous, and the reader's limit would refuse the
    // frame.
    PutVar(body, uint64_t(std::max(0, f.screenWidth)));
    PutVar(body, uint64_t(std::max(0, f.screenHeight)));
    PutF32(body, f.screenDpi);
  }
  PutU8(block_, parts);
  block_ += body;
  // Keeps the state that DecodeFrame will hold at this point, so the next difference starts from
  // the same frame on both sides.
  previous_ = f;
  previous_.pointerEvents.clear();
  previous_.text.clear();
  ++blockFrames_;
  ++frames_;
}

void RecordWriter::CloseBlock(uint64_t checksum) {
  // Finish calls this even when EndFrame has just closed a full block; returning here avoids a
  // block of no frames, which the reader rejects.
  if (!blockFrames_) return;
  std::string payload;
  PutVar(payload, blockFrames_);
  payload += block_;
  // Always eight bytes and last, so the reader can find it by counting back from the block's end
  // without decoding the frames.
  PutU64(payload, checksum);
  std::string rec = Framed(kBlockTag, payload);
  if (file_ && std::fwrite(rec.data(), 1, rec.size(), file_) != rec.size()) failed_ = true;
  // `names_` and `previous_` are kept on purpose: the next block goes on from them.
  block_.clear();
  blockFrames_ = 0;
}

bool RecordWriter::Finish(const nlohmann::json& trailer, uint64_t finalChecksum,
                          std::string& error) {
  if (!file_) return error = path_ + ": not open", false;
  CloseBlock(finalChecksum);
  nlohmann::json t = trailer;
  // Replaces a "frames" entry the caller may have set; Parse compares this number with the frames
  // it counted.
  t["frames"] = frames_;
  std::string rec =
      Framed(kEndTag, t.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  if (std::fwrite(rec.data(), 1, rec.size(), file_) != rec.size()) failed_ = true;
  if (std::fflush(file_) != 0) failed_ = true;
  // Saved before fclose, which may change errno.
  const int saved = errno;
  if (std::fclose(file_) != 0) failed_ = true;
  // Keeps the destructor from closing the file again and makes a second Finish answer "not open".
  file_ = nullptr;
  if (failed_)
    return error = path_ + ": could not be written (" + std::strerror(saved) + ")", false;
  return true;
}

// ---- reader ------------------------------------------------------------------------------

bool RecordReader::Open(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return error = path + ": cannot be read", false;
  in.seekg(0, std::ios::end);
  const auto size = in.tellg();
  // tellg gives -1 on failure, so the sign is tested before the cast. The limit is checked before
  // the whole file is brought into memory.
  if (size < 0 || size_t(size) > kMaxFileBytes)
    return error = path + ": not a recording (larger than 1 GiB)", false;
  in.seekg(0);
  std::string bytes(size_t(size), '\0');
  in.read(bytes.data(), size);
  if (!in) return error = path + ": cannot be read", false;
  if (!Parse(std::move(bytes), error)) return error = path + ": " + error, false;
  return true;
}

// Checks everything before the first frame plays: mark, version, header, each block's CRC, the
// trailer's frame count, and last a trial decode of all frames. Blocks are remembered as offsets,
// so `bytes_` has to stay unchanged while frames are read.
bool RecordReader::Parse(std::string bytes, std::string& error) {
  bytes_ = std::move(bytes);
  try {
    In in{bytes_, 0, bytes_.size()};
    if (bytes_.size() < sizeof kMagic || std::memcmp(bytes_.data(), kMagic, sizeof kMagic) != 0)
      throw Damaged("not an input recording (no recording mark at its start)");
    in.at = sizeof kMagic;
    const uint32_t version = in.U32("the header");
    if (version != kRecordVersion)
      throw Damaged("a recording of format version " + std::to_string(version) +
                    "; this build reads version " + std::to_string(kRecordVersion));
    const uint32_t len = in.U32("the header");
    if (len > kMaxHeaderBytes) throw Damaged("a header longer than 16 MiB");
    in.Need(len, "the header");
    std::string text = bytes_.substr(in.at, len);
    in.at += len;
    if (in.U32("the header") != Crc32(text.data(), text.size()))
      throw Damaged("a damaged header (its checksum does not match)");
    // With exceptions turned off, bad JSON yields a discarded value, which is not an object and so
    // fails the next test.
    header_ = nlohmann::json::parse(text, nullptr, false);
    if (!header_.is_object()) throw Damaged("a header that is not a JSON object");
    bool ended = false;
    while (in.at < in.end) {
      if (ended) throw Damaged("bytes after the trailer");
      const char tag = char(in.U8("a block"));
      if (tag != kBlockTag && tag != kEndTag) throw Damaged("an unknown block");
      const uint32_t n = in.U32("a block");
      if (n > kMaxBlockBytes) throw Damaged("a block longer than 16 MiB");
      in.Need(n, tag == kEndTag ? "the trailer" : "a block");
      const size_t start = in.at;
      in.at += n;
      const uint32_t crc = in.U32(tag == kEndTag ? "the trailer" : "a block");
      // The payload is interpreted only after its CRC matches.
      if (crc != Crc32(bytes_.data() + start, n))
        throw Damaged(tag == kEndTag ? std::string("a damaged trailer")
                                     : "a damaged block after frame " + std::to_string(frames_));
      if (tag == kEndTag) {
        trailer_ = nlohmann::json::parse(bytes_.substr(start, n), nullptr, false);
        if (!trailer_.is_object() || !trailer_.contains("frames") || trailer_["frames"] != frames_)
          throw Damaged("a trailer that does not match its frames");
        ended = true;
        continue;
      }
      In block{bytes_, start, start + n};
      const uint64_t count = block.Var("a block");
      if (count == 0 || count > uint64_t(kFramesPerBlock)) throw Damaged("a block of no frames");
      if (frames_ + count > kMaxFrames) throw Damaged("more than 10^9 frames");
      // The order counts: n < 8 is ruled out first because `start + n - 8` would otherwise fall
      // before the payload. The second test keeps the frame count from running into the checksum.
      if (n < 8 || block.at > start + n - 8) throw Damaged("a block too short for its checksum");
      // The range leaves out the count in front and the checksum behind, so it holds frame bytes
      // only.
      blocks_.emplace_back(block.at, start + n - 8);
      blockFrames_.push_back(uint32_t(count));
      frames_ += count;
      // Keyed by the running total: blocks of 60, 60 and 5 frames give checkpoints at 60, 120 and
      // 125.
      checkpoints_[frames_] = In{bytes_, start + n - 8, start + n}.U64("a block");
    }
    if (!ended) throw Damaged("cut off after frame " + std::to_string(frames_) + " (no trailer)");
    // Sound CRCs do not prove that the frames make sense, so every one is decoded once before
    // playing.
    if (!DecodeAll(error)) return false;
  } catch (const Damaged& e) {
    error = e.what();
    return false;
  }
  // Rewinds to the first frame with an empty state and name list, the same start the writer had.
  block_ = 0;
  at_ = blocks_.empty() ? 0 : blocks_[0].first;
  inBlock_ = 0;
  played_ = 0;
  state_ = InputFrame{};
  names_.clear();
  return true;
}

bool RecordReader::DecodeAll(std::string& error) {
  // Both live outside the block loop because a block builds on the frames and names of those
  // before it. Being locals, they leave the state used by Next untouched.
  InputFrame state;
  std::vector<std::string> names;
  uint64_t frame = 0;
  for (size_t b = 0; b < blocks_.size(); ++b) {
    In in{bytes_, blocks_[b].first, blocks_[b].second};
    for (uint32_t i = 0; i < blockFrames_[b]; ++i, ++frame) {
      try {
        DecodeFrame(in, state, names);
      } catch (const Damaged& e) {
        error = "frame " + std::to_string(frame + 1) + " is damaged: " + e.what();
        return false;
      }
    }
    // Leftover bytes mean the block's frame count and its contents disagree.
    if (in.at != in.end) {
      error = "a block ending at frame " + std::to_string(frame) + " holds bytes past its frames";
      return false;
    }
  }
  return true;
}

bool RecordReader::Next(InputFrame& frame) {
  // Moves on once the current block is used up. Parse refuses empty blocks, so this steps over one
  // block at a time.
  while (block_ < blocks_.size() && inBlock_ >= blockFrames_[block_]) {
    ++block_;
    inBlock_ = 0;
    if (block_ < blocks_.size()) at_ = blocks_[block_].first;
  }
  if (block_ >= blocks_.size()) return false;
  In in{bytes_, at_, blocks_[block_].second};
  try {
    DecodeFrame(in, state_, names_);  // checked once already, when the file was read
  } catch (const Damaged&) {
    return false;
  }
  // The cursor is a local, so its position is saved for the next call; a frame that fails to
  // decode leaves `at_` where it was.
  at_ = in.at;
  ++inBlock_;
  ++played_;
  frame = state_;
  return true;
}

// ---- recorder and replay -------------------------------------------------------------------

void InputRecorder::BeginFrame() {
  // Uses the time last given to NoteFrameTime, so the backend has to ask for the frame time before
  // the world starts the frame.
  if (auto* in = world_.GetSystem<InputSystem>()) writer_.Add(InputFrame::Capture(*in, dt_));
}

void InputRecorder::EndFrame() {
  // Asks for the checksum only when a block is full, not after each frame; with no callback set, 0
  // is stored.
  if (writer_.BlockFull()) writer_.CloseBlock(checksum ? checksum() : 0);
}

float RecordingBackend::NextFrameTime() {
  float dt = inner_->NextFrameTime();
  recorder_.NoteFrameTime(dt);
  return dt;
}

ReplayBackend::~ReplayBackend() {
  // The input system was given the address of `frame_`, which dies with this object, so it has to
  // let go first. The world must therefore outlive the backend.
  if (auto* in = world_.GetSystem<InputSystem>()) in->SetReplayFrame(nullptr);
}

bool ReplayBackend::PumpEvents() {
  // Closing the window ends a replay early; a headless one runs until every frame has been played.
  if (inner_ && !inner_->PumpEvents()) return false;
  return reader_.played() < reader_.frames();
}

float ReplayBackend::NextFrameTime() {
  if (inner_) inner_->NextFrameTime();  // paces a window; the recorded time is what counts
  auto* in = world_.GetSystem<InputSystem>();
  // Next runs before `in` is tested, so a frame is used up even when the world has no input
  // system.
  if (!reader_.Next(frame_) || !in) return 0;
  in->SetScreenSize(frame_.screenWidth, frame_.screenHeight, frame_.screenDpi);
  // The address is the same each time; Next rewrites `frame_` in place.
  in->SetReplayFrame(&frame_);
  return frame_.dt;
}

void ReplayBackend::Present() {
  if (inner_) inner_->Present();
  auto it = reader_.checkpoints().find(reader_.played());
  // `played()` matches a key only on a frame that ended a block, so other frames cost one map
  // lookup.
  if (it == reader_.checkpoints().end() || !checksum) return;
  ++checked_;
  // Keeps the first mismatch only; later checkpoints still count in `checked_` but are no longer
  // compared. Keys start at 1 or more, which leaves 0 free to mean "none".
  if (!divergedAt_ && checksum() != it->second) divergedAt_ = reader_.played();
}

}  // namespace eng::input
