// Loading a built plug-in file in a test, as a host does.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tools/plughost/PluginInstance.h"

inline std::unique_ptr<plughost::PluginInstance> loadPlugin(const std::string& path, float rate = 44100.0f,
                                                            int32 block = 512) {
    std::string error;
    auto plugin = plughost::PluginInstance::load(path, &error);
    EXPECT_TRUE(plugin) << error;
    if (!plugin) return nullptr;
    plugin->setSampleRate(rate);
    plugin->setBlockSize(block);
    plugin->resume();
    return plugin;
}
