#pragma once
// One loaded bundle and one connected plug-in instance per test.

#include <gtest/gtest.h>

#include <memory>

#include "PluginHarness.h"

namespace lumipane::test {

class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        module = loadBundle();
        ASSERT_TRUE(module);
        harness = std::make_unique<PluginHarness>(*module);
    }
    void TearDown() override {
        harness.reset();
        module.reset();
    }

    std::unique_ptr<vsthost::LoadedModule> module;
    std::unique_ptr<PluginHarness> harness;
};

} // namespace lumipane::test
