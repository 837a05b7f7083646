// What the game knows about the machine it runs on, for settings defaults and bug reports.
#pragma once

#include <string>

namespace eng {

struct DeviceInfo {
  std::string model, operatingSystem, processorType, graphicsDeviceName, graphicsDeviceVendor,
      graphicsDeviceVersion, deviceUniqueIdentifier, deviceName;
  int systemMemoryMB = 0, processorCount = 0, processorFrequencyMHz = 0, graphicsMemoryMB = 0,
      screenWidth = 0, screenHeight = 0;
  float screenDpi = 0;
};

// Reads /proc, uname, os-release and the host name each call. Graphics fields stay
// "unknown"/0 and screen fields 0 until the window backend reports them below.
// STRIKELINE_FAKE_MEMORY_MB, when set, replaces the memory size (for tests).
DeviceInfo QueryDeviceInfo();
void SetGraphicsInfo(const std::string& name, const std::string& vendor, const std::string& version,
                     int memoryMB);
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
}  // namespace device_detail

}  // namespace eng
