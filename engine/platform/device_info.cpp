/*
 * Builds a snapshot of the machine from Linux's /proc, /sys and /etc files and a few system calls.
 * What those cannot tell, the live GL context and the screen, is pushed in through the setters,
 * kept in one mutex-guarded Reported and merged in by QueryDeviceInfo. The parsers in
 * device_detail take text or a folder as arguments, so they do not depend on the real system
 * paths. A source that cannot be read does not fail the query: its field falls back to another
 * source, 0 or "unknown".
 */
#include "engine/platform/device_info.hpp"

#include <spdlog/spdlog.h>
#if defined(__ANDROID__)
#include <SDL2/SDL_cpuinfo.h>
#endif
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>
#include <optional>
#include <sstream>

namespace eng {
namespace {

// Last values handed in by the setters. An empty gpu means no GL context; zero sizes mean no
// screen was reported yet.
struct Reported {
  std::mutex mutex;
  std::optional<GraphicsInfo> gpu;
  int width = 0, height = 0;
  float dpi = 0;
};

Reported& R() {
  static Reported r;
  return r;
}

// A missing or unreadable file gives an empty string, which callers treat like an empty file.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Trim(std::string s) {
  const char* ws = " \t\r\n";
  const auto b = s.find_first_not_of(ws);
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// "Key<spaces/tabs>: value" lines as /proc files write them.
bool Field(const std::string& line, const std::string& key, std::string* value) {
  const auto colon = line.find(':');
  // The whole key must match, so "model" does not pick up "model name". Only the first colon
  // splits, and the value may contain more.
  if (colon == std::string::npos || Trim(line.substr(0, colon)) != key) return false;
  *value = Trim(line.substr(colon + 1));
  return true;
}

std::string OsRelease() {
  std::istringstream in(ReadFile("/etc/os-release"));
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
    std::string v = line.substr(12);
    // Drops the first and last character when the value starts with a quote; escapes inside stay
    // as written.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'')) v = v.substr(1, v.size() - 2);
    return v;
  }
  return "";
}

// ---- SHA-256 (FIPS 180-4) ----
constexpr std::array<uint32_t, 64> kK = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must be 1 to 31, as a shift by 32 is undefined; the calls here use 2 to 25.
constexpr uint32_t Rotr(uint32_t x, int n) {
  return (x >> n) | (x << (32 - n));
}

std::array<uint8_t, 32> Sha256(const std::string& data) {
  std::array<uint32_t, 8> h = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                               0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::string msg = data;
  const uint64_t bits = static_cast<uint64_t>(data.size()) * 8;
  // Pads to whole 64-byte blocks: one 0x80 byte, zeros up to 56 modulo 64, then the bit count in 8
  // big-endian bytes. 3 bytes of data fill one block, but 56 bytes need two, since the count no
  // longer fits in the first.
  msg.push_back(static_cast<char>(0x80));
  while (msg.size() % 64 != 56) msg.push_back('\0');
  for (int i = 7; i >= 0; --i) msg.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));

  for (size_t block = 0; block < msg.size(); block += 64) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
      w[i] = 0;
      // Words are big-endian. The uint8_t cast matters where char is signed: a byte from 0x80 up
      // would otherwise set all the higher bits.
      for (int b = 0; b < 4; ++b)
        w[i] = (w[i] << 8) | static_cast<uint8_t>(msg[block + static_cast<size_t>(i * 4 + b)]);
    }
    for (int i = 16; i < 64; ++i) {
      const uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    // v[0] to v[7] are the standard's a to h. They start from the running hash and are added back
    // to it after the rounds, which chains each block to the one before.
    auto v = h;
    for (int i = 0; i < 64; ++i) {
      const uint32_t s1 = Rotr(v[4], 6) ^ Rotr(v[4], 11) ^ Rotr(v[4], 25);
      const uint32_t ch = (v[4] & v[5]) ^ (~v[4] & v[6]);
      const uint32_t t1 = v[7] + s1 + ch + kK[static_cast<size_t>(i)] + w[i];
      const uint32_t s0 = Rotr(v[0], 2) ^ Rotr(v[0], 13) ^ Rotr(v[0], 22);
      const uint32_t maj = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
      const uint32_t t2 = s0 + maj;
      // The right-hand side is built completely from the old v before it is assigned, so no value
      // is overwritten while still needed.
      v = {t1 + t2, v[0], v[1], v[2], v[3] + t1, v[4], v[5], v[6]};
    }
    for (size_t i = 0; i < 8; ++i) h[i] += v[i];
  }
  std::array<uint8_t, 32> out{};
  for (size_t i = 0; i < 8; ++i)
    for (size_t b = 0; b < 4; ++b) out[i * 4 + b] = static_cast<uint8_t>(h[i] >> (24 - 8 * b));
  return out;
}

