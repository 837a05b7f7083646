/*
 * Checks the parsers behind the device report on fixed text, the hashes on published vectors, and
 * the assembled report against the running machine. Memory and machine id are recomputed from the
 * same system files, so those tests hold on different hosts. Graphics and screen values come from
 * process-wide setters, which the test using them clears again at its end.
 */
#include "engine/platform/device_info.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/support/test_support.hpp"

namespace eng {
namespace {

using namespace device_detail;

TEST(DeviceInfoParsing, MemTotal) {
  // kB are divided by 1024 and rounded down: 16303428 / 1024 is 15921.3, which gives 15921. A
  // missing or non-numeric entry gives 0.
  const std::pair<std::string, int> cases[] = {
      {"MemTotal:       16303428 kB\nMemFree:         1000 kB\n", 15921},
      {"MemFree: 5 kB\nMemTotal: 2048 kB\n", 2},
      {"MemFree: 5 kB\n", 0},
      {"MemTotal: lots\n", 0},
      {"", 0},
  };
  for (const auto& [text, mb] : cases) EXPECT_EQ(MemTotalMB(text), mb) << text;
}

TEST(DeviceInfoParsing, CpuModelAndFrequency) {
  // The second processor has another model and speed, so the expected values show that the first
  // entry wins.
  const std::string x86 =
      "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i7 CPU @ "
      "2.90GHz\ncpu MHz\t\t: 2904.502\n\nprocessor\t: 1\nmodel name\t: other\ncpu MHz\t: 800\n";
  // There is no "model name" here, so the model has to come from the "Hardware" line, and without
  // a "cpu MHz" line the speed is 0.
  const std::string arm =
      "processor\t: 0\nBogoMIPS\t: 38.40\nCPU implementer\t: 0x41\n\nHardware\t: Qualcomm "
      "Technologies, Inc SM8150\n";
  const std::string arm64 = "processor : 0\nmodel name : ARMv8 Processor rev 1 (v8l)\n";
  struct Case {
    std::string text, model;
    int mhz;
  };
  // The speed is rounded, not cut: 2904.502 becomes 2905.
  const Case cases[] = {
      {x86, "Intel(R) Core(TM) i7 CPU @ 2.90GHz", 2905},
      {arm, "Qualcomm Technologies, Inc SM8150", 0},
      {arm64, "ARMv8 Processor rev 1 (v8l)", 0},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    const Cpu cpu = ParseCpuInfo(c.text);
    EXPECT_EQ(cpu.model, c.model);
    EXPECT_EQ(cpu.mhz, c.mhz);
  }
}

TEST(DeviceInfoHash, KnownSha256AndHmacVectors) {
  // The inputs cover the padding cases. The 56-byte text leaves no room for the length field in
  // its 64-byte block and needs a second one, and the million bytes run through many blocks.
  const std::pair<std::string, std::string> sha[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& [in, out] : sha) EXPECT_EQ(Sha256Hex(in), out) << in.size() << " bytes";

  // RFC 4231 cases 2 and 6 (a key longer than one block).
  EXPECT_EQ(HmacSha256Hex("Jefe", "what do ya want for nothing?"),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  EXPECT_EQ(HmacSha256Hex(std::string(131, '\xaa'),
                          "Test Using Larger Than Block-Size Key - Hash Key First"),
            "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

TEST(DeviceInfoHash, DeviceIdHidesTheMachineId) {
  const std::string raw = "4f9c2b8d7e6a4b1c9d0e8f7a6b5c4d3e";
  // The trailing newline, as found when the id is read from a file, must not change the result.
  const std::string id = DeviceIdFromMachineId(raw + "\n");
  EXPECT_EQ(id, DeviceIdFromMachineId(raw));
  EXPECT_EQ(id.size(), 64u);
  EXPECT_EQ(id.find(raw), std::string::npos);
  EXPECT_NE(id, Sha256Hex(raw));  // keyed, not a plain hash anyone can recompute
  // Differs from the first id in its last digit only.
  EXPECT_NE(id, DeviceIdFromMachineId("4f9c2b8d7e6a4b1c9d0e8f7a6b5c4d3f"));
  // An id that is blank after trimming gives a fixed word instead of the hash of nothing, which
  // machines without an id would all share.
  EXPECT_EQ(DeviceIdFromMachineId(" \n"), "unknown");
}

TEST(DeviceInfo, QueryReadsTheMachine) {
  // An override left in the environment would replace the real memory size compared below.
  test::ScopedEnv fake("STRIKELINE_FAKE_MEMORY_MB", std::nullopt);
  const DeviceInfo d = QueryDeviceInfo();
  EXPECT_FALSE(d.model.empty());
  EXPECT_FALSE(d.operatingSystem.empty());
  EXPECT_FALSE(d.processorType.empty());
  EXPECT_FALSE(d.deviceName.empty());
  EXPECT_GE(d.processorCount, 1);
  EXPECT_EQ(d.systemMemoryMB, MemTotalMB(test::ReadText("/proc/meminfo")));
  EXPECT_GT(d.systemMemoryMB, 0);
  EXPECT_EQ(QueryDeviceInfo().deviceUniqueIdentifier, d.deviceUniqueIdentifier);
  const std::string machineId = test::ReadText("/etc/machine-id");
  // Some systems have no machine id file, so these checks run only where there is one.
  if (!machineId.empty()) {
    EXPECT_EQ(d.deviceUniqueIdentifier, DeviceIdFromMachineId(machineId));
    // Not even the first eight characters of the raw id may show up in the reported one.
    EXPECT_EQ(d.deviceUniqueIdentifier.find(machineId.substr(0, 8)), std::string::npos);
  }
}

TEST(DeviceInfo, FakeMemoryOverride) {
  const int real = MemTotalMB(test::ReadText("/proc/meminfo"));
  // A plain 0 counts as a valid override. Trailing text, a negative number or an empty value is
  // ignored and the real size is used.
  const std::pair<std::string, int> cases[] = {
      {"1234", 1234}, {"0", 0}, {"12x", real}, {"-5", real}, {"", real}};
  for (const auto& [value, want] : cases) {
    test::ScopedEnv fake("STRIKELINE_FAKE_MEMORY_MB", value);
    EXPECT_EQ(QueryDeviceInfo().systemMemoryMB, want) << "'" << value << "'";
  }
}

TEST(DeviceInfo, RendererAndWindowReportGraphicsAndScreen) {
  // Expects that nothing has reported graphics or a screen yet, so tests that set them must clear
  // them afterwards.
  DeviceInfo d = QueryDeviceInfo();
  EXPECT_EQ(d.graphicsDeviceName, "unknown");
  EXPECT_EQ(d.graphicsDeviceType, "Null");
  EXPECT_EQ(d.maxTextureSize, 0);
  EXPECT_EQ(d.screenWidth, 0);
  SetGraphicsInfo({"Mesa llvmpipe", "Mesa", "OpenGL ES 3.2", true, 8192, 512});
  SetScreenInfo(1920, 1080, 96.5f);
  d = QueryDeviceInfo();
  EXPECT_EQ(d.graphicsDeviceName, "Mesa llvmpipe");
  EXPECT_EQ(d.graphicsDeviceVendor, "Mesa");
  EXPECT_EQ(d.graphicsDeviceVersion, "OpenGL ES 3.2");
  EXPECT_EQ(d.graphicsDeviceType, "OpenGLES3");
  EXPECT_EQ(d.graphicsMemoryMB, 512);
  EXPECT_EQ(d.maxTextureSize, 8192);
  EXPECT_EQ(d.screenWidth, 1920);
  EXPECT_EQ(d.screenHeight, 1080);
  EXPECT_EQ(d.screenDpi, 96.5f);
  ClearGraphicsInfo();
  // Zeros bring back the state the first query saw.
  SetScreenInfo(0, 0, 0);
  d = QueryDeviceInfo();
  EXPECT_EQ(d.graphicsDeviceName, "unknown");
  EXPECT_EQ(d.graphicsDeviceType, "Null") << "the device is gone";
}

TEST(DeviceInfoParsing, DrmCard) {
  struct Case {
    const char *device, *vram;  // null: no such file
    int id, vramMB;
  };
  // The id is read as hex and the memory as bytes: 536870912 / 1048576 = 512 MB. Trailing text or
  // a negative size makes the value 0 instead of keeping the leading digits.
  const Case cases[] = {
      {"0x1638\n", "536870912\n", 0x1638, 512},
      {"0x73bf\n", nullptr, 0x73bf, 0},
      {nullptr, nullptr, 0, 0},
      {"zz\n", "-4096\n", 0, 0},
      {"0x1638 extra", "12abc", 0, 0},
  };
  for (const Case& c : cases) {
    test::ScratchDir dir;
    // A null leaves the file out, which has to read as 0 just like a malformed one.
    if (c.device) test::WriteBytes(dir / "device", c.device);
    if (c.vram) test::WriteBytes(dir / "mem_info_vram_total", c.vram);
    const DrmCard card = ReadDrmCard(dir.path());
    EXPECT_EQ(card.deviceId, c.id) << (c.device ? c.device : "(none)");
    EXPECT_EQ(card.vramMB, c.vramMB) << (c.vram ? c.vram : "(none)");
  }
  // A card folder that does not exist gives zeros as well.
  EXPECT_EQ(ReadDrmCard("/no/such/card").deviceId, 0);
}

// The live GL device wins over the DRM card; whatever stays 0 says why.
TEST(DeviceInfoParsing, GraphicsFromTheLiveDeviceAndTheCard) {
  // The last two numbers are the maximum texture size and the memory in MB. This device knows its
  // texture limit but not its memory, so the card has to supply the latter.
  const GraphicsInfo es{"llvmpipe", "Mesa", "OpenGL ES 3.2 Mesa", true, 16384, 0};
  const GraphicsInfo core{"Radeon", "AMD", "4.6 (Core Profile)", false, 16384, 2048};
  const GraphicsInfo mute{"odd", "odd", "OpenGL ES 3.0", true, 0, 0};
  struct Case {
    const GraphicsInfo* live;
    DrmCard card;
    std::string type;
    int memoryMB, maxTexture;
    // Each reason is empty exactly when its number is known.
    std::string memoryWhy, textureWhy;
  };
  // The driver's 2048 MB beats the card's 8192, and a driver reporting 0 falls back to the card's
  // 512. With no live device the card still gives the memory, but the texture limit stays 0
  // because only GL can tell it.
  const Case cases[] = {
      {nullptr,
       {0, 0},
       "Null",
       0,
       0,
       "no GL context, and the DRM card shows no VRAM size",
       "no GL context"},
      {nullptr, {0x73bf, 8192}, "Null", 8192, 0, "", "no GL context"},
      {&es, {0, 0}, "OpenGLES3", 0, 16384, "neither the GL driver nor the DRM card tells", ""},
      {&es, {0x1638, 512}, "OpenGLES3", 512, 16384, "", ""},
      {&core, {0x73bf, 8192}, "OpenGLCore", 2048, 16384, "", ""},
      {&mute,
       {0, 0},
       "OpenGLES3",
       0,
       0,
       "neither the GL driver nor the DRM card tells",
       "the GL driver did not tell"},
  };
  for (const Case& c : cases) {
    // A fresh report for each case, so no reason or number carries over from the one before.
    DeviceInfo d;
    FillGraphics(d, c.live, c.card);
    SCOPED_TRACE(c.live ? c.live->name : "headless");
    EXPECT_EQ(d.graphicsDeviceType, c.type);
    EXPECT_EQ(d.graphicsDeviceName, c.live ? c.live->name : "unknown");
    // The id is taken from the card in every case, even when a live device supplies the name.
    EXPECT_EQ(d.graphicsDeviceID, c.card.deviceId);
    EXPECT_EQ(d.graphicsMemoryMB, c.memoryMB);
    EXPECT_EQ(d.graphicsMemoryUnknown, c.memoryWhy);
    EXPECT_EQ(d.maxTextureSize, c.maxTexture);
    EXPECT_EQ(d.maxTextureSizeUnknown, c.textureWhy);
  }
}

}  // namespace
}  // namespace eng
