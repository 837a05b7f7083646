// What the game knows about the machine it runs on, for settings defaults and bug reports.
#pragma once

#include <filesystem>
#include <string>

namespace eng {

struct DeviceInfo {
  std::string model, operatingSystem, processorType, graphicsDeviceName, graphicsDeviceVendor,
      graphicsDeviceVersion, deviceUniqueIdentifier, deviceName;
  // "OpenGLES3" or "OpenGLCore" while a GL device is live, "Null" without one (headless).
  std::string graphicsDeviceType = "Null";
  int systemMemoryMB = 0, processorCount = 0, processorFrequencyMHz = 0, screenWidth = 0,
      screenHeight = 0;
  // The first DRM card's PCI device id; 0 where the system does not show one.
  int graphicsDeviceID = 0;
  // Video memory and the largest texture side. 0 means unknown, and the matching ...Unknown
  // text says why ("no GL context", ...); that text is empty whenever the value is known.
  // The memory comes from the live GL driver, else from the DRM card's VRAM size.
  int graphicsMemoryMB = 0, maxTextureSize = 0;
  std::string graphicsMemoryUnknown, maxTextureSizeUnknown;
  float screenDpi = 0;
};

// What the live GL device tells about itself.
struct GraphicsInfo {
  std::string name, vendor, version;
  bool es = true;          // an OpenGL ES context (else desktop GL)
  int maxTextureSize = 0;  // GL_MAX_TEXTURE_SIZE
  int memoryMB = 0;        // 0: the driver does not tell
};

// Reads /proc, /sys, uname, os-release and the host name each call. Beyond the DRM card's
// id and VRAM size, graphics fields stay "unknown"/0 and screen fields 0 until the renderer
// and the window report them below.
// On Android the memory size falls back to SDL_GetSystemRAM when /proc/meminfo says nothing.
// STRIKELINE_FAKE_MEMORY_MB, when set, replaces the memory size (for tests).
DeviceInfo QueryDeviceInfo();
// The renderer reports its device when it starts and clears it when it goes.
void SetGraphicsInfo(const GraphicsInfo& info);
void ClearGraphicsInfo();
void SetScreenInfo(int width, int height, float dpi);

namespace device_detail {
int MemTotalMB(const std::string& meminfo);  // 0 when absent
struct Cpu {
  std::string model;  // empty when absent
  int mhz = 0;
};
Cpu ParseCpuInfo(const std::string& cpuinfo);
std::string Sha256Hex(const std::string& data);
std::string HmacSha256Hex(const std::string& key, const std::string& message);
// The unique id: the machine id under an app-keyed hash, so it cannot be traced back to the
// raw id or matched with other programs' ids.
std::string DeviceIdFromMachineId(const std::string& machineId);
// A DRM card's sysfs device folder (/sys/class/drm/card0/device): its PCI device id and, on
// drivers that show it (amdgpu), its VRAM size; 0 where a file is missing or unreadable.
struct DrmCard {
  int deviceId = 0;
  int vramMB = 0;
};
DrmCard ReadDrmCard(const std::filesystem::path& deviceDir);
// The graphics fields of `d` from the live GL device (null: none) and the DRM card.
void FillGraphics(DeviceInfo& d, const GraphicsInfo* live, const DrmCard& card);
}  // namespace device_detail

}  // namespace eng