std::string Hex(const std::array<uint8_t, 32>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (uint8_t b : bytes) {
    s.push_back(digits[b >> 4]);
    s.push_back(digits[b & 15]);
  }
  return s;
}

}  // namespace

namespace device_detail {

// Takes the kB figure and ignores the unit after it, as from_chars stops at the space: "16384000
// kB" gives 16000. 0 means not found or not readable.
int MemTotalMB(const std::string& meminfo) {
  std::istringstream in(meminfo);
  std::string value;
  for (std::string line; std::getline(in, line);) {
    if (!Field(line, "MemTotal", &value)) continue;
    long long kb = 0;
    const auto res = std::from_chars(value.data(), value.data() + value.size(), kb);
    if (res.ec != std::errc() || kb < 0) return 0;
    return static_cast<int>(kb / 1024);
  }
  return 0;
}

Cpu ParseCpuInfo(const std::string& cpuinfo) {
  Cpu cpu;
  std::string hardware, value;
  std::istringstream in(cpuinfo);
  for (std::string line; std::getline(in, line);) {
    // The file repeats its block for each core; the emptiness checks keep the first value found.
    if (cpu.model.empty() && Field(line, "model name", &value)) cpu.model = value;
    // ARM kernels name the chip in "Hardware" or "Processor" instead.
    if (hardware.empty() && (Field(line, "Hardware", &value) || Field(line, "Processor", &value)))
      hardware = value;
    if (cpu.mhz == 0 && Field(line, "cpu MHz", &value)) {
      double mhz = 0;
      const auto res = std::from_chars(value.data(), value.data() + value.size(), mhz);
      // The bounds also refuse "nan" and "inf", which from_chars accepts, and keep the rounded
      // value within int.
      if (res.ec == std::errc() && mhz > 0 && mhz < 1e6)
        cpu.mhz = static_cast<int>(std::lround(mhz));
    }
  }
  // Decided only after the last line, because "Hardware" may come after the blocks of the cores.
  if (cpu.model.empty()) cpu.model = hardware;
  return cpu;
}

std::string Sha256Hex(const std::string& data) {
  return Hex(Sha256(data));
}

std::string HmacSha256Hex(const std::string& key, const std::string& message) {
  std::string k = key;
  // HMAC works on a key of exactly one 64-byte hash block: a longer one is replaced by its 32-byte
  // digest, then zeros fill the rest.
  if (k.size() > 64) {
    const auto digest = Sha256(k);
    k.assign(digest.begin(), digest.end());
  }
  k.resize(64, '\0');
  std::string inner(64, '\0'), outer(64, '\0');
  for (size_t i = 0; i < 64; ++i) {
    inner[i] = static_cast<char>(k[i] ^ 0x36);
    outer[i] = static_cast<char>(k[i] ^ 0x5c);
  }
  const auto innerHash = Sha256(inner + message);
  // The outer hash takes the 32 raw bytes of the inner digest, not its hex text.
  return Hex(Sha256(outer + std::string(innerHash.begin(), innerHash.end())));
}

// Keyed with the application's identifier, so the result is stable on one machine without showing
// the machine id itself. Trimming keeps the file's final newline out of the hash. Machines without
// an id all share "unknown".
std::string DeviceIdFromMachineId(const std::string& machineId) {
  const std::string id = Trim(machineId);
  if (id.empty()) return "unknown";
  return HmacSha256Hex("com.strikeline.game", id);
}

DrmCard ReadDrmCard(const std::filesystem::path& deviceDir) {
  // Both files hold one number: the id in hex ("0x1234"), the VRAM size in bytes.
  auto number = [&](const char* file, int base) -> long long {
    const std::string text = Trim(ReadFile(deviceDir / file));
    if (text.empty()) return 0;
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an old error would spoil a good
    // number.
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, base);
    // The whole text must be a positive number; trailing characters, overflow and negative values
    // all count as 0, the same as a missing file.
    return errno == 0 && *end == '\0' && v > 0 ? v : 0;
  };
  DrmCard card;
  const long long id = number("device", 16);
  // Device ids have 16 bits: "0x1234" gives 4660, and anything above 0xffff is dropped, not cut
  // down.
  card.deviceId = id <= 0xffff ? static_cast<int>(id) : 0;
  // Bytes to MB, so 8589934592 becomes 8192; the clamp comes before the cast to int.
  card.vramMB = static_cast<int>(std::min<long long>(number("mem_info_vram_total", 10) >> 20,
                                                     std::numeric_limits<int>::max()));
  return card;
}

