/*
 * Owns the sample memory for a hosted plug-in's process calls and presents it in the VST 3
 * ProcessData layout. The constructor allocates zeroed channels for each bus. wire then builds a
 * pointer array per bus, plus an AudioBusBuffers entry aimed at that array. prepare fills one
 * ProcessData that points at those bus entries. Every pointer in that chain leads into the
 * object's own vectors, which is why copying is deleted.
 */
#include "ProcessBuffers.h"

#include <algorithm>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace lumipane::vsthost {

ProcessBuffers::ProcessBuffers(std::vector<int> inputChannels, std::vector<int> outputChannels,
                               int maxSamples)
    : maxSamples(maxSamples) {
    for (int channels : inputChannels)
        inputSamples.emplace_back(size_t(channels), std::vector<float>(size_t(maxSamples), 0.0f));
    for (int channels : outputChannels)
        outputSamples.emplace_back(size_t(channels), std::vector<float>(size_t(maxSamples), 0.0f));
    // The channel pointers are taken once, here. Nothing later resizes the sample vectors, so the
    // pointers stay valid for the object's life.
    wire(inputSamples, inputPointers, inputBuses);
    wire(outputSamples, outputPointers, outputBuses);
}

void ProcessBuffers::wire(std::vector<Bus>& samples, std::vector<std::vector<float*>>& pointers,
                          std::vector<AudioBusBuffers>& buses) {
    for (Bus& bus : samples) {
        std::vector<float*> channelPointers;
        for (auto& channel : bus)
            channelPointers.push_back(channel.data());
        pointers.push_back(std::move(channelPointers));
    }
    for (auto& channelPointers : pointers) {
        AudioBusBuffers buffers{};
        buffers.numChannels = int32(channelPointers.size());
        buffers.silenceFlags = 0;
        buffers.channelBuffers32 = channelPointers.data();
        buses.push_back(buffers);
    }
}

void ProcessBuffers::fillOutputs(float value) {
    for (Bus& bus : outputSamples)
        for (auto& channel : bus)
            std::fill(channel.begin(), channel.end(), value);
}

ProcessData& ProcessBuffers::prepare(int samples, IEventList* events, IParameterChanges* changes) {
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    // A request above the allocated size is cut to it: 1024 with maxSamples 512 gives 512.
    data.numSamples = std::min(samples, maxSamples);
    data.numInputs = int32(inputBuses.size());
    data.numOutputs = int32(outputBuses.size());
    data.inputs = inputBuses.empty() ? nullptr : inputBuses.data();
    data.outputs = outputBuses.empty() ? nullptr : outputBuses.data();
    data.inputParameterChanges = changes;
    data.outputParameterChanges = nullptr;
    data.inputEvents = events;
    data.outputEvents = nullptr;
    data.processContext = nullptr;
    return data;
}

} // namespace lumipane::vsthost
