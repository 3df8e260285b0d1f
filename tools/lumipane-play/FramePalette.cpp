#include "FramePalette.h"

#include <algorithm>
#include <numeric>

namespace lumipane::play {
namespace {

constexpr size_t kFirstSlots = 4096;

int channel(uint32_t rgb, int which) {
    return int(rgb >> (16 - 8 * which) & 0xFF);
}

} // namespace

FramePalette::FramePalette() : slots(kFirstSlots) {}

size_t FramePalette::find(uint32_t key) const {
    const size_t mask = slots.size() - 1;
    size_t slot = size_t(key * 2654435761u) & mask;
    while (slots[slot].frame == frame && slots[slot].key != key)
        slot = (slot + 1) & mask;
    return slot;
}

void FramePalette::begin(int colors) {
    room = std::clamp(colors, 1, 256);
    ++frame; // every slot is empty again (2^32 frames: more than any movie holds)
    seen.clear();
    counts.clear();
    palette.clear();
}

void FramePalette::grow() {
    std::vector<Slot> kept(slots.size() * 2);
    slots.swap(kept);
    for (size_t i = 0; i < seen.size(); ++i) {
        Slot& slot = slots[find(seen[i] | kOpaque)];
        slot = {seen[i] | kOpaque, frame, uint32_t(i)};
    }
}

void FramePalette::add(uint32_t rgb, uint32_t pixels) {
    const uint32_t key = rgb | kOpaque;
    Slot& slot = slots[find(key)];
    if (slot.frame == frame) {
        counts[slot.index] += pixels;
        return;
    }
    slot = {key, frame, uint32_t(seen.size())};
    seen.push_back(rgb & ~kOpaque);
    counts.push_back(pixels);
    if (seen.size() * 2 > slots.size())
        grow();
}

bool FramePalette::finish() {
    if (seen.size() <= size_t(room)) {
        // Every colour as it is: the palette is the colours in order of appearance.
        palette = seen;
        if (palette.empty())
            palette.push_back(0);
        return true;
    }
    mergeColors();
    return false;
}

void FramePalette::mergeColors() {
    // Median cut: the box of colours widest along some channel is split at its
    // median along that channel, until the palette is full; each box becomes the
    // mean of its colours, weighted by their pixels. Splitting the widest box first
    // keeps the largest error of any pixel small.
    struct Box {
        size_t begin, end;
        int widest; // the channel of the largest spread
        int spread;
    };
    std::vector<uint32_t> order(seen.size());
    std::iota(order.begin(), order.end(), 0u);
    const auto measure = [&](size_t begin, size_t end) {
        Box box{begin, end, 0, 0};
        for (int c = 0; c < 3; ++c) {
            int low = 255, high = 0;
            for (size_t i = begin; i < end; ++i) {
                low = std::min(low, channel(seen[order[i]], c));
                high = std::max(high, channel(seen[order[i]], c));
            }
            if (high - low > box.spread) {
                box.spread = high - low;
                box.widest = c;
            }
        }
        return box;
    };
    std::vector<Box> boxes = {measure(0, order.size())};
    while (boxes.size() < size_t(room)) {
        const auto widest =
            std::max_element(boxes.begin(), boxes.end(),
                             [](const Box& a, const Box& b) { return a.spread < b.spread; });
        if (widest->spread == 0)
            break;
        const Box box = *widest;
        const int c = box.widest;
        // By the channel, then by the whole colour, so the cut never depends on the
        // order the colours came in.
        std::sort(order.begin() + long(box.begin), order.begin() + long(box.end),
                  [&](uint32_t a, uint32_t b) {
                      const int ca = channel(seen[a], c), cb = channel(seen[b], c);
                      return ca != cb ? ca < cb : seen[a] < seen[b];
                  });
        // The median, moved to the edge of a run of equal values so that both halves
        // are narrower than the box.
        size_t cut = box.begin + (box.end - box.begin) / 2;
        const int at = channel(seen[order[cut]], c);
        size_t down = cut, up = cut;
        while (down > box.begin && channel(seen[order[down - 1]], c) == at)
            --down;
        while (up < box.end && channel(seen[order[up]], c) == at)
            ++up;
        cut = down > box.begin && (up == box.end || cut - down <= up - cut) ? down : up;
        *widest = measure(box.begin, cut);
        boxes.push_back(measure(cut, box.end));
    }
    palette.clear();
    for (const Box& box : boxes) {
        uint64_t sum[3] = {0, 0, 0};
        uint64_t pixels = 0;
        for (size_t i = box.begin; i < box.end; ++i) {
            const uint32_t id = order[i];
            for (int c = 0; c < 3; ++c)
                sum[c] += uint64_t(channel(seen[id], c)) * counts[id];
            pixels += counts[id];
            slots[find(seen[id] | kOpaque)].index = uint32_t(palette.size());
        }
        uint32_t rgb = 0;
        for (int c = 0; c < 3; ++c)
            rgb = rgb << 8 | uint32_t((sum[c] + pixels / 2) / pixels);
        palette.push_back(rgb);
    }
}

} // namespace lumipane::play
