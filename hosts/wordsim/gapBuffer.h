#pragma once
// A sequence with a gap at the place of the last edit: edits that move along
// the text a little at a time cost what they change, not what follows them.

#include <algorithm>
#include <span>
#include <string_view>
#include <vector>

namespace tolvirak::wordsim {

template <class T> class TgapBuffer {
public:
    // The gap starts behind the items, already wide enough for many edits.
    void assign(std::span<const T> items) {
        data.assign(items.begin(), items.end());
        gapStart = gapEnd = static_cast<int>(data.size());
        widenGap(0);
    }

    int size() const { return static_cast<int>(data.size()) - (gapEnd - gapStart); }
    const T& operator[](int i) const { return data[i < gapStart ? i : i + (gapEnd - gapStart)]; }
    T& operator[](int i) { return data[i < gapStart ? i : i + (gapEnd - gapStart)]; }

    // The items in front of the gap and those behind it.
    std::span<const T> front() const { return {data.data(), static_cast<std::size_t>(gapStart)}; }
    std::span<const T> back() const {
        return {data.data() + gapEnd, data.size() - static_cast<std::size_t>(gapEnd)};
    }

    // Replaces [start, end) with items.
    void replace(int start, int end, std::span<const T> items) {
        moveGapTo(start);
        gapEnd += end - start;
        const int inserted = static_cast<int>(items.size());
        if (gapEnd - gapStart < inserted) widenGap(inserted);
        std::copy(items.begin(), items.end(), data.begin() + gapStart);
        gapStart += inserted;
    }

private:
    void moveGapTo(int position) {
        if (position < gapStart) {
            std::move_backward(data.begin() + position, data.begin() + gapStart,
                               data.begin() + gapEnd);
            gapEnd -= gapStart - position;
        } else if (position > gapStart) {
            const int moved = position - gapStart;
            std::move(data.begin() + gapEnd, data.begin() + gapEnd + moved,
                      data.begin() + gapStart);
            gapEnd += moved;
        }
        gapStart = position;
    }

    void widenGap(int least) {
        const int tail = static_cast<int>(data.size()) - gapEnd;
        const int width = std::max(least, static_cast<int>(data.size()) / 2 + 64);
        std::vector<T> wider(static_cast<std::size_t>(gapStart + width + tail));
        std::move(data.begin(), data.begin() + gapStart, wider.begin());
        std::move(data.begin() + gapEnd, data.end(), wider.begin() + gapStart + width);
        data = std::move(wider);
        gapEnd = gapStart + width;
    }

    std::vector<T> data;
    int gapStart = 0;
    int gapEnd = 0;
};

} // namespace tolvirak::wordsim
