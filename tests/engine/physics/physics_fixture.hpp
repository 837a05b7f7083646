// A world with a physics system and helpers to build small scenes in code.
#pragma once

#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/physics_system.hpp"

namespace physics_test {

using eng::GameObject;
using eng::vec3;

// Counts warnings and errors while a test runs.
class CountingSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  // Message texts only, without level or time, in the order they were logged.
  std::vector<std::string> lines;

 protected:
  // The base class calls this with its mutex held, so the list needs no lock of its own here. The
  // payload is only a view, so its characters are copied into a string.
  void sink_it_(const spdlog::details::log_msg& msg) override {
    if (msg.level >= spdlog::level::warn)
      lines.emplace_back(msg.payload.data(), msg.payload.size());
  }
  void flush_() override {}
};

class PhysicsWorld : public ::testing::Test {
 protected:
  eng::World world;
  // The world owns the system; this pointer is borrowed and stays usable only as long as the world
  // does.
  eng::PhysicsSystem* phys = nullptr;
  std::shared_ptr<CountingSink> sink = std::make_shared<CountingSink>();

  PhysicsWorld() {
    phys = world.AddSystem(std::make_unique<eng::PhysicsSystem>(world));
    // The default logger is shared by the whole process, so the destructor has to take this sink
    // out again. Otherwise sinks would pile up and keep collecting lines from later tests.
    spdlog::default_logger()->sinks().push_back(sink);
  }
  ~PhysicsWorld() override {
    auto& sinks = spdlog::default_logger()->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
  }

  GameObject* Object(const std::string& name, vec3 pos, int layer = 0) {
    GameObject* go = world.CreateObject(name);
    go->layer = layer;
    go->transform().setPosition(pos);
    return go;
  }
  // The size is the full edge length: vec3(2) at the origin spans -1 to 1 on every axis.
  eng::BoxCollider* Box(const std::string& name, vec3 pos, vec3 size = vec3(1), int layer = 0,
                        bool trigger = false) {
    GameObject* go = Object(name, pos, layer);
    auto* b = go->AddComponent<eng::BoxCollider>();
    b->size = size;
    b->isTrigger = trigger;
    // Settings made after AddComponent reach the world on the next sync.
    phys->SyncTransforms();
    return b;
  }
  eng::Rigidbody* Body(GameObject* go, bool kinematic = false, bool gravity = true) {
    auto* rb = go->AddComponent<eng::Rigidbody>();
    rb->isKinematic = kinematic;
    rb->useGravity = gravity;
    // The flags above were set after the body was added, so they need this sync as well.
    phys->SyncTransforms();
    return rb;
  }
  // One fixed step per frame.
  void Step(int n = 1) {
    // Each frame lasts exactly one fixed step, so StepNo() grows by n and tests can count in
    // steps.
    for (int i = 0; i < n; ++i) world.Frame(world.time().fixedDeltaTime);
  }
  uint64_t StepNo() const { return world.time().fixedStepCount; }
};

}  // namespace physics_test