// live is null without a GL context. Each "Unknown" text is empty exactly when its number is above
// 0, and otherwise says why it is missing.
void FillGraphics(DeviceInfo& d, const GraphicsInfo* live, const DrmCard& card) {
  d.graphicsDeviceID = card.deviceId;
  d.graphicsDeviceName = live ? live->name : "unknown";
  d.graphicsDeviceVendor = live ? live->vendor : "unknown";
  d.graphicsDeviceVersion = live ? live->version : "unknown";
  d.graphicsDeviceType = !live ? "Null" : live->es ? "OpenGLES3" : "OpenGLCore";

  d.maxTextureSize = live ? std::max(0, live->maxTextureSize) : 0;
  d.maxTextureSizeUnknown = d.maxTextureSize > 0 ? ""
                            : live               ? "the GL driver did not tell"
                                                 : "no GL context";

  // The driver's own figure wins; the DRM card's is used when the driver gives none or there is no
  // context.
  d.graphicsMemoryMB = live && live->memoryMB > 0 ? live->memoryMB : card.vramMB;
  d.graphicsMemoryUnknown = d.graphicsMemoryMB > 0 ? ""
                            : live                 ? "neither the GL driver nor the DRM card tells"
                                   : "no GL context, and the DRM card shows no VRAM size";
}

}  // namespace device_detail

DeviceInfo QueryDeviceInfo() {
  DeviceInfo d;
  utsname u{};
  const bool haveUname = uname(&u) == 0;
  const std::string machine = haveUname ? u.machine : "unknown";

  const std::string product = Trim(ReadFile("/sys/devices/virtual/dmi/id/product_name"));
  // Boards without DMI tables have no product name, so the architecture from uname takes its
  // place.
  d.model = product.empty() ? machine : product;

  const std::string kernel =
      haveUname ? std::string(u.sysname) + " " + u.release : std::string("unknown");
  const std::string distro = OsRelease();
  d.operatingSystem = distro.empty() ? kernel : distro + " (" + kernel + ")";

  const auto cpu = device_detail::ParseCpuInfo(ReadFile("/proc/cpuinfo"));
  d.processorType = cpu.model.empty() ? machine : cpu.model;
  d.processorFrequencyMHz = cpu.mhz;
  // Many ARM kernels give no "cpu MHz". The cpufreq file holds kHz: 1800000 gives 1800.
  if (d.processorFrequencyMHz == 0) {
    const std::string khz = Trim(ReadFile("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"));
    long v = 0;
    if (std::from_chars(khz.data(), khz.data() + khz.size(), v).ec == std::errc())
      d.processorFrequencyMHz = static_cast<int>(v / 1000);
  }
  // sysconf returns -1 on failure, which becomes one processor.
  d.processorCount = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));

  d.systemMemoryMB = device_detail::MemTotalMB(ReadFile("/proc/meminfo"));
#if defined(__ANDROID__)
  // Where a vendor policy hides /proc/meminfo from apps, SDL asks the system instead.
  if (d.systemMemoryMB <= 0) d.systemMemoryMB = SDL_GetSystemRAM();
#endif
  if (const char* fake = std::getenv("STRIKELINE_FAKE_MEMORY_MB"); fake && *fake) {
    int mb = 0;
    const char* end = fake + std::strlen(fake);
    const auto res = std::from_chars(fake, end, mb);
    // The number must fill the whole variable: "4096" and "0" are taken, "4096MB" is refused and
    // the measured value stays.
    if (res.ec == std::errc() && res.ptr == end && mb >= 0)
      d.systemMemoryMB = mb;
    else
      spdlog::warn("ignoring STRIKELINE_FAKE_MEMORY_MB='{}': not a number of MB", fake);
  }

  std::string machineId = ReadFile("/etc/machine-id");
  if (Trim(machineId).empty()) machineId = ReadFile("/var/lib/dbus/machine-id");
  d.deviceUniqueIdentifier = device_detail::DeviceIdFromMachineId(machineId);

  // A cut-off name may come back without a terminator; the last byte is never handed out and stays
  // zero.
  char host[256] = {};
  d.deviceName = gethostname(host, sizeof host - 1) == 0 && host[0] ? host : "unknown";

  // The card's files are read before locking, so slow reads do not hold up the setters.
  const auto card = device_detail::ReadDrmCard("/sys/class/drm/card0/device");
  auto& r = R();
  std::lock_guard lock(r.mutex);
  // The pointer into r.gpu is only used under the lock, so ClearGraphicsInfo cannot empty it
  // halfway.
  device_detail::FillGraphics(d, r.gpu ? &*r.gpu : nullptr, card);
  d.screenWidth = r.width;
  d.screenHeight = r.height;
  d.screenDpi = r.dpi;
  return d;
}

void SetGraphicsInfo(const GraphicsInfo& info) {
  auto& r = R();
  std::lock_guard lock(r.mutex);
  r.gpu = info;
}

void ClearGraphicsInfo() {
  auto& r = R();
  std::lock_guard lock(r.mutex);
  r.gpu.reset();
}

void SetScreenInfo(int width, int height, float dpi) {
  auto& r = R();
  std::lock_guard lock(r.mutex);
  r.width = width;
  r.height = height;
  r.dpi = dpi;
}

}  // namespace eng
