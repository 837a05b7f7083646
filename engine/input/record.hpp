// Recording what the input service hands the game, frame by frame, and playing it back
// (`strikeline --record FILE`, `strikeline replay FILE`; the file: docs/input-record.md).
//
// The recorder is a system added after every other one, so it captures each frame once every
// source (devices, the script, on-screen controls, the autoplayer) has had its say, and its
// backend wrapper notes the frame time the loop hands World::Frame. A replay answers every
// read of the input service from the recorded frame (InputSystem::SetReplayFrame): the
// sources may still run, but nothing they do is heard, so the recording is the only input.
//
// Each block of 60 frames ends with a checksum of the world that the app computes; a replay
// compares them as it goes, so the first block that differs says where a run went its own way.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/module.hpp"
#include "engine/input/input_system.hpp"

namespace eng::input {

// Everything the input service answered in one frame.
struct InputFrame {
  enum StateBit : uint8_t { kHeld = 1, kDown = 2, kUp = 4 };
  enum Flags : uint8_t { kAnyKey = 1, kAnyKeyDown = 2, kPaused = 4, kFocused = 8 };

  float dt = 0;                                      // the unscaled seconds of the frame
  std::map<std::string, uint8_t> buttons;            // named buttons; absent reads as 0
  std::map<std::string, std::array<float, 2>> axes;  // {GetAxis, GetAxisRaw}
  std::map<std::string, uint8_t> keys;
  std::map<std::string, uint8_t> pads;  // controller parts held on any controller
  std::array<uint8_t, 3> mouse{};
  vec2 mousePosition{0, 0};
  std::vector<PointerEvent> pointerEvents;
  std::vector<Touch> pointers;
  std::string text;
  uint8_t flags = kFocused;
  int screenWidth = 1280, screenHeight = 720;
  float screenDpi = 96;

  bool Button(const std::string& name, uint8_t bit) const;
  float Axis(const std::string& name, bool raw) const;
  bool Key(const std::string& key, uint8_t bit) const;
  bool Pad(const std::string& part) const;

  // What `in` answers now, for every name it knows.
  static InputFrame Capture(const InputSystem& in, float dt);
};

// [limit: a file of at most 1 GiB, a header of at most 16 MiB, 4096 distinct names of at most
// 256 bytes, 1024 pointer events or pointers and 64 KiB of text in a frame, 10^9 frames;
// anything past them is refused as damaged]
inline constexpr uint32_t kRecordVersion = 1;
inline constexpr int kFramesPerBlock = 60;

// Writes a recording as the frames come.
class RecordWriter {
 public:
  // `header` is the app's own object (seed, scene, options); false with `error` when the
  // file cannot be created.
  bool Open(const std::string& path, const nlohmann::json& header, std::string& error);
  // One frame, as it starts.
  void Add(const InputFrame& frame);
  // After a frame: a block of 60 is closed with the world's checksum of now.
  bool BlockFull() const { return blockFrames_ >= kFramesPerBlock; }
  void CloseBlock(uint64_t checksum);
  // The last block (with the checksum after the last frame) and the trailer; false when
  // anything could not be written.
  bool Finish(const nlohmann::json& trailer, uint64_t finalChecksum, std::string& error);
  uint64_t frames() const { return frames_; }
  bool open() const { return file_ != nullptr; }
  ~RecordWriter();

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  std::string block_;
  uint32_t blockFrames_ = 0;
  uint64_t frames_ = 0;
  bool failed_ = false;
  InputFrame previous_;
  std::map<std::string, uint32_t> names_;
};

// A whole recording, checked when it is read: a wrong version, a damaged or cut-off file is
// refused with one line saying what is wrong, before anything plays.
class RecordReader {
 public:
  bool Open(const std::string& path, std::string& error);
  bool Parse(std::string bytes, std::string& error);
  const nlohmann::json& header() const { return header_; }
  const nlohmann::json& trailer() const { return trailer_; }
  uint64_t frames() const { return frames_; }
  // The world checksum after frame N (1-based), at each block's end.
  const std::map<uint64_t, uint64_t>& checkpoints() const { return checkpoints_; }
  // Decodes the frames in order; false after the last.
  bool Next(InputFrame& frame);
  uint64_t played() const { return played_; }

 private:
  bool DecodeAll(std::string& error);
  std::string bytes_;
  nlohmann::json header_, trailer_;
  uint64_t frames_ = 0;
  std::map<uint64_t, uint64_t> checkpoints_;
  // Where the blocks' frame bytes lie, in order; decoding state carries across them.
  std::vector<std::pair<size_t, size_t>> blocks_;
  std::vector<uint32_t> blockFrames_;
  size_t block_ = 0, at_ = 0;
  uint32_t inBlock_ = 0;
  uint64_t played_ = 0;
  InputFrame state_;
  std::vector<std::string> names_;
};

// Captures each frame after every other system's frame start: add it last. The loop's frame
// time reaches it through RecordingBackend.
class InputRecorder : public System {
 public:
  InputRecorder(World& world, RecordWriter& writer) : world_(world), writer_(writer) {}
  const char* name() const override { return "input recorder"; }
  void BeginFrame() override;
  void EndFrame() override;
  void NoteFrameTime(float dt) { dt_ = dt; }
  // The world's state at a block's end (the app's choice of what counts).
  std::function<uint64_t()> checksum;

 private:
  World& world_;
  RecordWriter& writer_;
  float dt_ = 0;
};

class RecordingBackend : public PlatformBackend {
 public:
  RecordingBackend(std::unique_ptr<PlatformBackend> inner, InputRecorder& recorder)
      : inner_(std::move(inner)), recorder_(recorder) {}
  bool PumpEvents() override { return inner_->PumpEvents(); }
  float NextFrameTime() override;
  void Present() override { inner_->Present(); }

 private:
  std::unique_ptr<PlatformBackend> inner_;
  InputRecorder& recorder_;
};

// Plays a recording as the only input: each frame's recorded time and inputs, until the
// last; after every block it compares the world's checksum with the recorded one.
class ReplayBackend : public PlatformBackend {
 public:
  // `inner` (a window, or null headless) still shows the frames and paces them.
  ReplayBackend(World& world, RecordReader& reader, std::unique_ptr<PlatformBackend> inner)
      : world_(world), reader_(reader), inner_(std::move(inner)) {}
  ~ReplayBackend() override;
  bool PumpEvents() override;
  float NextFrameTime() override;
  void Present() override;
  std::function<uint64_t()> checksum;
  // The first frame whose checksum differed from the recording's; 0 while all agree.
  uint64_t divergedAt() const { return divergedAt_; }
  uint64_t checked() const { return checked_; }

 private:
  World& world_;
  RecordReader& reader_;
  std::unique_ptr<PlatformBackend> inner_;
  InputFrame frame_;
  uint64_t divergedAt_ = 0, checked_ = 0;
};

// CRC-32 (the zlib polynomial) of `n` bytes, continuing from `crc`.
uint32_t Crc32(const void* data, size_t n, uint32_t crc = 0);

}  // namespace eng::input
