#pragma once
// Real buffers for process calls: output buses of 32-bit channels (input buses
// likewise), wired into one ProcessData that a host passes per block.

#include <vector>

#include "pluginterfaces/vst/ivstaudioprocessor.h"

namespace lumipane::vsthost {

class ProcessBuffers {
  public:
    // One entry per bus: its channel count.
    ProcessBuffers(std::vector<int> inputChannels, std::vector<int> outputChannels, int maxSamples);
    ProcessBuffers(const ProcessBuffers&) = delete;
    ProcessBuffers& operator=(const ProcessBuffers&) = delete;

    // Fills every output sample with `value`, so a test can see what was overwritten.
    void fillOutputs(float value);
    float* output(int bus, int channel) {
        return outputSamples[size_t(bus)][size_t(channel)].data();
    }

    // ProcessData for a block of `samples` (at most maxSamples) with these lists.
    Steinberg::Vst::ProcessData& prepare(int samples, Steinberg::Vst::IEventList* events,
                                         Steinberg::Vst::IParameterChanges* changes);

  private:
    using Bus = std::vector<std::vector<float>>;
    void wire(std::vector<Bus>& samples, std::vector<std::vector<float*>>& pointers,
              std::vector<Steinberg::Vst::AudioBusBuffers>& buses);

    std::vector<Bus> inputSamples, outputSamples;
    std::vector<std::vector<float*>> inputPointers, outputPointers;
    std::vector<Steinberg::Vst::AudioBusBuffers> inputBuses, outputBuses;
    Steinberg::Vst::ProcessData data{};
    int maxSamples;
};

} // namespace lumipane::vsthost
